#include "front_door.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <strings.h>

#include <chrono>
#include <cstring>

namespace sim {

namespace {

constexpr int kPollSliceMs = 50;
constexpr std::size_t kMaxHead = 256 * 1024;

std::string trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// How long a connection marked to close when idle stays open after its last bytes.
constexpr int kQuietMs = 50;

std::size_t contentLength(const RawHead& head) {
  for (const auto& [name, value] : head.headers)
    if (strcasecmp(name.c_str(), "Content-Length") == 0) return std::strtoul(value.c_str(), nullptr, 10);
  return 0;
}

int localPortOf(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

}  // namespace

std::optional<RawHead> parseRawHead(const std::string& text) {
  RawHead head;
  std::size_t pos = 0;
  auto nextLine = [&](std::string& line) {
    auto e = text.find("\r\n", pos);
    if (e == std::string::npos) return false;
    line = text.substr(pos, e - pos);
    pos = e + 2;
    return true;
  };
  std::string line;
  if (!nextLine(line)) return std::nullopt;
  auto s1 = line.find(' ');
  auto s2 = line.rfind(' ');
  if (s1 == std::string::npos || s2 == s1) return std::nullopt;
  head.method = line.substr(0, s1);
  head.target = line.substr(s1 + 1, s2 - s1 - 1);
  while (nextLine(line) && !line.empty()) {
    auto c = line.find(':');
    if (c == std::string::npos) continue;
    head.headers.emplace_back(line.substr(0, c), trim(line.substr(c + 1)));
  }
  return head;
}

struct FrontDoor::Connection {
  int clientFd = -1;
  int backendFd = -1;
  SSL* ssl = nullptr;
  std::atomic<bool> done{false};
  std::thread thread;

  // Client-side reads and writes, plain or through TLS.
  ssize_t readClient(char* buf, std::size_t n) {
    if (!ssl) return ::recv(clientFd, buf, n, 0);
    int r = SSL_read(ssl, buf, static_cast<int>(n));
    return r > 0 ? r : (SSL_get_error(ssl, r) == SSL_ERROR_ZERO_RETURN ? 0 : -1);
  }
  bool writeClient(const char* buf, std::size_t n) {
    while (n > 0) {
      ssize_t w = ssl ? SSL_write(ssl, buf, static_cast<int>(n)) : ::send(clientFd, buf, n, MSG_NOSIGNAL);
      if (w <= 0) return false;
      buf += w;
      n -= static_cast<std::size_t>(w);
    }
    return true;
  }
  bool clientPending() const { return ssl && SSL_pending(ssl) > 0; }
};

FrontDoor::FrontDoor() = default;

FrontDoor::~FrontDoor() {
  stop();
  if (ssl_) SSL_CTX_free(ssl_);
}

bool FrontDoor::open(int port, const std::string& certFile, const std::string& keyFile) {
  if (!certFile.empty() && !keyFile.empty()) {
    ssl_ = SSL_CTX_new(TLS_server_method());
    if (!ssl_ || SSL_CTX_use_certificate_chain_file(ssl_, certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ssl_, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
      ERR_clear_error();
      return false;
    }
    // Notes what each client offers and chooses nothing, which keeps the connection HTTP/1.1.
    SSL_CTX_set_alpn_select_cb(
        ssl_,
        [](SSL*, const unsigned char**, unsigned char*, const unsigned char* in, unsigned int length, void* door) {
          auto* self = static_cast<FrontDoor*>(door);
          std::lock_guard<std::mutex> lock(self->mutex_);
          for (unsigned int i = 0; i < length && i + 1 + in[i] <= length; i += 1 + in[i])
            self->protocolsOffered_.emplace(reinterpret_cast<const char*>(in) + i + 1, in[i]);
          return SSL_TLSEXT_ERR_NOACK;
        },
        this);
  }
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return false;
  int yes = 1;
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listenFd_, 128) != 0) {
    ::close(listenFd_);
    listenFd_ = -1;
    return false;
  }
  port_ = localPortOf(listenFd_);
  return true;
}

void FrontDoor::start(int backendPort, DropCheck dropCheck, int idleCloseMs) {
  backendPort_ = backendPort;
  idleCloseMs_ = idleCloseMs;
  dropCheck_ = std::move(dropCheck);
  stopping_ = false;
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

void FrontDoor::stop() {
  stopping_ = true;
  if (acceptThread_.joinable()) acceptThread_.join();
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    listenFd_ = -1;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& c : connections_) {
      if (c->clientFd >= 0) ::shutdown(c->clientFd, SHUT_RDWR);
      if (c->backendFd >= 0) ::shutdown(c->backendFd, SHUT_RDWR);
    }
  }
  reap(true);
}

std::set<std::string> FrontDoor::protocolsOffered() {
  std::lock_guard<std::mutex> lock(mutex_);
  return protocolsOffered_;
}

void FrontDoor::clearProtocolsOffered() {
  std::lock_guard<std::mutex> lock(mutex_);
  protocolsOffered_.clear();
}

std::optional<RawHead> FrontDoor::take(int relayPort) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = heads_.find(relayPort);
  if (it == heads_.end() || it->second.empty()) return std::nullopt;
  RawHead h = std::move(it->second.front());
  it->second.pop_front();
  return h;
}

