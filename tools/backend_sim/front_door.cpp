#include "front_door.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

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

void FrontDoor::start(int backendPort, DropCheck dropCheck) {
  backendPort_ = backendPort;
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
  if (it == heads_.end()) return std::nullopt;
  RawHead h = std::move(it->second);
  heads_.erase(it);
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
  // Wait for data on the client (or pending TLS bytes), giving up when stopping.
  auto waitClient = [this, c] {
    while (!stopping_) {
      if (c->clientPending()) return true;
      pollfd p{c->clientFd, POLLIN, 0};
      int r = ::poll(&p, 1, kPollSliceMs);
      if (r > 0) return true;
      if (r < 0) return false;
    }
    return false;
  };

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

  std::string buffer;
  char chunk[16384];
  std::size_t headEnd = std::string::npos;
  while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
    if (buffer.size() > kMaxHead || !waitClient()) {
      closeAll();
      return;
    }
    ssize_t n = c->readClient(chunk, sizeof chunk);
    if (n <= 0) {
      closeAll();
      return;
    }
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
  auto head = parseRawHead(buffer.substr(0, headEnd + 4));
  const Answer answer = head && dropCheck_ ? dropCheck_(*head) : Answer{};
  if (answer.kind == Answer::Kind::Drop) {
    closeAll();
    return;
  }
  if (answer.kind == Answer::Kind::Raw) {
    while (!stopping_) {
      const std::string bytes = answer.next();
      if (bytes.empty() || !c->writeClient(bytes.data(), bytes.size())) break;
    }
    closeAll();
    return;
  }

  int b = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(backendPort_));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    c->backendFd = b;
  }
  if (b < 0 || ::connect(b, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    closeAll();
    return;
  }
  if (head) {
    std::lock_guard<std::mutex> lock(mutex_);
    heads_[localPortOf(b)] = std::move(*head);
  }
  if (::send(b, buffer.data(), buffer.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(buffer.size())) {
    closeAll();
    return;
  }

  bool clientOpen = true;
  while (!stopping_) {
    pollfd p[2] = {{b, POLLIN, 0}, {clientOpen ? c->clientFd : -1, POLLIN, 0}};
    int r = c->clientPending() ? 1 : ::poll(p, 2, kPollSliceMs);
    if (r < 0) break;
    if (r == 0) continue;
    if (clientOpen && (c->clientPending() || (p[1].revents & (POLLIN | POLLHUP | POLLERR)))) {
      ssize_t n = c->readClient(chunk, sizeof chunk);
      if (n <= 0) {
        clientOpen = false;
        ::shutdown(b, SHUT_WR);
      } else if (::send(b, chunk, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) {
        break;
      }
    }
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = ::recv(b, chunk, sizeof chunk, 0);
      if (n <= 0 || !c->writeClient(chunk, static_cast<std::size_t>(n))) break;
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    heads_.erase(localPortOf(b));
  }
  closeAll();
}

}  // namespace sim
