#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A relay server of another origin, as far as a web page's peer connection needs one to give
// itself away: UDP and TCP sockets on 127.0.0.1 that record every STUN message they receive
// and answer an allocation without credentials with a challenge (401, realm and nonce), so
// that the client sends its user name next.
namespace sim {

struct TurnMessage {
  std::string transport;  // "udp" or "tcp"
  int type = 0;           // STUN message type (0x0003: allocate request)
  std::string userName;   // the USERNAME attribute, "" when absent
  std::size_t size = 0;   // bytes of the message
};

class OutsideTurn {
 public:
  OutsideTurn() = default;
  ~OutsideTurn();
  OutsideTurn(const OutsideTurn&) = delete;
  OutsideTurn& operator=(const OutsideTurn&) = delete;

  bool start();
  void stop();
  int udpPort() const { return udpPort_; }
  int tcpPort() const { return tcpPort_; }

  std::vector<TurnMessage> messages() const;
  void clear();

 private:
  void loop();
  // Records `bytes` when they start with a STUN message; the answer to send back, if any.
  std::string take(const std::string& transport, const std::string& bytes);

  int udpFd_ = -1;
  int tcpFd_ = -1;
  int udpPort_ = 0;
  int tcpPort_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<TurnMessage> messages_;
};

}  // namespace sim
