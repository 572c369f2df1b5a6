// The whole onboarding journey of the desktop host (its scripted run) over HTTPS against the
// simulated back end, through a relay of this program's own that delays every byte by a chosen
// time each way, as a mobile link does. Prints, for each run and as means: the TCP connections
// and TLS handshakes (full and resumed) of the module and of its web view, the time spent
// waiting on the network and the journey's wall time.
//
//   journey_bench [--host PATH] [--delay-ms 150] [--runs 3] [--script FILE] [--face-photo FILE]
//                 [--connections]   (also lists each connection: when, how long, whose, its TLS)
//
// The relay tells the module's connections from the web view's by the TLS client hello: the
// web engine's carries GREASE values, OpenSSL's never does.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backend_sim/backend_sim.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

// Follows the TLS records of one direction of a connection, to tell the bytes of an answer from
// an alert alone (close_notify when a side closes an idle connection), which nobody waits for.
// TLS 1.3 hides an alert in an application-data record whose length is that of two bytes with
// the inner type and a 16-byte tag: 19.
class RecordScanner {
 public:
  // Whether `bytes` carry anything but alerts.
  bool carriesData(const char* bytes, std::size_t size) {
    bool data = false;
    for (std::size_t i = 0; i < size;) {
      if (left_ == 0) {
        header_[headerSize_++] = bytes[i++];
        if (headerSize_ == 5) {
          type_ = static_cast<unsigned char>(header_[0]);
          left_ = (static_cast<unsigned char>(header_[3]) << 8) | static_cast<unsigned char>(header_[4]);
          alert_ = type_ == kAlert || (type_ == kApplicationData && left_ == kSealedAlertLength);
          headerSize_ = 0;
          data = data || !alert_;
        }
        continue;
      }
      const std::size_t n = std::min(left_, size - i);
      left_ -= n;
      i += n;
      data = data || !alert_;
    }
    return data;
  }

 private:
  static constexpr int kAlert = 21;
  static constexpr int kApplicationData = 23;
  static constexpr std::size_t kSealedAlertLength = 19;
  char header_[5] = {};
  std::size_t headerSize_ = 0;
  std::size_t left_ = 0;
  int type_ = 0;
  bool alert_ = false;
};

// What the relay saw of one connection.
struct ConnectionLog {
  Clock::time_point opened;
  Clock::time_point closed;
  bool webView = false;            // the client hello carried GREASE
  std::optional<bool> resumed;     // set once the server hello was read
  std::vector<Clock::time_point> clientSent, clientGot;  // bytes from the client; bytes delivered to it
  int turns = 0;  // requests, as the client's turns to send
};

// The first handshake message of a TLS byte stream, once whole: type, then its body.
std::optional<std::pair<int, std::string>> firstHandshake(const std::string& stream) {
  if (stream.size() < 9 || stream[0] != 22) return std::nullopt;
  const std::size_t recordLength = (static_cast<unsigned char>(stream[3]) << 8) | static_cast<unsigned char>(stream[4]);
  if (stream.size() < 5 + recordLength) return std::nullopt;
  const int type = static_cast<unsigned char>(stream[5]);
  const std::size_t length = (static_cast<unsigned char>(stream[6]) << 16) | (static_cast<unsigned char>(stream[7]) << 8) |
                             static_cast<unsigned char>(stream[8]);
  if (9 + length > 5 + recordLength) return std::nullopt;  // spread over records: not this program's clients
  return std::make_pair(type, stream.substr(9, length));
}

unsigned at16(const std::string& s, std::size_t i) {
  return (static_cast<unsigned char>(s[i]) << 8) | static_cast<unsigned char>(s[i + 1]);
}

// Client hello: its session id, and whether its cipher suites hold a GREASE value.
void readClientHello(const std::string& body, std::string& sessionId, bool& grease) {
  std::size_t i = 2 + 32;
  if (body.size() < i + 1) return;
  const std::size_t idLength = static_cast<unsigned char>(body[i]);
  sessionId = body.substr(i + 1, idLength);
  i += 1 + idLength;
  if (body.size() < i + 2) return;
  const std::size_t suites = at16(body, i);
  for (std::size_t k = i + 2; k + 1 < i + 2 + suites && k + 1 < body.size(); k += 2)
    if ((at16(body, k) & 0x0F0F) == 0x0A0A) grease = true;
}

