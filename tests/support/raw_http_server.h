#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A plain TCP server on 127.0.0.1 for tests that need the exact bytes a client sends, or an
// answer no HTTP library would write (a huge header, a body without end, garbage, a reset).
// Each connection runs `handler` on a thread of its own; everything received is recorded. A
// connection sends at most kMaxSentBytes: an answer meant to be endless stops there, so a client
// whose bound is broken fails its test at once instead of reading for hours.
class RawHttpServer {
 public:
  class Connection {
   public:
    // One request: the head up to the blank line plus as many body bytes as its
    // Content-Length names. Empty when the peer closed first or the server stops.
    std::string readRequest();
    // Sends all bytes; false once the peer is gone or the server stops.
    bool send(const std::string& bytes);
    // Sends `total` bytes of `fill` in slices, stopping early when the peer goes away.
    bool sendRepeated(char fill, std::size_t total);
    // The connection ends with a TCP reset instead of an orderly close (when the handler returns).
    void reset();
    // Blocks until the peer closes or the server stops.
    void waitForPeerClose();
    bool stopping() const;

   private:
    friend class RawHttpServer;
    Connection(RawHttpServer* server, int fd) : server_(server), fd_(fd) {}
    bool readMore();

    RawHttpServer* server_;
    int fd_;
    std::string pending_;
    std::size_t index_ = 0;  // in the server's record
    std::size_t sent_ = 0;
  };

  using Handler = std::function<void(Connection&)>;

  static constexpr std::size_t kMaxSentBytes = 64 * 1024 * 1024;

  explicit RawHttpServer(Handler handler);
  ~RawHttpServer();
  RawHttpServer(const RawHttpServer&) = delete;
  RawHttpServer& operator=(const RawHttpServer&) = delete;

  bool start();
  void stop();
  int port() const { return port_; }
  // "http://127.0.0.1:<port>/"
  std::string baseUrl() const;

  // The bytes received on each connection, in the order the connections were accepted.
  std::vector<std::string> received() const;
  // All bytes received, connections joined in order.
  std::string allReceived() const;
  int connectionCount() const;
  // Whether a connection was stopped at kMaxSentBytes, the client still reading.
  bool sendCapReached() const { return sendCapReached_; }
  // How many times `text` occurs in everything received (e.g. "POST " request lines).
  int count(const std::string& text) const;

  // Ready-made answers.
  static std::string jsonAnswer(const std::string& body, int status = 200);

 private:
  void acceptLoop();
  void record(std::size_t index, const char* data, std::size_t size);

  Handler handler_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> sendCapReached_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<std::string> received_;
  std::vector<int> clientFds_;
  std::vector<std::thread> workers_;
};
