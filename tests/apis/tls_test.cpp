/*
 * Runs the clients against TLS peers on the loopback interface, to pin down which certificates
 * they accept, how they share connections, when they use a proxy and when an answer counts as
 * whole. The fixture replaces the plain simulated back end with one whose certificate comes from a
 * fresh test CA. The clients do not trust that CA at first, so a test whose calls are to succeed
 * adds it before them. Small servers on their own threads play what the simulated back end does
 * not: a connection cut short, and a proxy that records its tunnels.
 */
#include "api_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QProcess>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "apis/api_dravik_helper.h"
#include "apis/api_network.h"

namespace {

// Binds to port 0, so the kernel picks a free port, and getsockname then tells which one. The
// socket already listens on return, so a client may connect before anyone accepts. On failure the
// result is -1 and `port` keeps its value.
int listenOnLoopback(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0) return -1;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
  port = ntohs(a.sin_port);
  return fd;
}

// Accepts one connection, or gives up after `ms`.
int acceptOne(int listenFd, int ms) {
  pollfd p{listenFd, POLLIN, 0};
  // A time-out (0) and a poll error (-1) both give -1, so callers need only one check.
  return ::poll(&p, 1, ms) == 1 ? ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC) : -1;
}

// A TLS server of one connection that answers the first request with `answer`, then ends the
// connection with close_notify or cuts it without.
class OneTlsAnswer {
 public:
  // The context and the listening socket are ready before the thread starts, so url() is valid as
  // soon as the constructor returns, and the thread never sees a half-set member.
  OneTlsAnswer(const QString& certDir, std::string answer, bool closeNotify) {
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_chain_file(ctx_, (certDir + "/server.pem").toUtf8().constData());
    SSL_CTX_use_PrivateKey_file(ctx_, (certDir + "/server-key.pem").toUtf8().constData(), SSL_FILETYPE_PEM);
    listenFd_ = listenOnLoopback(port_);
    thread_ = std::thread([this, answer = std::move(answer), closeNotify] {
      // The limit also bounds the destructor's join when no client ever connects.
      const int fd = acceptOne(listenFd_, 10000);
      if (fd < 0) return;
      SSL* ssl = SSL_new(ctx_);
      SSL_set_fd(ssl, fd);
      std::string request;
      char buffer[4096];
      if (SSL_accept(ssl) == 1) {
        // Only the end of the headers is awaited, which is enough for the requests without a body
        // that the tests send here.
        while (request.find("\r\n\r\n") == std::string::npos) {
          const int n = SSL_read(ssl, buffer, sizeof buffer);
          if (n <= 0) break;
          request.append(buffer, static_cast<std::size_t>(n));
        }
        SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
        // SSL_shutdown sends close_notify. Without it, the close below ends the TCP connection
        // while TLS has said nothing about an end, which is what a cut on the way looks like.
        if (closeNotify) SSL_shutdown(ssl);
      }
      ::close(fd);
      SSL_free(ssl);
      ERR_clear_error();
    });
  }
  ~OneTlsAnswer() {
    // The thread uses both the socket and the context, so it must be finished before either is
    // released.
    thread_.join();
    ::close(listenFd_);
    SSL_CTX_free(ctx_);
  }
  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/x"; }

