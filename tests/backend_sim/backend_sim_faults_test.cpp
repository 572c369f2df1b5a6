/*
 * Drives the simulated backend through its fault settings and checks what a client sees for each
 * one. A test arms a fault for a path, sends the register request and inspects the answer, then
 * the recording kept by the server. Faults armed with a count wear off after that many uses, which
 * the tests confirm by sending one more plain request. Stalled and held answers block the calling
 * thread, so those tests send from a second thread and release or stop the server from another.
 */
#include <atomic>
#include <chrono>
#include <thread>

#include "sim_test_support.h"

namespace simtest {
namespace {

// Has no leading slash, so requests add one, while setFault and lastRequest take it as it stands.
const char* kRegister = "user-api/lead-auth/public/api/register";
const Json kBody = {{"phone", "0912345678"}, {"pid", "001092012341"}};

// Inherits the constructors of SimTest so that a derived fixture can pass its own server options.
class SimFaultTest : public SimTest {
 protected:
  using SimTest::SimTest;
  // Opens a new client for each call, so threads can call it at the same time and a dropped
  // connection does not affect the next request. The result is false when no answer came, so check
  // it before reading the status.
  httplib::Result postRegister() const {
    auto c = client();
    return c.Post((std::string("/") + kRegister).c_str(), kBody.dump(), "application/json");
  }
  // Whether `n` requests are held within about 10 s.
  bool waitHeld(int n) const {
    // Polls every 5 ms for up to 2000 rounds, about 10 s, and ends as soon as the count matches
    // exactly.
    for (int i = 0; i < 2000 && server.heldCount() != n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return server.heldCount() == n;
  }
};

// Arms each fault once, sends one register request and compares status, headers and body with the
// row. The request without a fault at the end must succeed, which shows that no use was left over.
TEST_F(SimFaultTest, EachAnswerFaultShapesTheAnswer) {
  struct Row {
    sim::Fault fault;
    int status;
    std::string contentType;
    bool parses;
    std::string envelope = "FAIL";  // "status" of an answer that parses
    std::string location = "";
  };
  // Rows that name no envelope expect FAIL. Created201 and Found302 change the HTTP status but
  // keep a SUCCESS body.
  for (const Row& row : {Row{sim::Fault::StatusFail, 200, "application/json", true},
                         Row{sim::Fault::Http500Html, 500, "text/html", false},
                         Row{sim::Fault::NotJson, 200, "application/json", false},
                         Row{sim::Fault::NotUtf8, 200, "application/json", false},
                         Row{sim::Fault::Http401, 401, "application/json", true},
                         Row{sim::Fault::Truncated, 200, "application/json", false},
                         Row{sim::Fault::EmptyBody, 200, "application/json", false},
                         Row{sim::Fault::Created201, 201, "application/json", true, "SUCCESS"},
                         Row{sim::Fault::Found302, 302, "application/json", true, "SUCCESS", std::string("/") + kRegister}}) {
    SCOPED_TRACE(static_cast<int>(row.fault));
    server.setFault(kRegister, row.fault, 1);
    auto r = postRegister();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, row.status);
    // rfind with position 0 is a prefix test, so a charset after the media type is accepted.
    EXPECT_EQ(r->get_header_value("Content-Type").rfind(row.contentType, 0), 0u);
    // A missing header reads as an empty string, so rows without a location also check that none
    // is sent.
    EXPECT_EQ(r->get_header_value("Location"), row.location);
    // With exceptions turned off, a body that is not JSON gives a discarded value instead of
    // ending the loop.
    Json j = Json::parse(r->body, nullptr, false);
    EXPECT_EQ(!j.is_discarded(), row.parses);
    if (row.parses) {
      EXPECT_EQ(j["status"], row.envelope);
      EXPECT_TRUE(j["data"].is_object());
    }
  }
  // Each fault was for one use only.
  auto r = postRegister();
  ASSERT_TRUE(r);
  EXPECT_EQ(Json::parse(r->body)["status"], "SUCCESS");
}

TEST_F(SimFaultTest, NotUtf8BodyHoldsInvalidBytes) {
  server.setFault(kRegister, sim::Fault::NotUtf8);
  auto r = postRegister();
  ASSERT_TRUE(r);
  // Byte 0xE0 opens a three-byte UTF-8 sequence; the strict parse below must reject the body
  // because its bytes do not form valid text.
  EXPECT_NE(r->body.find('\xe0'), std::string::npos);
  EXPECT_THROW({ auto j = Json::parse(r->body); (void)j; }, Json::parse_error);
}

// No count is given here, so the fault must outlast several requests and end through clearFaults.
TEST_F(SimFaultTest, WildcardAppliesToEveryPathUntilCleared) {
  server.setFault("*", sim::Fault::Http500Html);
  EXPECT_EQ(postRegister()->status, 500);
  EXPECT_EQ(client().Get("/tutorial")->status, 500);
  server.clearFaults();
  EXPECT_EQ(postRegister()->status, 200);
}

TEST_F(SimFaultTest, FaultPathMatchesBothSlashForms) {
  // Two uses are armed under the single-slash path, one for each request below; both spellings
  // must count against the same fault.
  server.setFault("/user-api/lead-auth/public/api/confirmOTP", sim::Fault::Http500Html, 2);
  auto c = client();
  EXPECT_EQ(c.Post("//user-api/lead-auth/public/api/confirmOTP", "{}", "application/json")->status, 500);
  EXPECT_EQ(c.Post("/user-api/lead-auth/public/api/confirmOTP", "{}", "application/json")->status, 500);
}

// The client gets no answer at all, yet the request must be in the recording, so it is read before
// the connection is dropped.
TEST_F(SimFaultTest, DropClosesWithoutAnswerAndIsRecorded) {
  server.setFault(kRegister, sim::Fault::DropConnection, 1);
  auto r = postRegister();
  EXPECT_FALSE(r);
  auto rec = server.lastRequest(kRegister);
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->method, "POST");
  EXPECT_TRUE(postRegister());
}

TEST_F(SimFaultTest, StallBeforeHeadersAnswersNormallyAfterTheStall) {
  server.setStallMs(300);
  server.setFault(kRegister, sim::Fault::StallBeforeHeaders, 1);
  const auto start = std::chrono::steady_clock::now();
  auto r = postRegister();
  ASSERT_TRUE(r);
  // The bound is 10 ms below the 300 ms stall to leave room for timer rounding.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(290));
  EXPECT_EQ(Json::parse(r->body)["code"], "LEAD-01");
}

TEST_F(SimFaultTest, StallMidBodySendsHeadersAndHalfTheBody) {
  const std::string body = kBody.dump();
  const std::string request = std::string("POST /") + kRegister + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                              "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\n\r\n" + body;
  // Full answer length first, without the fault.
  const std::string full = rawExchange(server.port(), request);
  // Subtracts the head and the four bytes of the blank line: with the separator found at 96 in 300
  // bytes, the body is 200.
  const std::size_t fullBody = full.size() - full.find("\r\n\r\n") - 4;
  ASSERT_GT(fullBody, 10u);

  // The stall is far longer than the test should run, so the exchange has to be ended by the stop
  // below.
  server.setStallMs(60000);
  server.setFault(kRegister, sim::Fault::StallMidBody);
  // The server is stopped while the client still waits for the second half.
  std::thread stopper([this] {
    while (!server.lastRequest() || server.requests().size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The request is recorded before the answer is written, so this pause gives the headers and
    // the first half time to go out.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.stop();
  });
  const std::string partial = rawExchange(server.port(), request);
  stopper.join();
  const auto headEnd = partial.find("\r\n\r\n");
  ASSERT_NE(headEnd, std::string::npos);
  EXPECT_EQ(partial.rfind("HTTP/1.1 200", 0), 0u);
  // The header announces the full length although half of it arrives, which lets a client notice
  // the cut.
  EXPECT_NE(partial.find("Content-Length: " + std::to_string(fullBody)), std::string::npos);
  // Integer division rounds down, so a body of 101 bytes is expected to stop after 50.
  EXPECT_EQ(partial.size() - headEnd - 4, fullBody / 2);
}

// A held answer waits for the release, however long; a request held after a release waits
// for the next one. The control endpoint releases as the library call does.
TEST_F(SimFaultTest, HoldWaitsForTheReleaseThenAnswersNormally) {
  // One use is for each of the two waiting threads, so the last request of the test is answered at
  // once.
  server.setFault(kRegister, sim::Fault::Hold, 2);
  constexpr int kWaiting = 0;
  // Written by the request threads and read here while they still run, hence atomic. Zero means no
  // answer yet and -1 a failed request.
  std::atomic<int> first{kWaiting}, second{kWaiting};
  std::thread a([&] {
    auto r = postRegister();
    first = r ? r->status : -1;
  });
  EXPECT_TRUE(waitHeld(1));
  // Gives a wrongly early answer time to arrive before the check that the request still waits.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(first, kWaiting);
  server.releaseHeld();
  a.join();
  EXPECT_EQ(first, 200);

  std::thread b([&] {
    auto r = postRegister();
    second = r ? r->status : -1;
  });
  EXPECT_TRUE(waitHeld(1));
  EXPECT_EQ(second, kWaiting) << "an earlier release does not count";
  auto released = client().Post("/__control/release", "", "application/json");
  EXPECT_TRUE(released && Json::parse(released->body)["released"] == 1);
  b.join();
  EXPECT_EQ(second, 200);
  EXPECT_EQ(server.heldCount(), 0);
  EXPECT_EQ(postRegister()->status, 200);  // the two uses are spent
}

// A connection owing an answer is not idle, however long the answer takes: only once it is
// answered does the idle close apply.
class SimIdleCloseTest : public SimFaultTest {
 protected:
  // Static because it runs to build the base class argument, before the fixture exists.
  static sim::Options shortIdle() {
    sim::Options o = quietOptions();
    o.idleCloseMs = 100;
    return o;
  }
  SimIdleCloseTest() : SimFaultTest(shortIdle()) {}
};

TEST_F(SimIdleCloseTest, AnAnswerSlowerThanTheIdleCloseStillArrives) {
  server.setFault(kRegister, sim::Fault::Hold, 1);
  std::atomic<int> status{0};
  std::thread waiter([&] {
    auto r = postRegister();
    status = r ? r->status : -1;
  });
  waitHeld(1);
  // Four times the idle limit of 100 ms, so a close that ignored the owed answer would have struck
  // by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  server.releaseHeld();
  waiter.join();
  EXPECT_EQ(status, 200);
}

TEST_F(SimFaultTest, StopEndsAStallPromptly) {
  server.setStallMs(60000);
  server.setFault(kRegister, sim::Fault::StallBeforeHeaders);
  // A plain int is enough, since it is read after the join and not while the thread runs.
  int status = 0;
  std::thread waiter([&] {
    auto r = postRegister();
    status = r ? r->status : -1;
  });
  // Wait until the request is in the server.
  while (!server.lastRequest(kRegister)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The clock starts once the request is inside the server, so the five seconds cover the stop and
  // not the connection setup.
  const auto start = std::chrono::steady_clock::now();
  server.stop();
  waiter.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_NE(status, 200);
}

TEST_F(SimFaultTest, ControlEndpointsSteerFaultsAndShowTheRecording) {
  auto c = client();
  auto set = c.Post("/__control/fault", Json{{"path", kRegister}, {"fault", "500"}, {"times", 1}}.dump(), "application/json");
  ASSERT_TRUE(set);
  EXPECT_EQ(set->status, 200);
  EXPECT_EQ(postRegister()->status, 500);
  EXPECT_EQ(postRegister()->status, 200);
  // An unknown fault name is refused with 400, so a misspelt name does not pass silently.
  EXPECT_EQ(c.Post("/__control/fault", Json{{"path", kRegister}, {"fault", "bogus"}}.dump(), "application/json")->status, 400);

  auto rec = c.Get("/__control/requests");
  ASSERT_TRUE(rec);
  Json list = Json::parse(rec->body);
  // The two entries are the register requests above, the one that met the fault included.
  ASSERT_EQ(list.size(), 2u);  // control requests are not recorded
  EXPECT_EQ(list[0]["target"], std::string("/") + kRegister);
  EXPECT_EQ(list[0]["body"], kBody.dump());
  EXPECT_TRUE(list[0]["headers"].is_array());

  c.Post("/__control/clear", "", "application/json");
  EXPECT_EQ(Json::parse(c.Get("/__control/requests")->body).size(), 0u);
}

}  // namespace
}  // namespace simtest
