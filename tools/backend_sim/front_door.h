#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace sim {

// Request line and headers exactly as a client sent them.
struct RawHead {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;
};

std::optional<RawHead> parseRawHead(const std::string& text);

// The listening socket the clients see. It reads each request head itself (the HTTP library
// keeps headers sorted and cannot drop a connection on purpose), then relays the request to the
// library's server on an internal port; connections are kept alive, request after request, and
// closed once idle for a while, as a real server does. It also terminates TLS when asked.
class FrontDoor {
 public:
  // What the door does with a request instead of relaying it: nothing (relay), close the
  // connection without an answer, or write bytes of its own: `next` gives the next bytes each
  // time it is called, until it gives none, the client goes or the door stops. A relayed
  // request may also mark its connection to be closed as soon as it falls idle.
  struct Answer {
    enum class Kind { Relay, Drop, Raw };
    Kind kind = Kind::Relay;
    std::function<std::string()> next;
    bool closeWhenIdle = false;
  };
  using DropCheck = std::function<Answer(const RawHead&)>;

  FrontDoor();
  ~FrontDoor();
  FrontDoor(const FrontDoor&) = delete;
  FrontDoor& operator=(const FrontDoor&) = delete;

  // certFile/keyFile empty: plain HTTP. Returns false when the port cannot be bound.
  bool open(int port, const std::string& certFile, const std::string& keyFile);
  int port() const { return port_; }
  // A connection without traffic for `idleCloseMs` is closed.
  void start(int backendPort, DropCheck dropCheck, int idleCloseMs);
  void stop();

  // The next head relayed on the connection whose local port (the library's remote port) is given.
  std::optional<RawHead> take(int relayPort);
  // Every application protocol a TLS client has offered (ALPN), none of which is chosen,
  // since the last clear.
  std::set<std::string> protocolsOffered();
  void clearProtocolsOffered();

 private:
  struct Connection;
  void acceptLoop();
  void serve(Connection* c);
  void reap(bool all);

  int listenFd_ = -1;
  int port_ = 0;
  int backendPort_ = 0;
  int idleCloseMs_ = 75000;
  SSL_CTX* ssl_ = nullptr;
  DropCheck dropCheck_;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;
  std::mutex mutex_;
  std::list<std::unique_ptr<Connection>> connections_;
  std::map<int, std::deque<RawHead>> heads_;
  std::set<std::string> protocolsOffered_;
};

}  // namespace sim