// Server hello: resumed when it accepts a pre-shared key (TLS 1.3) or echoes the client's
// session id (TLS 1.2).
bool serverHelloResumes(const std::string& body, const std::string& clientSessionId) {
  std::size_t i = 2 + 32;
  if (body.size() < i + 1) return false;
  const std::size_t idLength = static_cast<unsigned char>(body[i]);
  const std::string sessionId = body.substr(i + 1, idLength);
  i += 1 + idLength + 2 + 1;
  if (body.size() >= i + 2) {
    const std::size_t end = i + 2 + at16(body, i);
    for (std::size_t k = i + 2; k + 4 <= end && k + 4 <= body.size(); k += 4 + at16(body, k + 2))
      if (at16(body, k) == 41) return true;  // pre_shared_key
  }
  return !clientSessionId.empty() && sessionId == clientSessionId && body.find(std::string("\x00\x2b", 2)) == std::string::npos;
}

class Relay {
 public:
  Relay(int targetPort, int delayMs) : targetPort_(targetPort), delay_(std::chrono::milliseconds(delayMs)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listenFd_, 64) != 0) std::abort();
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
  }
  ~Relay() {
    stopping_ = true;
    acceptor_.join();
    for (std::thread& t : threads_) t.join();
    ::close(listenFd_);
  }
  int port() const { return port_; }

  std::vector<ConnectionLog> takeLogs() {
    std::lock_guard lock(mutex_);
    std::vector<ConnectionLog> logs;
    for (auto& log : logs_) logs.push_back(*log);
    logs_.clear();
    return logs;
  }

 private:
  struct Piece {
    Clock::time_point due;
    std::string bytes;
    bool data = true;  // not an alert alone
  };

  void acceptLoop() {
    while (!stopping_) {
      pollfd p{listenFd_, POLLIN, 0};
      if (::poll(&p, 1, 50) != 1) continue;
      const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      auto log = std::make_shared<ConnectionLog>();
      log->opened = Clock::now();
      {
        std::lock_guard lock(mutex_);
        logs_.push_back(log);
      }
      threads_.emplace_back([this, client, log] { relay(client, log); });
    }
  }

  // Both directions of one connection, each byte held back by the delay; the first bytes a
  // round trip more, which the TCP handshake would have cost on the link.
  void relay(int client, const std::shared_ptr<ConnectionLog>& log) {
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    target.sin_port = htons(static_cast<uint16_t>(targetPort_));
    if (::connect(server, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
      ::close(client);
      return;
    }
    const int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const Clock::time_point firstDue = log->opened + 2 * delay_;
    std::deque<Piece> toServer, toClient;
    bool clientOpen = true, serverOpen = true, clientShut = false, serverShut = false;
    std::string clientHead, serverHead, sessionId;
    bool helloSeen = false, answered = true;
    RecordScanner fromClient, fromServer;
    char buffer[65536];
    while (!stopping_) {
      const Clock::time_point now = Clock::now();
      auto flush = [&](std::deque<Piece>& queue, int fd, bool toTheClient) {
        while (!queue.empty() && queue.front().due <= now) {
          if (::send(fd, queue.front().bytes.data(), queue.front().bytes.size(), MSG_NOSIGNAL) < 0) queue.clear();
          else if (toTheClient && queue.front().data) {
            std::lock_guard lock(mutex_);
            log->clientGot.push_back(now);
          }
          if (!queue.empty()) queue.pop_front();
        }
      };
      flush(toServer, server, false);
      flush(toClient, client, true);
      if (!clientOpen && toServer.empty() && !serverShut) {
        ::shutdown(server, SHUT_WR);
        serverShut = true;
      }
      if (!serverOpen && toClient.empty() && !clientShut) {
        ::shutdown(client, SHUT_WR);
        clientShut = true;
      }
      if (clientShut && serverShut) break;
      int wait = 50;
      for (const auto* queue : {&toServer, &toClient})
        if (!queue->empty())
          wait = std::min<int>(wait, std::max<int>(0, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(
                                                                           queue->front().due - now)
                                                                           .count())));
      pollfd p[2] = {{clientOpen ? client : -1, POLLIN, 0}, {serverOpen ? server : -1, POLLIN, 0}};
      if (::poll(p, 2, wait) <= 0) continue;
      const Clock::time_point got = Clock::now();
      if (p[0].revents) {
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) {
          clientOpen = false;
        } else {
          const bool data = fromClient.carriesData(buffer, static_cast<std::size_t>(n));
          toServer.push_back({std::max(got, firstDue) + delay_, std::string(buffer, static_cast<std::size_t>(n)), data});
          std::lock_guard lock(mutex_);
          if (data) {
            log->clientSent.push_back(got);
            if (answered) ++log->turns;
            answered = false;
          }
          if (clientHead.size() < 16384 && !helloSeen) {
            clientHead.append(buffer, static_cast<std::size_t>(n));
            if (auto hello = firstHandshake(clientHead); hello && hello->first == 1) {
              readClientHello(hello->second, sessionId, log->webView);
              helloSeen = true;
            }
          }
        }
      }
      if (p[1].revents) {
        const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
        if (n <= 0) {
          serverOpen = false;
        } else {
          const bool data = fromServer.carriesData(buffer, static_cast<std::size_t>(n));
          toClient.push_back({got + delay_, std::string(buffer, static_cast<std::size_t>(n)), data});
          answered = answered || data;
          if (!log->resumed && serverHead.size() < 16384) {
            serverHead.append(buffer, static_cast<std::size_t>(n));
            if (auto hello = firstHandshake(serverHead); hello && hello->first == 2) {
              std::lock_guard lock(mutex_);
              log->resumed = serverHelloResumes(hello->second, sessionId);
            }
          }
        }
      }
    }
    ::close(server);
    ::close(client);
    std::lock_guard lock(mutex_);
    log->closed = Clock::now();
  }

  int targetPort_;
  Clock::duration delay_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::vector<std::shared_ptr<ConnectionLog>> logs_;
};

