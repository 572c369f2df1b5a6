#include "support/raw_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

constexpr int kPollMs = 50;

// Waits until `fd` is readable or writable; false when the server stops first.
bool waitFor(int fd, short events, const std::atomic<bool>& stopping) {
  while (!stopping) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, kPollMs);
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
  return false;
}

std::size_t contentLength(const std::string& head) {
  std::string lower = head;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const std::size_t at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  return std::strtoul(lower.c_str() + at + 17, nullptr, 10);
}

}  // namespace

RawHttpServer::RawHttpServer(Handler handler) : handler_(std::move(handler)) {}

RawHttpServer::~RawHttpServer() { stop(); }

bool RawHttpServer::start() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (listenFd_ < 0) return false;
  const int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listenFd_, 16) != 0)
    return false;
  socklen_t size = sizeof address;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { acceptLoop(); });
  return true;
}

void RawHttpServer::stop() {
  if (stopping_.exchange(true)) return;
  if (acceptor_.joinable()) acceptor_.join();
  {
    std::lock_guard lock(mutex_);
    for (int fd : clientFds_)
      if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
  }
  for (std::thread& t : workers_)
    if (t.joinable()) t.join();
  if (listenFd_ >= 0) ::close(listenFd_);
  listenFd_ = -1;
}

std::string RawHttpServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

void RawHttpServer::acceptLoop() {
  while (waitFor(listenFd_, POLLIN, stopping_)) {
    const int fd = ::accept(listenFd_, nullptr, nullptr);
    if (fd < 0) continue;
    std::size_t index;
    {
      std::lock_guard lock(mutex_);
      index = received_.size();
      received_.emplace_back();
      clientFds_.push_back(fd);
    }
    workers_.emplace_back([this, fd, index] {
      Connection connection(this, fd);
      connection.index_ = index;
      handler_(connection);
      std::lock_guard lock(mutex_);
      ::close(fd);
      clientFds_[index] = -1;
    });
  }
}

void RawHttpServer::record(std::size_t index, const char* data, std::size_t size) {
  std::lock_guard lock(mutex_);
  received_[index].append(data, size);
}

std::vector<std::string> RawHttpServer::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::string RawHttpServer::allReceived() const {
  std::string all;
  for (const std::string& bytes : received()) all += bytes;
  return all;
}

int RawHttpServer::connectionCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(received_.size());
}

int RawHttpServer::count(const std::string& text) const {
  const std::string all = allReceived();
  int n = 0;
  for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size())) ++n;
  return n;
}

std::string RawHttpServer::jsonAnswer(const std::string& body, int status) {
  return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

bool RawHttpServer::Connection::stopping() const { return server_->stopping_; }

bool RawHttpServer::Connection::readMore() {
  if (!waitFor(fd_, POLLIN, server_->stopping_)) return false;
  char buffer[16384];
  const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
  if (n <= 0) return false;
  server_->record(index_, buffer, static_cast<std::size_t>(n));
  pending_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

std::string RawHttpServer::Connection::readRequest() {
  std::size_t end;
  while ((end = pending_.find("\r\n\r\n")) == std::string::npos)
    if (!readMore()) return {};
  const std::size_t total = end + 4 + contentLength(pending_.substr(0, end + 2));
  while (pending_.size() < total)
    if (!readMore()) return {};
  std::string request = pending_.substr(0, total);
  pending_.erase(0, total);
  return request;
}

bool RawHttpServer::Connection::send(const std::string& bytes) {
  if (sent_ + bytes.size() > kMaxSentBytes) {
    server_->sendCapReached_ = true;
    return false;
  }
  sent_ += bytes.size();
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    if (!waitFor(fd_, POLLOUT, server_->stopping_)) return false;
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

bool RawHttpServer::Connection::sendRepeated(char fill, std::size_t total) {
  const std::string slice(64 * 1024, fill);
  for (std::size_t sent = 0; sent < total; sent += slice.size())
    if (!send(slice.substr(0, std::min(slice.size(), total - sent)))) return false;
  return true;
}

void RawHttpServer::Connection::reset() {
  const linger hard{1, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
}

void RawHttpServer::Connection::waitForPeerClose() {
  while (readMore()) {
  }
}
