#include "sim_test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace simtest {

std::string rawExchange(int port, const std::string& request) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string out;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    timeval tv{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buf[8192];
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

namespace {

Json parsed(const httplib::Result& r, int* status) {
  if (status) *status = r ? r->status : -1;
  if (!r) return Json();
  return Json::parse(r->body, nullptr, false);
}

httplib::Headers auth(const std::string& token) {
  httplib::Headers h;
  if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
  return h;
}

}  // namespace

Json SimTest::post(const std::string& path, const Json& body, const std::string& token, int* status) const {
  auto c = client();
  return parsed(c.Post(path.c_str(), auth(token), body.is_null() ? std::string() : body.dump(), "application/json"), status);
}

Json SimTest::get(const std::string& path, const std::string& token, int* status, const httplib::Headers& extra) const {
  auto c = client();
  httplib::Headers h = auth(token);
  h.insert(extra.begin(), extra.end());
  return parsed(c.Get(path.c_str(), h), status);
}

Json SimTest::confirmed(const std::string& phone, const std::string& pid) const {
  Json reg = post("/user-api/lead-auth/public/api/register", {{"phone", phone}, {"pid", pid}});
  const std::string session = reg["data"]["sessionToConfirmed"].get<std::string>();
  return post("//user-api/lead-auth/public/api/confirmOTP",
              {{"phone", phone}, {"pid", pid}, {"sessionToConfirmed", session}, {"otp", "123456"}});
}

}  // namespace simtest
