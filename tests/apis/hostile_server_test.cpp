// The back-end clients against a server that records the raw bytes it receives and answers
// as no well-behaved server would.
#include "api_fixture.h"

#include "apis/api_dravik_helper.h"
#include "apis/api_network.h"
#include "apis/models/response/step_one_response_model.h"
#include "apis/step_four_api.h"
#include "apis/step_one_api.h"
#include "apis/step_two_api.h"
#include "helpers/shown_text.h"
#include "support/raw_http_server.h"

#include <zlib.h>

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

const QString kRegister = QStringLiteral("user-api/lead-auth/public/api/register");
const QString kBody = QStringLiteral(R"({"phone":"0912345678"})");
const std::string kRegisterAnswer = R"({"status":"SUCCESS","code":"LEAD-01","message":"","data":{"sessionToConfirmed":"s"}})";

class HostileServerTest : public ApiTest {
 protected:
  // The server answers every request by `handler`; the clients' base URLs point at it.
  void serve(RawHttpServer::Handler handler) {
    expectBounded();
    raw = std::make_unique<RawHttpServer>(std::move(handler));
    ASSERT_TRUE(raw->start());
    useBaseUrl(s(raw->baseUrl()));
  }

  void TearDown() override {
    if (raw) raw->stop();
    expectBounded();
    ApiTest::TearDown();
  }

  // The server's answers without end stop at its own cap, far past every bound of the client's:
  // a client that reads that far has lost its bound, and the test says so at once.
  void expectBounded() {
    if (raw) EXPECT_FALSE(raw->sendCapReached()) << "the client read far past its bound";
  }

  static void answerEach(RawHttpServer::Connection& c, const std::string& answer) {
    while (!c.readRequest().empty())
      if (!c.send(answer)) return;
  }

  std::unique_ptr<RawHttpServer> raw;
};

// A header value from the configuration, the back end or the host that holds a line break
// would end its header early: whatever follows would be headers, or a second request, of the
// sender's choosing. Nothing of such a request may reach the server.
TEST_F(HostileServerTest, NoHeaderValueWithAControlCharacterReachesTheWire) {
  serve([](RawHttpServer::Connection& c) { answerEach(c, RawHttpServer::jsonAnswer(kRegisterAnswer)); });
  const QString smuggling = QStringLiteral("P\r\nContent-Length: 0\r\n\r\nGET /smuggled HTTP/1.1\r\nX: y");
  struct Case {
    const char* source;
    std::function<void(const QString&)> set;
  } sources[] = {
      {"partner_code", [](const QString& v) { AppConfig::Values c; c.partnerCode = v; AppConfig::instance().setConfig(c); }},
      {"campaign_id", [](const QString& v) { AppConfig::Values c; c.campaignId = v; AppConfig::instance().setConfig(c); }},
      {"device_type", [](const QString& v) { AppConfig::Values c; c.deviceType = v; AppConfig::instance().setConfig(c); }},
      {"access token", [](const QString& v) { AppData::instance().setValue("JWT", v); }},
  };
  const QString values[] = {smuggling, QStringLiteral("a\nb"), QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"),
                            QStringLiteral("a\tb"), QStringLiteral("a\x7f"), QStringLiteral("a") + QChar(0x85)};
  for (const Case& c : sources) {
    for (const QString& value : values) {
      SCOPED_TRACE(std::string(c.source) + " = " + value.toStdString());
      AppConfig::instance().resetForTests();
      AppData::instance().clearForTests();
      c.set(value);
      toasts.clear();
      const Result<HttpAnswer> r = post(kRegister, kBody);
      EXPECT_FALSE(r.ok());
      EXPECT_EQ(toasts, (std::vector<ToastSeen>{{kRetry, true}}));
      const Result<HttpAnswer> g = get(QStringLiteral("user-api/static/province/find-all"));
      EXPECT_FALSE(g.ok());
    }
  }
  pumpUntil([] { return false; }, 100);  // anything sent would have arrived by now
  EXPECT_EQ(raw->connectionCount(), 0) << raw->allReceived();
  EXPECT_EQ(raw->allReceived().find("smuggled"), std::string::npos);
}

