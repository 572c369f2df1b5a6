#include "outside_turn.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>

namespace sim {

namespace {

constexpr std::size_t kHeader = 20;
constexpr int kAllocate = 0x0003;
constexpr int kUserName = 0x0006;

int readU16(const std::string& b, std::size_t at) {
  return (static_cast<unsigned char>(b[at]) << 8) | static_cast<unsigned char>(b[at + 1]);
}

void appendU16(std::string& b, int v) {
  b.push_back(static_cast<char>((v >> 8) & 0xFF));
  b.push_back(static_cast<char>(v & 0xFF));
}

void appendAttribute(std::string& b, int type, const std::string& value) {
  appendU16(b, type);
  appendU16(b, static_cast<int>(value.size()));
  b += value;
  while (b.size() % 4) b.push_back('\0');
}

// Length of the STUN message at the start of `b`, 0 when it is not (yet) a whole one.
std::size_t messageLength(const std::string& b) {
  if (b.size() < kHeader || (static_cast<unsigned char>(b[0]) & 0xC0) != 0) return 0;
  const std::size_t length = kHeader + static_cast<std::size_t>(readU16(b, 2));
  return b.size() >= length ? length : 0;
}

int bound(int type, int& port) {
  const int fd = ::socket(AF_INET, type, 0);
  if (fd < 0) return -1;
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      (type == SOCK_STREAM && ::listen(fd, 8) != 0) ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(fd);
    return -1;
  }
  port = ntohs(a.sin_port);
  return fd;
}

}  // namespace

OutsideTurn::~OutsideTurn() { stop(); }

bool OutsideTurn::start() {
  udpFd_ = bound(SOCK_DGRAM, udpPort_);
  tcpFd_ = bound(SOCK_STREAM, tcpPort_);
  if (udpFd_ < 0 || tcpFd_ < 0) {
    stop();
    return false;
  }
  stopping_ = false;
  thread_ = std::thread([this] { loop(); });
  return true;
}

void OutsideTurn::stop() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  for (int* fd : {&udpFd_, &tcpFd_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

std::vector<TurnMessage> OutsideTurn::messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

void OutsideTurn::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  messages_.clear();
}

std::string OutsideTurn::take(const std::string& transport, const std::string& bytes) {
  TurnMessage m;
  m.transport = transport;
  m.size = bytes.size();
  if (bytes.size() >= kHeader) m.type = readU16(bytes, 0);
  for (std::size_t at = kHeader; at + 4 <= bytes.size();) {
    const int type = readU16(bytes, at);
    const std::size_t length = static_cast<std::size_t>(readU16(bytes, at + 2));
    if (at + 4 + length > bytes.size()) break;
    if (type == kUserName) m.userName = bytes.substr(at + 4, length);
    at += 4 + ((length + 3) / 4) * 4;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back(m);
  }
  if (m.type != kAllocate || !m.userName.empty() || bytes.size() < kHeader) return {};
  // 401 with a realm and a nonce: the client asks again, this time with its user name.
  std::string attributes;
  appendAttribute(attributes, 0x0009, std::string("\0\0\x04\x01", 4) + "Unauthorized");
  appendAttribute(attributes, 0x0014, "sim");
  appendAttribute(attributes, 0x0015, "n0nce");
  std::string answer;
  appendU16(answer, 0x0113);
  appendU16(answer, static_cast<int>(attributes.size()));
  answer += bytes.substr(4, 16);  // magic cookie and transaction id
  return answer + attributes;
}

void OutsideTurn::loop() {
  std::map<int, std::string> clients;  // TCP connections and what they sent so far
  while (!stopping_) {
    std::vector<pollfd> fds = {{udpFd_, POLLIN, 0}, {tcpFd_, POLLIN, 0}};
    for (const auto& [fd, pending] : clients) fds.push_back({fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
    if (fds[0].revents & POLLIN) {
      char buffer[4096];
      sockaddr_in from{};
      socklen_t len = sizeof from;
      const ssize_t n = ::recvfrom(udpFd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (n > 0) {
        const std::string answer = take("udp", std::string(buffer, static_cast<std::size_t>(n)));
        if (!answer.empty())
          ::sendto(udpFd_, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
      }
    }
    if (fds[1].revents & POLLIN) {
      const int fd = ::accept(tcpFd_, nullptr, nullptr);
      if (fd >= 0) clients[fd];
    }
    for (std::size_t i = 2; i < fds.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
      std::string& pending = clients[fds[i].fd];
      if (n <= 0) {
        // Bytes that never made a STUN message are still something that arrived.
        if (!pending.empty()) take("tcp", pending);
        ::close(fds[i].fd);
        clients.erase(fds[i].fd);
        continue;
      }
      pending.append(buffer, static_cast<std::size_t>(n));
      while (const std::size_t length = messageLength(pending)) {
        const std::string answer = take("tcp", pending.substr(0, length));
        pending.erase(0, length);
        if (!answer.empty()) ::send(fds[i].fd, answer.data(), answer.size(), MSG_NOSIGNAL);
      }
    }
  }
  for (const auto& [fd, pending] : clients) ::close(fd);
}

}  // namespace sim