// The time in which at least one connection waited for the other side: from the client's bytes
// (or its connecting) until the last bytes delivered to it before it sent again.
double waitingMs(const std::vector<ConnectionLog>& logs, bool webView) {
  std::vector<std::pair<Clock::time_point, Clock::time_point>> spans;
  for (const ConnectionLog& c : logs) {
    if (c.webView != webView) continue;
    std::optional<Clock::time_point> start = c.opened, lastGot;
    std::size_t g = 0;
    for (const Clock::time_point sent : c.clientSent) {
      for (; g < c.clientGot.size() && c.clientGot[g] <= sent; ++g) lastGot = c.clientGot[g];
      if (start && lastGot && *lastGot > *start) {
        spans.emplace_back(*start, *lastGot);
        start.reset();
      }
      if (!start) start = sent;
    }
    for (; g < c.clientGot.size(); ++g) lastGot = c.clientGot[g];
    if (start && lastGot && *lastGot > *start) spans.emplace_back(*start, *lastGot);
  }
  std::sort(spans.begin(), spans.end());
  double total = 0;
  std::optional<std::pair<Clock::time_point, Clock::time_point>> open;
  for (const auto& span : spans) {
    if (open && span.first <= open->second) {
      open->second = std::max(open->second, span.second);
      continue;
    }
    if (open) total += Ms(open->second - open->first).count();
    open = span;
  }
  if (open) total += Ms(open->second - open->first).count();
  return total;
}

struct Figures {
  int connections = 0, full = 0, resumed = 0;
  int webConnections = 0, webFull = 0, webResumed = 0;
  double waitMs = 0, webWaitMs = 0, wallMs = 0;
  int exitCode = 0;
};

int runHost(const std::vector<std::string>& args, const std::string& dir) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (dir + "/host.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (dir + "/host.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);  // the script writes its screenshots under the working folder
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  std::filesystem::current_path(previous);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void print(const char* label, const Figures& f) {
  std::printf("%-6s module: %2d TCP, %2d full + %2d resumed TLS, %7.0f ms waiting | web view: %2d TCP, %2d full + %2d "
              "resumed TLS, %7.0f ms waiting | journey %7.0f ms%s\n",
              label, f.connections, f.full, f.resumed, f.waitMs, f.webConnections, f.webFull, f.webResumed, f.webWaitMs,
              f.wallMs, f.exitCode == 0 ? "" : "  (the script failed)");
}

}  // namespace

