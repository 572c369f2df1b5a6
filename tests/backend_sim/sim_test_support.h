#pragma once

#include <httplib.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "backend_sim/backend_sim.h"

namespace simtest {

using Json = nlohmann::ordered_json;

inline sim::Options quietOptions() {
  sim::Options o;
  o.printOtp = false;
  return o;
}

// Sends raw bytes and reads until the server closes (the simulator answers one request per connection).
std::string rawExchange(int port, const std::string& request);

class SimTest : public ::testing::Test {
 protected:
  explicit SimTest(sim::Options options = quietOptions()) : server(options) {}
  void SetUp() override { ASSERT_TRUE(server.start()); }

  httplib::Client client() const {
    httplib::Client c("127.0.0.1", server.port());
    c.set_read_timeout(10, 0);
    return c;
  }
  Json post(const std::string& path, const Json& body, const std::string& token = "", int* status = nullptr) const;
  Json get(const std::string& path, const std::string& token = "", int* status = nullptr,
           const httplib::Headers& extra = {}) const;
  // Registers and confirms the code; returns the confirmation answer.
  Json confirmed(const std::string& phone, const std::string& pid) const;
  std::string tokenFor(const std::string& phone, const std::string& pid) const {
    return confirmed(phone, pid)["data"]["jwt"].get<std::string>();
  }

  sim::BackendSim server;
};

}  // namespace simtest