TEST_F(HostileServerTest, HeaderValuesAsConfiguredReachTheWireUnchanged) {
  serve([](RawHttpServer::Connection& c) { answerEach(c, RawHttpServer::jsonAnswer(kRegisterAnswer)); });
  AppConfig::Values v;
  v.partnerCode = QStringLiteral("P01 Đà Nẵng");
  v.campaignId = QStringLiteral("C:9");
  AppConfig::instance().setConfig(v);
  AppData::instance().setValue("JWT", QStringLiteral("eyJ.a-b_c"));
  ASSERT_TRUE(post(kRegister, kBody).ok());
  const std::string wire = raw->allReceived();
  EXPECT_NE(wire.find("\r\npartnerCode: P01 Đà Nẵng\r\n"), std::string::npos) << wire;
  EXPECT_NE(wire.find("\r\ncampaignCode: C:9\r\n"), std::string::npos) << wire;
  EXPECT_NE(wire.find("\r\nAuthorization: Bearer eyJ.a-b_c\r\n"), std::string::npos) << wire;
  EXPECT_EQ(raw->count("POST "), 1);
}

TEST_F(HostileServerTest, DravikCredentialsWithAControlCharacterAreNeverSent) {
  serve([](RawHttpServer::Connection& c) { answerEach(c, RawHttpServer::jsonAnswer(R"({"statusCode":0})")); });
  const QString picture = writeFile("card.jpg", QByteArray("\xFF\xD8\xFF\xD9", 4));
  for (int which = 0; which < 2; ++which) {
    const QString bad = QStringLiteral("k\r\nX-Smuggled: 1");
    AppConfig::instance().setConfigDravik(s(raw->baseUrl()), which == 0 ? bad : QStringLiteral("k"),
                                          which == 1 ? bad : QStringLiteral("c"));
    Outcome<Result<HttpAnswer>> out;
    ApiDravikHelper().upload(screen.get(), ApiDravikHelper::cardFrontPath(), picture, "front", out.callback());
    const Result<HttpAnswer>& r = out.wait();
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->statusCode, 408);
    EXPECT_EQ(r->body, ApiDravikHelper::failureBody());
  }
  pumpUntil([] { return false; }, 100);
  EXPECT_EQ(raw->connectionCount(), 0) << raw->allReceived();
  EXPECT_TRUE(log.anyStartsWith("===> API_ERROR: "));
}