int main(int argc, char** argv) {
  std::string self = std::filesystem::canonical("/proc/self/exe").parent_path();
  std::string host = self + "/ekyc-host";
  std::string script = EKYC_SOURCE_DIR "/tests/flow/whole_journey_script.jsonl";
  std::string facePhoto = EKYC_FIXTURES_DIR "/astronaut.png";
  int delayMs = 150, runs = 3;
  bool listConnections = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "journey_bench: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--host") host = value();
    else if (a == "--delay-ms") delayMs = std::atoi(value().c_str());
    else if (a == "--runs") runs = std::atoi(value().c_str());
    else if (a == "--script") script = value();
    else if (a == "--face-photo") facePhoto = value();
    else if (a == "--connections") listConnections = true;
    else {
      std::fprintf(stderr, "usage: journey_bench [--host PATH] [--delay-ms N] [--runs N] [--script FILE] [--face-photo FILE] "
                           "[--connections]\n");
      return 2;
    }
  }
  script = std::filesystem::absolute(script);
  facePhoto = std::filesystem::absolute(facePhoto);
  char folder[] = "/tmp/journey-bench-XXXXXX";
  if (!::mkdtemp(folder)) return 1;
  const std::string dir = folder;
  if (!sim::makeTestCertificates(dir)) return 1;
  sim::Options options;
  options.printOtp = false;
  options.tlsCertFile = dir + "/server.pem";
  options.tlsKeyFile = dir + "/server-key.pem";
  sim::BackendSim backend(options);
  if (!backend.start()) return 1;
  Relay relay(backend.port(), delayMs);
  std::printf("journey_bench: %s, %d ms each way, %d runs\n", host.c_str(), delayMs, runs);
  std::fflush(stdout);

  Figures sum;
  for (int run = 1; run <= runs; ++run) {
    const std::string work = dir + "/run" + std::to_string(run);
    std::filesystem::create_directories(work + "/screenshots/journey");
    const Clock::time_point start = Clock::now();
    Figures f;
    f.exitCode = runHost({host, "--offscreen", "--camera", "sim", "--face-photo", facePhoto, "--backend",
                          "https://127.0.0.1:" + std::to_string(relay.port()) + "/", "--ca-file", dir + "/ca.pem",
                          "--script", script},
                         work);
    f.wallMs = Ms(Clock::now() - start).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * delayMs + 100));  // the last bytes arrive
    const std::vector<ConnectionLog> logs = relay.takeLogs();
    for (const ConnectionLog& c : logs) {
      (c.webView ? f.webConnections : f.connections)++;
      if (c.resumed) (c.webView ? (*c.resumed ? f.webResumed : f.webFull) : (*c.resumed ? f.resumed : f.full))++;
    }
    if (listConnections)
      for (const ConnectionLog& c : logs)
        std::printf("  connection at %6.0f ms, open %6.0f ms, %s, %s TLS, %d client turns\n", Ms(c.opened - start).count(),
                    Ms(c.closed - c.opened).count(), c.webView ? "web view" : "module",
                    !c.resumed ? "no" : *c.resumed ? "resumed" : "full", c.turns);
    f.waitMs = waitingMs(logs, false);
    f.webWaitMs = waitingMs(logs, true);
    print(("run " + std::to_string(run)).c_str(), f);
    std::fflush(stdout);
    sum.connections += f.connections;
    sum.full += f.full;
    sum.resumed += f.resumed;
    sum.webConnections += f.webConnections;
    sum.webFull += f.webFull;
    sum.webResumed += f.webResumed;
    sum.waitMs += f.waitMs;
    sum.webWaitMs += f.webWaitMs;
    sum.wallMs += f.wallMs;
    sum.exitCode |= f.exitCode;
  }
  Figures mean = sum;
  mean.connections = (sum.connections + runs / 2) / runs;
  mean.full = (sum.full + runs / 2) / runs;
  mean.resumed = (sum.resumed + runs / 2) / runs;
  mean.webConnections = (sum.webConnections + runs / 2) / runs;
  mean.webFull = (sum.webFull + runs / 2) / runs;
  mean.webResumed = (sum.webResumed + runs / 2) / runs;
  mean.waitMs = sum.waitMs / runs;
  mean.webWaitMs = sum.webWaitMs / runs;
  mean.wallMs = sum.wallMs / runs;
  print("mean", mean);
  backend.stop();
  if (sum.exitCode == 0) std::filesystem::remove_all(dir);
  else std::printf("journey_bench: the host's output is kept in %s\n", dir.c_str());
  return sum.exitCode == 0 ? 0 : 1;
}