 private:
  SSL_CTX* ctx_ = nullptr;
  int listenFd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// A proxy that tunnels CONNECT requests, as a corporate or system proxy does, and notes each.
class ConnectProxy {
 public:
  ConnectProxy() {
    listenFd_ = listenOnLoopback(port_);
    acceptor_ = std::thread([this] {
      // Accepting in slices of 50 ms lets the loop notice stopping_ soon; a blocking accept would
      // hold up the destructor until another client came.
      while (!stopping_) {
        const int fd = acceptOne(listenFd_, 50);
        if (fd >= 0) tunnels_.emplace_back([this, fd] { tunnel(fd); });
      }
    });
  }
  ~ConnectProxy() {
    // The order matters: once the acceptor has been joined, nothing adds to tunnels_ any more, so
    // the vector can be walked without a lock. The flag has to be set first, or the join would not
    // return.
    stopping_ = true;
    acceptor_.join();
    for (std::thread& t : tunnels_) t.join();
    ::close(listenFd_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Returns a copy made under the lock, since tunnel threads may still be adding lines while a
  // test looks at them.
  std::vector<std::string> requestLines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  void tunnel(int client) {
    std::string head;
    char buffer[16384];
    while (head.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) return (void)::close(client);
      head.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string line = head.substr(0, head.find("\r\n"));
    {
      // The line is noted before the target is tried, so a tunnel that is refused counts too.
      // There is one line for each connection, however many requests pass through it.
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    }
    const std::size_t colon = line.rfind(':');
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    target.sin_port = htons(static_cast<uint16_t>(std::atoi(line.c_str() + colon + 1)));
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Only tunnels to the loopback address are opened; any other request line, or a target that
    // does not answer, gets a 502.
    if (line.rfind("CONNECT 127.0.0.1:", 0) != 0 ||
        ::connect(server, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
      ::send(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n", 47, MSG_NOSIGNAL);
      ::close(server);
      return (void)::close(client);
    }
    ::send(client, "HTTP/1.1 200 Connection established\r\n\r\n", 39, MSG_NOSIGNAL);
    pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    while (!stopping_) {
      // A time-out leads back to the stopping_ check, so an idle tunnel ends within about 50 ms of
      // the proxy's destruction.
      if (::poll(p, 2, 50) <= 0) continue;
      // One side is served in each round, the client first. If the server is ready as well, poll
      // reports it again next time, so its bytes are only delayed. A hang-up counts as ready, so
      // that recv returns 0 and ends the tunnel.
      const int from = (p[0].revents & (POLLIN | POLLHUP | POLLERR)) ? client : server;
      const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
      if (n <= 0 || ::send(from == client ? server : client, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) break;
    }
    ::close(server);
    ::close(client);
  }

  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::vector<std::thread> tunnels_;
  // Guards lines_ alone.
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Sets an environment variable for one scope (none: unset) and puts back what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied because the pointer from getenv may not survive the setenv below. An
    // empty optional means the variable was not set, which differs from being set to an empty
    // text.
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  // Only the pointer is kept, so the name must outlive this object; the tests pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

// The simulated back end over TLS with a certificate from a test CA.
class TlsTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    ASSERT_TRUE(sim::makeTestCertificates(certs.path().toStdString()));
    sim::Options options;
    options.printOtp = false;
    options.tlsCertFile = certs.filePath("server.pem").toStdString();
    options.tlsKeyFile = certs.filePath("server-key.pem").toStdString();
    // The base fixture's back end is stopped and replaced, and the base URLs are set anew
    // afterwards, because the new one has its own address and scheme.
    backend->stop();
    backend = std::make_unique<sim::BackendSim>(options);
    ASSERT_TRUE(startWarm(*backend, QSslCertificate::fromPath(certs.filePath("ca.pem"))));
    // Guards against a back end that quietly came up without TLS, with which these tests would
    // prove nothing.
    ASSERT_EQ(backend->baseUrl().rfind("https://", 0), 0u);
    useBaseUrl(s(backend->baseUrl()));
    AppConfig::Values v;
    v.dravikUrl = s(backend->baseUrl());
    v.dravikTokenKey = "sim-token-key";
    v.dravikXCsrfToken = "sim-csrf-token";
    AppConfig::instance().setConfig(v);
    picture = writeFile("selfie.jpg", QByteArray(500, 'p'));
  }

  Result<HttpAnswer> get() {
    Outcome<Result<HttpAnswer>> out;
    ApiHelper().get(screen.get(), "user-api/static/province/find-all?hasBranch=false", out.callback());
    return out.wait();
  }
  Result<HttpAnswer> dravik() {
    Outcome<Result<HttpAnswer>> out;
    ApiDravikHelper().uploadImageLivenessCard(screen.get(), picture, out.callback());
    return out.wait();
  }
  void trustTestCa(bool trust) {
    ApiHelper::setExtraCaCertificates(trust ? QSslCertificate::fromPath(certs.filePath("ca.pem")) : QList<QSslCertificate>{});
  }

  // Goes straight to ApiNetwork, so a test sees how the exchange ended and with what error, which
  // the helpers turn into their own answers. The result of send is checked apart from the outcome,
  // which comes later through the callback.
  ApiNetwork::Outcome direct(const std::string& url) {
    Outcome<ApiNetwork::Outcome> out;
    ApiNetwork::Limits limits;
    limits.wholeMs = 5000;
    EXPECT_TRUE(ApiNetwork::send(*ApiNetwork::wireUrl(s(url)), {}, std::nullopt, limits, {}, out.callback()).ok());
    return out.wait();
  }

  // Holds ca.pem, server.pem and server-key.pem, which the other TLS servers in these tests load
  // as well.
  QTemporaryDir certs;
  QString picture;
};

// The two helpers report a refusal differently: get() gives an error, while the Dravik upload
// gives an ok result whose body is the failure answer. The empty request list shows that the
// handshake failed before any request was sent.
TEST_F(TlsTest, UntrustedCertificateIsRefusedTrustedCaIsAccepted) {
  EXPECT_FALSE(get().ok());
  const Result<HttpAnswer> refused = dravik();
  ASSERT_TRUE(refused.ok());
  EXPECT_EQ(refused->body, ApiDravikHelper::failureBody());
  EXPECT_TRUE(backend->requests().empty());

  trustTestCa(true);
  const Result<HttpAnswer> accepted = get();
  ASSERT_TRUE(accepted.ok()) << accepted.error().toStdString();
  EXPECT_EQ(accepted->statusCode, 200);
  const Result<HttpAnswer> uploaded = dravik();
  ASSERT_TRUE(uploaded.ok());
  EXPECT_EQ(uploaded->statusCode, 200);

  // Withdrawing the CA applies to the next request, not only to new hosts.
  trustTestCa(false);
  // The back end is the same one that was just reached, so this would succeed if a connection
  // opened under the old trust were used again.
  EXPECT_FALSE(get().ok());
  EXPECT_TRUE(toasts.empty());
}

// HTTP/2 is offered (ALPN) beside HTTP/1.1; this server takes neither and HTTP/1.1 goes on.
TEST_F(TlsTest, ConnectionsOfferHttp2BesideHttp1) {
  trustTestCa(true);
  backend->clearRequests();  // what the fixture's own probe offered
  ASSERT_TRUE(get().ok());
  ASSERT_EQ(dravik()->statusCode, 200);
  const std::set<std::string> offered = backend->tlsProtocolsOffered();
  EXPECT_EQ(offered, (std::set<std::string>{"h2", "http/1.1"}));
  EXPECT_EQ(backend->requests().size(), 2u);
}

// Up to the close, an answer is complete only when TLS says so: a cut without close_notify may
// be anyone's on the way.
TEST_F(TlsTest, AnAnswerUpToTheCloseNeedsCloseNotify) {
  trustTestCa(true);
  // There is deliberately no Content-Length and no chunking: with either, the answer would be
  // complete by its own framing and the way the connection ends would not matter.
  const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n{\"status\":\"SUCCESS\"}";
  for (const bool closeNotify : {true, false}) {
    SCOPED_TRACE(closeNotify ? "with close_notify" : "cut");
    OneTlsAnswer server(certs.path(), answer, closeNotify);
    const ApiNetwork::Outcome o = direct(server.url());
    if (closeNotify) {
      ASSERT_EQ(o.end, ApiNetwork::End::Answer) << o.error.toStdString();
      EXPECT_EQ(o.answer.body, "{\"status\":\"SUCCESS\"}");
    } else {
      EXPECT_EQ(o.end, ApiNetwork::End::Failed);
      EXPECT_TRUE(o.answer.body.isEmpty());
    }
  }
}

// The common name is not looked at once the certificate names its hosts.
TEST_F(TlsTest, ACertificateForOtherHostsIsRefusedWhateverItsCommonName) {
  QTemporaryDir wrong;
  ASSERT_TRUE(sim::makeTestCertificates(wrong.path().toStdString(), "DNS:wrong.example"));
  // The CA that signed this certificate is trusted, which leaves the host name as the reason for
  // refusal; the error must therefore name the address that was asked for.
  ApiHelper::setExtraCaCertificates(QSslCertificate::fromPath(wrong.filePath("ca.pem")));
  OneTlsAnswer server(wrong.path(), "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}", true);
  const ApiNetwork::Outcome o = direct(server.url());
  EXPECT_EQ(o.end, ApiNetwork::End::Failed);
  EXPECT_TRUE(o.error.contains(QLatin1String("127.0.0.1"))) << o.error.toStdString();
}

// Calls to one host over TLS share one connection.
TEST_F(TlsTest, CallsShareOneConnection) {
  trustTestCa(true);
  ConnectProxy proxy;  // seen here as the one way in, to count the connections
  ScopedEnv https("https_proxy", proxy.url().c_str()), noProxy("no_proxy", nullptr), noProxyUpper("NO_PROXY", nullptr);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(get().ok());
  EXPECT_EQ(proxy.requestLines().size(), 1u);
}

// The proxy that the environment names carries the HTTPS calls, through a CONNECT tunnel, and
// what it carries is still checked end to end.
TEST_F(TlsTest, HttpsCallsGoThroughTheProxyTheEnvironmentNames) {
  trustTestCa(true);
  const std::string target = "127.0.0.1:" + std::to_string(backend->port());
  for (const char* name : {"https_proxy", "HTTPS_PROXY"}) {
    SCOPED_TRACE(name);
    ConnectProxy proxy;
    ScopedEnv https(name, proxy.url().c_str()), noProxy("no_proxy", nullptr), noProxyUpper("NO_PROXY", nullptr);
    backend->clearRequests();
    const Result<HttpAnswer> answer = get();
    ASSERT_TRUE(answer.ok()) << answer.error().toStdString();
    EXPECT_EQ(answer->statusCode, 200);
    ASSERT_EQ(dravik()->statusCode, 200);
    EXPECT_EQ(backend->requests().size(), 2u);
    // Two requests reached the back end but there is one CONNECT line, so the ordinary helper and
    // the Dravik one shared a tunnel.
    EXPECT_EQ(proxy.requestLines(), std::vector<std::string>{"CONNECT " + target + " HTTP/1.1"});
  }
  // A host that no_proxy names is reached directly.
  ConnectProxy proxy;
  ScopedEnv https("https_proxy", proxy.url().c_str()), noProxy("no_proxy", "127.0.0.1");
  ASSERT_TRUE(get().ok());
  EXPECT_TRUE(proxy.requestLines().empty());
}

// A server that speaks nothing but HTTP/2 (nghttpd): answers come whole, the body's bound holds.
TEST_F(TlsTest, Http2AnswersAreReadWithinTheirBounds) {
  trustTestCa(true);
  QTemporaryDir docs;
  const QByteArray json = R"({"status":"SUCCESS","message":"Thành công"})";
  // The file is closed at the end of each round, which writes its bytes out before the server
  // starts. At 100000 bytes, the second is beyond the 65536 allowed below.
  for (const auto& [name, bytes] : {std::pair{"ok.json", json}, std::pair{"big.json", QByteArray(100000, 'b')}}) {
    QFile f(docs.filePath(QLatin1String(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  int port = 0;
  ::close(listenOnLoopback(port));  // a free port for the server
  QProcess server;
  server.start(QStringLiteral("nghttpd"), {QStringLiteral("--htdocs=") + docs.path(), QStringLiteral("--address=127.0.0.1"),
                                          QString::number(port), certs.filePath("server-key.pem"), certs.filePath("server.pem")});
  ASSERT_TRUE(server.waitForStarted()) << "nghttpd (Debian: nghttp2-server) is needed";
  const std::string base = "https://127.0.0.1:" + std::to_string(port) + "/";
  // waitForStarted only tells that the process runs, not that it listens yet, so connections are
  // tried until one is accepted.
  ASSERT_TRUE(pumpUntil([&] {
    int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool up = ::connect(probe, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(probe);
    return up;
  }, 5000));
  const ApiNetwork::Outcome ok = direct(base + "ok.json");
  ASSERT_EQ(ok.end, ApiNetwork::End::Answer) << ok.error.toStdString();
  EXPECT_EQ(ok.answer.statusCode, 200);
  EXPECT_EQ(ok.answer.body, json);
  Outcome<ApiNetwork::Outcome> big;
  ApiNetwork::Limits limits;
  limits.wholeMs = 5000;
  // direct() leaves this limit at its default, so the call for the large file is written out here
  // with a smaller one.
  limits.maxAnswerBytes = 64 * 1024;
  ASSERT_TRUE(ApiNetwork::send(*ApiNetwork::wireUrl(s(base + "big.json")), {}, std::nullopt, limits, {}, big.callback()).ok());
  EXPECT_EQ(big.wait().error, QStringLiteral("Answer larger than 65536 bytes"));
  const ApiNetwork::Outcome again = direct(base + "ok.json");  // the stream was reset, the connection goes on
  EXPECT_EQ(again.answer.statusCode, 200);
  server.terminate();
  server.waitForFinished();
}

}  // namespace