// Register, the final code request and the confirmations send an SMS or count an attempt: a
// connection that drops before the answer must fail the call, never send it again unseen, with
// or without a body.
TEST_F(HostileServerTest, APostGoesOutOnceWhateverBecomesOfTheConnection) {
  struct Case {
    const char* name;
    std::function<void(RawHttpServer::Connection&)> afterRequest;
  } cases[] = {
      {"reset", [](RawHttpServer::Connection& c) { c.reset(); }},
      {"orderly close", [](RawHttpServer::Connection&) {}},
      {"bytes that are not HTTP", [](RawHttpServer::Connection& c) { c.send("SSH-2.0-OpenSSH_9.2\r\n\r\n\x01\x02"); }},
      {"half a status line", [](RawHttpServer::Connection& c) { c.send("HTTP/1.1 20"); }},
  };
  struct Post {
    const char* name;
    std::function<void(QWidget*, std::function<void(bool ok)>)> send;
  };
  const Post posts[] = {
      {"register",
       [](QWidget* w, auto done) {
         StepOneApi(w).stepOneSubmit("0912345678", "001092012341", "P", "", "",
                                     [done](Result<StepOneResponseModel> r) { done(r.ok()); });
       }},
      {"step-one confirmation",
       [](QWidget* w, auto done) {
         StepOneApi(w).stepOneConfirmOtp("0912345678", "001092012341", "s", "123456", "P", "", "",
                                         [done](Result<StepOneConfirmOTPResponseModel> r) { done(r.ok()); });
       }},
      {"final code request (no body)",
       [](QWidget* w, auto done) {
         StepFourApi(w).registerOTPFinalStep(w, [done](Result<StepOneResponseModel> r) { done(r.ok()); });
       }},
      {"ordinary number (no body)",
       [](QWidget* w, auto done) {
         StepTwoApi(w).uselectedSpecialAccount(
             [done](Result<StepTwoUnSelectSpecialAccountResponseModal> r) { done(r.ok()); });
       }},
      {"final confirmation",
       [](QWidget* w, auto done) {
         StepFourApi(w).stepFourConfirmOtp(w, "s", "123456", [done](Result<FinishResponseModel> r) { done(r.ok()); });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    serve([&c](RawHttpServer::Connection& connection) {
      if (!connection.readRequest().empty()) c.afterRequest(connection);
    });
    for (const Post& post : posts) {
      SCOPED_TRACE(post.name);
      const int before = raw->count("POST ");
      Outcome<bool> ok;
      post.send(screen.get(), ok.callback());
      EXPECT_FALSE(ok.wait());
      pumpUntil([] { return false; }, 100);  // a second attempt would have arrived by now
      EXPECT_EQ(raw->count("POST "), before + 1);
    }
    raw->stop();
  }
}

TEST_F(HostileServerTest, AnUploadGoesOutOnceWhenTheConnectionDrops) {
  serve([](RawHttpServer::Connection& c) {
    if (!c.readRequest().empty()) c.reset();
  });
  const QByteArray jpeg = QByteArray("\xFF\xD8", 2) + QByteArray(200000, 'j') + QByteArray("\xFF\xD9", 2);
  const QString picture = writeFile("front.jpg", jpeg);
  Outcome<Result<HttpAnswer>> out;
  ApiHelper().upload(screen.get(), "user-api/lead-auth/private/api/pid/front", picture, "front", out.callback());
  EXPECT_FALSE(out.wait().ok());
  Outcome<Result<HttpAnswer>> video;
  ApiHelper().uploadVideo(picture, video.callback());
  EXPECT_EQ(video.wait()->body, ApiHelper::videoFailureBody());
  pumpUntil([] { return false; }, 100);
  EXPECT_EQ(raw->count("POST "), 2);
  // The whole file went out in the one request.
  EXPECT_NE(raw->received().front().find(jpeg.toStdString()), std::string::npos);
}

// An answer far larger than any the back end sends is not read to its end.
TEST_F(HostileServerTest, AnAnswerBeyondTheLimitFailsTheCall) {
  const std::size_t beyond = ApiNetwork::kMaxAnswerBytes + 1024 * 1024;
  struct Case {
    const char* name;
    std::string head;
  } cases[] = {
      {"declared length", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 500000000\r\n\r\n"},
      {"until the connection closes", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    serve([&c, beyond](RawHttpServer::Connection& connection) {
      if (connection.readRequest().empty()) return;
      if (connection.send(c.head + R"({"status":"FAIL","message":")")) connection.sendRepeated('x', beyond);
    });
    toasts.clear();
    const Result<HttpAnswer> r = post(kRegister, kBody);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().contains("larger than")) << r.error().toStdString();
    EXPECT_TRUE(toasts.empty());
    const Result<HttpAnswer> g = get(QStringLiteral("user-api/lead-auth/private/api/leadInfo"));
    ASSERT_FALSE(g.ok());
    const QString video = writeFile("v.mp4", QByteArray(100, 'v'));
    Outcome<Result<HttpAnswer>> upload;
    ApiHelper().uploadVideo(video, upload.callback());
    EXPECT_EQ(upload.wait()->body, ApiHelper::videoFailureBody());
    raw->stop();
  }
}

TEST_F(HostileServerTest, AVeryLongServerMessageIsCutBeforeItIsShown) {
  const std::string message(1024 * 1024, 'm');
  serve([&message](RawHttpServer::Connection& c) {
    answerEach(c, RawHttpServer::jsonAnswer(R"({"status":"FAIL","code":"X","message":")" + message + R"("})"));
  });
  ASSERT_TRUE(post(kRegister, kBody).ok());
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].message.size(), ShownText::kMaxLength);
  EXPECT_TRUE(toasts[0].message.startsWith(QStringLiteral("mmmm")));
  EXPECT_TRUE(toasts[0].message.endsWith(QChar(0x2026)));
}

// A gzip stream without end: each piece the compressed form of a megabyte of one letter. It
// stops (gives an empty piece) at kMaxPieces, eight times the answer limit decoded: a client
// whose bound on decoded bytes is lost fails at once instead of filling the memory.
class EndlessGzip {
 public:
  static constexpr int kMaxPieces = 64;
  EndlessGzip() { deflateInit2(&z_, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY); }
  ~EndlessGzip() { deflateEnd(&z_); }
  std::string next() {
    if (++pieces_ > kMaxPieces) return {};
    std::string input(1024 * 1024, 'x'), output(deflateBound(&z_, input.size()), '\0');
    z_.next_in = reinterpret_cast<Bytef*>(input.data());
    z_.avail_in = static_cast<uInt>(input.size());
    z_.next_out = reinterpret_cast<Bytef*>(output.data());
    z_.avail_out = static_cast<uInt>(output.size());
    deflate(&z_, Z_SYNC_FLUSH);
    output.resize(output.size() - z_.avail_out);
    return output;
  }

 private:
  z_stream z_{};
  int pieces_ = 0;
};

// Answers that never end, whatever the status, framing or compression, and headers that never
// end: each call fails at once at its bound (well before its time-out, which is long here), its
// connection is closed by the client, and the next call goes through.
TEST_F(HostileServerTest, AnswersWithoutEndEndAtTheirBoundAndCloseTheirConnection) {
  using Send = std::function<void(RawHttpServer::Connection&)>;
  const std::size_t endless = std::size_t(1) << 34;
  struct Case {
    const char* name;
    Send send;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"401 without end",
       [endless](auto& c) {
         if (c.send("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Bearer\r\nConnection: close\r\n\r\n{\"x\":\""))
           c.sendRepeated('x', endless);
       },
       "Answer larger than"},
      {"407 without end",
       [endless](auto& c) {
         if (c.send("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\nConnection: close\r\n\r\n"))
           c.sendRepeated('x', endless);
       },
       "Answer larger than"},
      {"a header line without end",
       [endless](auto& c) {
         if (c.send("HTTP/1.1 200 OK\r\nX-Filler: ")) c.sendRepeated('h', endless);
       },
       "Answer headers larger than"},
      {"interim answers without end",
       [](auto& c) {
         while (c.send("HTTP/1.1 100 Continue\r\n\r\n")) {
         }
       },
       "Answer headers larger than"},
      {"headers dripped without end",
       [](auto& c) {
         for (int i = 0; c.send(i == 0 ? "HTTP/1.1 200 OK\r\n" : "X-Drip: 1\r\n"); ++i)
           std::this_thread::sleep_for(std::chrono::milliseconds(50));
       },
       "headers did not end within"},
      {"compressed 1000:1 without end",
       [](auto& c) {
         EndlessGzip gzip;
         if (c.send("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nConnection: close\r\n\r\n"))
           for (std::string piece = gzip.next(); !piece.empty() && c.send(piece); piece = gzip.next()) {
           }
       },
       "Answer larger than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int> closedByClient{0};
    serve([&c, &closedByClient](RawHttpServer::Connection& connection) {
      const std::string request = connection.readRequest();
      if (request.rfind("POST /user-api/lead-auth/public/api/register", 0) == 0)
        return connection.send(RawHttpServer::jsonAnswer(kRegisterAnswer)), void();
      if (request.empty()) return;
      c.send(connection);
      if (!connection.stopping()) ++closedByClient;
    });
    setTimeoutsMs(60000);
    ApiTimeouts t = ApiTimeouts::current();
    t.answerHeadMs = 500;
    ApiTimeouts::setCurrent(t);
    QElapsedTimer clock;
    clock.start();
    const Result<HttpAnswer> r = get(QStringLiteral("user-api/lead-auth/private/api/leadInfo"));
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().contains(QLatin1String(c.error))) << r.error().toStdString();
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(pumpUntil([&] { return closedByClient.load() == 1; }, 5000)) << "the connection stayed open";
    const Result<HttpAnswer> next = post(kRegister, kBody);
    ASSERT_TRUE(next.ok()) << next.error().toStdString();
    EXPECT_EQ(next->statusCode, 200);
    raw->stop();
  }
}

// A time-out, or a stop, ends the connection at once, whatever the server goes on sending.
TEST_F(HostileServerTest, ATimeOutClosesItsConnectionAtOnce) {
  std::atomic<qint64> closedAtMs{-1};
  QElapsedTimer clock;
  serve([&](RawHttpServer::Connection& c) {
    if (c.readRequest().empty()) return;
    // Headers, then the body a byte every 50 ms: never idle, never done.
    if (!c.send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n")) return;
    while (c.send("x")) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!c.stopping()) closedAtMs = clock.elapsed();
  });
  setTimeoutsMs(400);
  clock.start();
  const Result<HttpAnswer> r = get(QStringLiteral("user-api/lead-auth/private/api/leadInfo"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->statusCode, 408);
  ASSERT_TRUE(pumpUntil([&] { return closedAtMs.load() >= 0; }, 5000)) << "the connection stayed open";
  EXPECT_LT(closedAtMs.load(), 1500);
}

}  // namespace