void FrontDoor::reap(bool all) {
  std::list<std::unique_ptr<Connection>> finished;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
      if (all || (*it)->done) {
        finished.push_back(std::move(*it));
        it = connections_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& c : finished)
    if (c->thread.joinable()) c->thread.join();
}

void FrontDoor::acceptLoop() {
  while (!stopping_) {
    pollfd p{listenFd_, POLLIN, 0};
    int r = ::poll(&p, 1, kPollSliceMs);
    reap(false);
    if (r <= 0) continue;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    auto c = std::make_unique<Connection>();
    c->clientFd = fd;
    Connection* raw = c.get();
    std::lock_guard<std::mutex> lock(mutex_);
    connections_.push_back(std::move(c));
    raw->thread = std::thread([this, raw] {
      serve(raw);
      raw->done = true;
    });
  }
}

void FrontDoor::serve(Connection* c) {
  auto closeAll = [this, c] {
    if (c->ssl) {
      SSL_shutdown(c->ssl);
      SSL_free(c->ssl);
      c->ssl = nullptr;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (c->clientFd >= 0) ::close(c->clientFd);
    if (c->backendFd >= 0) ::close(c->backendFd);
    c->clientFd = c->backendFd = -1;
  };
  const int one = 1;
  ::setsockopt(c->clientFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (ssl_) {
    c->ssl = SSL_new(ssl_);
    SSL_set_fd(c->ssl, c->clientFd);
    timeval tv{5, 0};
    setsockopt(c->clientFd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (SSL_accept(c->ssl) != 1) {
      ERR_clear_error();
      closeAll();
      return;
    }
  }

  // Requests follow one another on the connection as the client sends them (none is sent
  // before the answer to the one before it has arrived): each head is read and checked here,
  // then relayed with its body to the library's server on one connection of the door's own.
  std::string buffer;  // client bytes not yet relayed
  char chunk[16384];
  std::size_t bodyLeft = 0;  // of the request being relayed
  bool closeWhenQuiet = false;
  // A request relayed and no byte of its answer back yet: a server does not call a connection
  // idle while it still owes an answer, however long the answer takes.
  bool answerOwed = false;
  auto lastTraffic = std::chrono::steady_clock::now();
  // Relays what the buffer holds; false when the connection is to end.
  auto relayBuffered = [&]() -> bool {
    while (!buffer.empty()) {
      if (bodyLeft > 0) {
        const std::size_t n = std::min(bodyLeft, buffer.size());
        if (::send(c->backendFd, buffer.data(), n, MSG_NOSIGNAL) != static_cast<ssize_t>(n)) return false;
        buffer.erase(0, n);
        bodyLeft -= n;
        continue;
      }
      const std::size_t headEnd = buffer.find("\r\n\r\n");
      if (headEnd == std::string::npos) return buffer.size() <= kMaxHead;
      auto head = parseRawHead(buffer.substr(0, headEnd + 4));
      const Answer answer = head && dropCheck_ ? dropCheck_(*head) : Answer{};
      if (answer.kind == Answer::Kind::Drop) return false;
      if (answer.kind == Answer::Kind::Raw) {
        while (!stopping_) {
          const std::string bytes = answer.next();
          if (bytes.empty() || !c->writeClient(bytes.data(), bytes.size())) break;
        }
        return false;
      }
      closeWhenQuiet = closeWhenQuiet || answer.closeWhenIdle;
      if (c->backendFd < 0) {
        const int b = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        {
          std::lock_guard<std::mutex> lock(mutex_);
          c->backendFd = b;
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(backendPort_));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (b < 0 || ::connect(b, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
        const int one = 1;
        ::setsockopt(b, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      }
      if (head) {
        bodyLeft = contentLength(*head);
        std::lock_guard<std::mutex> lock(mutex_);
        heads_[localPortOf(c->backendFd)].push_back(std::move(*head));
      } else {
        bodyLeft = std::string::npos;  // not a request this door can follow: relayed as it is
      }
      const std::size_t n = headEnd + 4;
      if (::send(c->backendFd, buffer.data(), n, MSG_NOSIGNAL) != static_cast<ssize_t>(n)) return false;
      buffer.erase(0, n);
      answerOwed = true;
    }
    return true;
  };

  while (!stopping_) {
    pollfd p[2] = {{c->clientFd, POLLIN, 0}, {c->backendFd, POLLIN, 0}};
    const int r = c->clientPending() ? 1 : ::poll(p, 2, kPollSliceMs);
    if (r < 0) break;
    const auto now = std::chrono::steady_clock::now();
    if (r == 0) {
      // An idle connection is closed as a server does, without a word.
      const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastTraffic).count();
      if (!answerOwed && bodyLeft == 0 && buffer.empty() && quiet >= (closeWhenQuiet ? kQuietMs : idleCloseMs_)) break;
      continue;
    }
    lastTraffic = now;
    if (c->clientPending() || (p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t n = c->readClient(chunk, sizeof chunk);
      if (n <= 0) break;
      buffer.append(chunk, static_cast<std::size_t>(n));
      if (!relayBuffered()) break;
    }
    if (c->backendFd >= 0 && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t n = ::recv(c->backendFd, chunk, sizeof chunk, 0);
      if (n <= 0 || !c->writeClient(chunk, static_cast<std::size_t>(n))) break;
      answerOwed = false;
    }
  }
  if (c->backendFd >= 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    heads_.erase(localPortOf(c->backendFd));
  }
  closeAll();
}

}  // namespace sim
