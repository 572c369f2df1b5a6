/*
 * Runs picture and video uploads, to the onboarding back end and to Dravik, against one simulated
 * server and checks what the caller, the user and the log each get to see. UploadTest writes the
 * two media files and offers blocking wrappers around the callback calls; DravikTest adds the
 * Dravik address and credentials. A test typically stores a token or configuration, sets a fault
 * on the server, runs an upload through Outcome and then compares the result, the recorded
 * request, the toasts and the log lines. Configuration, platform, token and time limits are set
 * through shared objects, so they must be in place before the upload starts. The recurring
 * distinction is between a failed Result and an answer made up on the client, which is ok() and
 * carries status 408.
 */
#include "api_fixture.h"

#include <QPointer>
#include <QTimer>

#include "apis/api_dravik_helper.h"
#include "apis/api_network.h"
#include "apis/models/json_reader.h"
#include "apis/network_picture.h"

namespace {

// The explicit lengths fix the exact bytes: 4 + 3000 + 2 gives a 3006-byte file, which the upload
// tests compare whole with the content of the received part.
const QByteArray kJpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(3000, 'j') + QByteArray("\xFF\xD9", 2);
// The length 12 is needed because the literal starts with NUL bytes, where a plain C string would
// end. The literal is split after \x18 because "f" is a hex digit and would otherwise be read as
// part of the escape.
const QByteArray kVideo = QByteArray("\x00\x00\x00\x18""ftypmp42", 12) + QByteArray(5000, 'v');
// Compared as an ordered list, so a header that moves fails the test just like one that is
// missing. With a token "deviceType" stands before "lang"; without one it comes after "channel"
// and "Authorization" is absent.
const std::vector<std::string> kJsonOrderWithToken = {"Content-Type", "clientId", "partnerCode", "campaignCode", "deviceType",
                                                      "lang",         "channel",  "Authorization", "version"};
// Written without a leading slash, since the log checks append it directly to getUrl(). Checks on
// the recorded target have to put the "/" in front.
const char* kFront = "user-api/lead-auth/private/api/pid/front";
const char* kLiveness = "user-api/lead-auth/private/api/pid/liveness";

// Base fixture for both back ends. It stores no token by itself, so a test that needs the private
// paths to answer 200 must call storeToken() first.
class UploadTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    picture = writeFile("IMG_0001.jpg", kJpeg);
    video = writeFile("REC_0001.mp4", kVideo);
  }

  // Registers and confirms a customer so the private upload paths accept the call.
  void storeToken() {
    Outcome<Result<HttpAnswer>> reg;
    ApiHelper().post(nullptr, "user-api/lead-auth/public/api/register",
                     QStringLiteral(R"({"phone":"0912345678","pid":"001092012341"})"), reg.callback());
    // The confirm call has to send back the session that the registration answer carries under
    // data.sessionToConfirmed, so the first call must finish before the second is built.
    const std::string session = Json::parse(reg.wait()->body.toStdString())["data"]["sessionToConfirmed"];
    Outcome<Result<HttpAnswer>> confirm;
    ApiHelper().post(nullptr, "/user-api/lead-auth/public/api/confirmOTP",
                     s(R"({"phone":"0912345678","sessionToConfirmed":")" + session + R"(","otp":"123456"})"),
                     confirm.callback());
    const std::string jwt = Json::parse(confirm.wait()->body.toStdString())["data"]["jwt"];
    AppData::instance().setValue("JWT", s(jwt));
    // Drops the traces of the two set-up calls, so that a later check such as "exactly one log
    // entry" or "seven requests" counts only what the test itself did. Faults are not cleared
    // here: one set before this call also acts on registration and confirmation.
    backend->clearRequests();
    log.clear();
    toasts.clear();
  }

  // The simulated back end plays the Dravik back end too, with its test credentials.
  void useSimulatedDravik() {
    // faceIdType and liveness_type stay unset here, so card paths built under this configuration
    // end in an empty faceIdType and carry no sourceType.
    AppConfig::Values v;
    v.dravikUrl = s(backend->baseUrl());
    v.dravikTokenKey = "sim-token-key";
    v.dravikXCsrfToken = "sim-csrf-token";
    AppConfig::instance().setConfig(v);
  }

  // Turns the callback interface into a plain call: the callback fills the local Outcome, and
  // wait() has to return before that Outcome goes out of scope. The file is taken from the picture
  // member at the time of the call, so a test changes the file by reassigning the member.
  Result<HttpAnswer> upload(const char* path = kFront, const QString& name = "front") {
    Outcome<Result<HttpAnswer>> out;
    ApiHelper().upload(screen.get(), path, picture, name, out.callback());
    return out.wait();
  }
  Result<HttpAnswer> uploadVideo() {
    Outcome<Result<HttpAnswer>> out;
    ApiHelper().uploadVideo(video, out.callback());
    return out.wait();
  }

  // Paths of the files written in SetUp. Tests point them at a name that was never written to
  // provoke a read failure.
  QString picture, video;
};

TEST_F(UploadTest, PictureUploadOnTheWire) {
  storeToken();
  const Result<HttpAnswer> r = upload();
  ASSERT_TRUE(r.ok()) << r.error().toStdString();
  EXPECT_EQ(r->statusCode, 200);
  EXPECT_TRUE(r->body.contains("\"pid\":\"001092012341\""));
  const sim::RecordedRequest req = last();
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.target, "/user-api/lead-auth/private/api/pid/front");
  EXPECT_EQ(moduleHeaderNames(req), kJsonOrderWithToken);
  // rfind with position 0 is a prefix test; only the prefix is fixed here, and the boundary after
  // it is left open.
  EXPECT_EQ(req.header("Content-Type")->rfind("multipart/form-data; boundary=", 0), 0u);
  ASSERT_EQ(req.parts.size(), 1u);
  EXPECT_EQ(req.parts[0].name, "file");
  // The name on the wire is built from the "front" argument, not from the file on disk, which is
  // called IMG_0001.jpg.
  EXPECT_EQ(req.parts[0].filename, "front.jpeg");
  EXPECT_EQ(req.parts[0].contentType, "file/jpeg");
  EXPECT_EQ(req.parts[0].content, kJpeg.toStdString());
  EXPECT_TRUE(toasts.empty());
  // A picture upload to this back end leaves one log line, the answer, while a video upload leaves
  // two, the request and the answer.
  ASSERT_EQ(log.entries().size(), 1);
  EXPECT_TRUE(log.entries()[0].startsWith("API_RESPONSE: {"));
}

TEST_F(UploadTest, PictureUploadWithOtherStatusToastsAndDelivers) {
  // No token: the private path answers 401.
  const Result<HttpAnswer> r = upload();
  // ok() means that an HTTP answer arrived, whatever its status. A 401 is therefore delivered as a
  // value and the toast comes on top of it.
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->statusCode, 401);
  EXPECT_EQ(toasts, (std::vector<ToastSeen>{{kRetryLater, true}}));
  // The headers without a token keep "deviceType" after "channel".
  EXPECT_EQ(moduleHeaderNames(last()), (std::vector<std::string>{"Content-Type", "clientId", "partnerCode", "campaignCode",
                                                                  "lang", "channel", "deviceType", "version"}));
}

TEST_F(UploadTest, PictureUploadFailEnvelopeWith200ShowsNothing) {
  storeToken();
  // The toast depends on the HTTP status alone: a failure reported inside the body of a 200 answer
  // is left for the caller to handle.
  backend->setFault(kFront, sim::Fault::StatusFail);
  const Result<HttpAnswer> r = upload();
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->statusCode, 200);
  EXPECT_TRUE(toasts.empty());
}

TEST_F(UploadTest, PictureUploadTimeOutsGiveTheSharedTimeoutAnswer) {
  storeToken();
  setTimeoutsMs(150);
  for (sim::Fault fault : {sim::Fault::StallMidBody, sim::Fault::StallBeforeHeaders}) {
    SCOPED_TRACE(static_cast<int>(fault));
    // The toast list is compared as a whole, so without this reset the second pass would find two
    // toasts where one is expected.
    toasts.clear();
    log.clear();
    backend->clearFaults();
    backend->setFault(kFront, fault);
    const Result<HttpAnswer> r = upload();
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->statusCode, 408);
    EXPECT_EQ(r->body, ApiHelper::timeoutBody());
    EXPECT_EQ(toasts, (std::vector<ToastSeen>{{kRetryLater, true}}));
    EXPECT_TRUE(log.contains("TIMED OUT REQUEST: " + ApiHelper().getUrl() + kFront));
  }
}

// Stopped while it waits for its answer, an upload ends at once as a failure, without a toast;
// a second stop does nothing.
TEST_F(UploadTest, AStoppedPictureUploadEndsAtOnceAsAFailure) {
  storeToken();
  for (sim::Fault fault : {sim::Fault::StallBeforeHeaders, sim::Fault::StallMidBody}) {
    SCOPED_TRACE(static_cast<int>(fault));
    // The wait below ends as soon as one request is recorded. If the first pass left its request
    // behind, the second would stop its upload before the server had seen it.
    backend->clearRequests();
    backend->setFault(kFront, fault);
    int calls = 0;
    std::optional<Result<HttpAnswer>> result;
    const ApiHelper::Stop stop = ApiHelper().upload(screen.get(), kFront, picture, "front", [&](Result<HttpAnswer> r) {
      ++calls;
      result = std::move(r);
    });
    ASSERT_TRUE(stop);
    ASSERT_TRUE(pumpUntil([&] { return !backend->requests().empty(); }));
    stop();
    // No events are processed between stop() and this check, so the callback must have run inside
    // stop() itself.
    ASSERT_EQ(calls, 1);
    EXPECT_FALSE(result->ok());
    stop();
    // Lets pending events run, so that a late second delivery would show up in the count below.
    settle();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(toasts.empty());
  }
}

// Each upload limits its own phase: a slow phase that another limit governs is no time-out.
TEST_F(UploadTest, EachUploadLimitsOnlyItsOwnPhase) {
  storeToken();
  useSimulatedDravik();
  // The short limit leaves room for the phase it doesn't govern on a loaded or sanitized run.
  backend->setStallMs(1000);
  // The stall of 1000 ms lies between the two limits: it breaks a 300 ms limit and fits within a
  // 5000 ms one. The status therefore tells which limit was running during the stall.
  const int shortMs = 300, longMs = 5000;
  enum class Kind { Picture, Video, Dravik };
  struct Case {
    const char* name;
    Kind kind;
    sim::Fault fault;
    bool headersLimitShort;  // the other limit of the upload is short otherwise
    int status;
  };
  const std::vector<Case> cases = {
      {"pictureSlowHeadersBodyLimitShort", Kind::Picture, sim::Fault::StallBeforeHeaders, false, 200},
      {"pictureSlowBodyBodyLimitShort", Kind::Picture, sim::Fault::StallMidBody, false, 408},
      {"videoSlowBodyHeadersLimitShort", Kind::Video, sim::Fault::StallMidBody, true, 200},
      {"videoSlowHeadersHeadersLimitShort", Kind::Video, sim::Fault::StallBeforeHeaders, true, 408},
      {"dravikSlowBodyHeadersLimitShort", Kind::Dravik, sim::Fault::StallMidBody, true, 200},
      {"dravikSlowHeadersHeadersLimitShort", Kind::Dravik, sim::Fault::StallBeforeHeaders, true, 408},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApiTimeouts t;
    // If an upload obeyed this limit too, its 300 ms would run out during the 1000 ms stall and
    // the rows that expect 200 would get 408.
    t.requestMs = shortMs;  // JSON limit is no upload's limit
    // Exactly one phase is short in each row. For pictureSlowHeadersBodyLimitShort the headers may
    // take 5000 ms and the body 300 ms; the stall comes before the headers, so the upload still
    // ends with 200. Move the stall into the body, as in the next row, and the 300 ms limit ends
    // it with 408.
    t.pictureHeadersMs = t.videoHeadersMs = t.dravikHeadersMs = c.headersLimitShort ? shortMs : longMs;
    t.pictureBodyMs = t.videoBodyMs = t.dravikBodyMs = c.headersLimitShort ? longMs : shortMs;
    ApiTimeouts::setCurrent(t);
    backend->clearFaults();
    backend->setFault("*", c.fault, 1);
    Outcome<Result<HttpAnswer>> out;
    if (c.kind == Kind::Picture) ApiHelper().upload(screen.get(), kFront, picture, "front", out.callback());
    if (c.kind == Kind::Video) ApiHelper().uploadVideo(video, out.callback());
    if (c.kind == Kind::Dravik)
      ApiDravikHelper().upload(screen.get(), ApiDravikHelper::cardFrontPath(), picture, "front", out.callback());
    const Result<HttpAnswer>& r = out.wait();
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    EXPECT_EQ(r->statusCode, c.status);
  }
}

// The limits every call starts with when nobody shortened them, read from the transfer itself
// instead of waiting for them to run out.
TEST_F(UploadTest, EveryCallStartsWithItsDefaultLimits) {
  storeToken();
  useSimulatedDravik();
  // A default-constructed ApiTimeouts replaces whatever limits were set before, so the numbers
  // read below are the built-in ones.
  ApiTimeouts::setCurrent(ApiTimeouts());
  using Start = std::function<void(ApiHelper::Done)>;
  struct Case {
    const char* name;
    Start start;
    int wholeMs, headersMs, bodyMs;  // 0: no such limit
  };
  const QString json = QStringLiteral("user-api/static/province/find-all?hasBranch=false");
  // JSON calls have a single limit of 60 s for the whole exchange. Uploads have 0 there and
  // separate limits for headers and body, for example 300 s and 60 s for an onboarding picture and
  // 240 s for each phase with Dravik.
  const std::vector<Case> cases = {
      {"post", [&](auto done) { ApiHelper().post(screen.get(), json, QStringLiteral("{}"), done); }, 60'000, 0, 0},
      {"postWithoutBody", [&](auto done) { ApiHelper().post(screen.get(), json, std::nullopt, done); }, 60'000, 0, 0},
      {"get", [&](auto done) { ApiHelper().get(screen.get(), json, done); }, 60'000, 0, 0},
      {"getNoLog", [&](auto done) { ApiHelper().getNoLog(screen.get(), json, done); }, 60'000, 0, 0},
      {"getWithAppendHeaders", [&](auto done) { ApiHelper().getWithAppendHeaders(screen.get(), {{"a", "b"}}, done); },
       60'000, 0, 0},
      // Sending a picture has no set limit of its own; its headers get a bound of their own.
      {"picture", [&](auto done) { ApiHelper().upload(screen.get(), kFront, picture, "front", done); }, 0, 300'000,
       60'000},
      {"video", [&](auto done) { ApiHelper().uploadVideo(video, done); }, 0, 120'000, 120'000},
      {"dravikPicture",
       [&](auto done) { ApiDravikHelper().upload(screen.get(), ApiDravikHelper::cardFrontPath(), picture, "front", done); },
       0, 240'000, 240'000},
      {"dravikVideo", [&](auto done) { ApiDravikHelper().uploadVideo(ApiDravikHelper::faceVideoPath(), video, done); }, 0,
       240'000, 240'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The headers and half the body at once, then a pause in which the body limit runs.
    backend->setFault("*", sim::Fault::StallMidBody, 1);
    Outcome<Result<HttpAnswer>> out;
    c.start(out.callback());
    // Read before any event is processed, so the transfer cannot have ended yet. There must be
    // exactly one, otherwise running[0] could belong to another call; that is why each pass ends
    // by stopping and settling everything.
    std::vector<ApiNetwork::InFlight> running = ApiNetwork::inFlight();
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running[0].limits.wholeMs, c.wholeMs);
    EXPECT_EQ(running[0].limits.headersMs, c.headersMs);
    EXPECT_EQ(running[0].limits.bodyMs, c.bodyMs);
    ASSERT_TRUE(pumpUntil([&] {
      running = ApiNetwork::inFlight();
      // The empty check comes first because running[0] does not exist once the transfer has ended.
      // It also ends the wait in that case, and the assertion below then reports it.
      return running.empty() || running[0].headersSeen;
    }));
    ASSERT_FALSE(running.empty()) << "ended before its body was complete";
    // Ends the stalled transfer at once instead of letting a limit of a minute or more run out.
    // wait() then collects the callback, which writes into the local Outcome and must not arrive
    // after this pass.
    ApiNetwork::stopAll();
    out.wait();
    settle();
  }
}

TEST_F(UploadTest, PictureUploadFailuresAreErrors) {
  storeToken();
  // A dropped connection reaches the caller of a picture upload as a failed Result. The same fault
  // on a video upload becomes an answer with status 408.
  backend->setFault(kFront, sim::Fault::DropConnection);
  EXPECT_FALSE(upload().ok());
  picture = tmp.filePath("missing.jpg");
  EXPECT_FALSE(upload().ok());
  EXPECT_TRUE(toasts.empty());
}

TEST_F(UploadTest, VideoUploadPartsByPlatform) {
  storeToken();
  struct Case {
    TargetPlatform platform;
    const char* fileName;
    const char* contentType;
  };
  // The platform alone decides the file name and content type; the file sent is REC_0001.mp4 both
  // times, with identical bytes. The names are compared letter for letter, including
  // "livenss.mov".
  for (const Case& c : {Case{TargetPlatform::iOS, "livenss.mov", "file/video/quicktime"},
                        Case{TargetPlatform::Android, "liveness.mp4", "file/video/mp4"}}) {
    PlatformQuery::setCurrent(c.platform);
    log.clear();
    const Result<HttpAnswer> r = uploadVideo();
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->statusCode, 200);
    const sim::RecordedRequest req = last();
    EXPECT_EQ(req.target, std::string("/") + kLiveness);
    ASSERT_EQ(req.parts.size(), 1u);
    EXPECT_EQ(req.parts[0].name, "file");
    EXPECT_EQ(req.parts[0].filename, c.fileName);
    EXPECT_EQ(req.parts[0].contentType, c.contentType);
    EXPECT_EQ(req.parts[0].content, kVideo.toStdString());
    ASSERT_EQ(log.entries().size(), 2);
    EXPECT_EQ(log.entries()[0], "===> API_REQUEST: " + ApiHelper().getUrl() + kLiveness);
    EXPECT_TRUE(log.entries()[1].startsWith("===> API_RESPONSE: {"));
  }
  EXPECT_TRUE(toasts.empty());
}

TEST_F(UploadTest, VideoUploadTurnsEveryTransferFailureIntoAnAnswer) {
  storeToken();
  setTimeoutsMs(150);
  struct Case {
    sim::Fault fault;
    QByteArray body;
    bool errorLine;
  };
  // Spelled out in full because the body is compared byte for byte, so a change in key order or
  // spacing counts as a change.
  const QByteArray timeout = R"({"status":"TIMED_OUT","code":"408","message":"Time out","path":"","requestId":"","data":{"issueDate":"FAIL","issueLoc":""}})";
  for (const Case& c : {Case{sim::Fault::StallBeforeHeaders, timeout, false}, Case{sim::Fault::StallMidBody, timeout, false},
                        Case{sim::Fault::DropConnection, ApiHelper::videoFailureBody(), true}}) {
    log.clear();
    backend->clearFaults();
    backend->setFault(kLiveness, c.fault);
    const Result<HttpAnswer> r = uploadVideo();
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->statusCode, 408);
    // A made-up answer carries no headers at all, even after StallMidBody, where the server's
    // headers had already arrived before the time-out.
    EXPECT_TRUE(r->headers.isEmpty());
    EXPECT_EQ(r->body, c.body);
    // Time-outs write no error line; only the dropped connection does.
    EXPECT_EQ(log.anyStartsWith("===> API_ERROR: "), c.errorLine);
  }
  // The loop above compares this body only with itself, so its actual text is pinned down here.
  // toUtf8() matters because the message has non-ASCII letters.
  EXPECT_EQ(ApiHelper::videoFailureBody(),
            QStringLiteral(R"({"status":"SOMETHING_WENT_WRONG","code":"408","message":"Đã có lỗi xảy ra, vui lòng thử lại","path":"","requestId":"","data":{"issueDate":"FAIL","issueLoc":""}})")
                .toUtf8());
  // No server at all.
  backend->stop();
  const Result<HttpAnswer> r = uploadVideo();
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->body, ApiHelper::videoFailureBody());
  // An unreadable file is an error, not an answer.
  video = tmp.filePath("missing.mp4");
  EXPECT_FALSE(uploadVideo().ok());
  EXPECT_TRUE(toasts.empty());
}

// The members are public because the table in UploadsOnTheWire calls them through a DravikTest
// reference. A derived test class may not reach protected members that way.
class DravikTest : public UploadTest {
 public:
  void SetUp() override {
    UploadTest::SetUp();
    configure(s(backend->baseUrl()), "sim-token-key", "sim-csrf-token");
  }
  // Takes optionals so that a test can tell an unset value from an empty one. With the defaults,
  // faceIdType is "CCCD" and the liveness type is unset, which gives card paths without a
  // sourceType.
  void configure(const std::optional<QString>& url, const std::optional<QString>& key, const std::optional<QString>& csrf,
                 const std::optional<QString>& faceIdType = QString("CCCD"), const std::optional<QString>& liveness = {}) {
    AppConfig::Values v;
    v.dravikUrl = url;
    v.dravikTokenKey = key;
    v.dravikXCsrfToken = csrf;
    v.faceIdType = faceIdType;
    v.liveness_type = liveness;
    AppConfig::instance().setConfig(v);
  }
  Result<HttpAnswer> dravikPicture(const QString& path, const QString& name) {
    Outcome<Result<HttpAnswer>> out;
    ApiDravikHelper().upload(screen.get(), path, picture, name, out.callback());
    return out.wait();
  }
  // Passes neither path nor part name, as the helper supplies both. Its query has
  // sourceType=CardService even while the liveness type is unset, unlike the card paths.
  Result<HttpAnswer> livenessCard() {
    Outcome<Result<HttpAnswer>> out;
    ApiDravikHelper().uploadImageLivenessCard(screen.get(), picture, out.callback());
    return out.wait();
  }
  Result<HttpAnswer> dravikVideo() {
    Outcome<Result<HttpAnswer>> out;
    ApiDravikHelper().uploadVideo(ApiDravikHelper::faceVideoPath(), video, out.callback());
    return out.wait();
  }
};

TEST_F(DravikTest, PathsKeepTheFaceIdTypeInOneValue) {
  configure({}, {}, {}, QString("CCCD"), QString("OPEN_CARD"));
  EXPECT_EQ(ApiDravikHelper::cardFrontPath(), "rest/v1/services/parse?parseType=LegalIdFront&faceIdType=CCCD&sourceType=CardService");
  EXPECT_EQ(ApiDravikHelper::cardBackPath(), "rest/v1/services/parse?parseType=LegalIdBack&faceIdType=CCCD&sourceType=CardService");
  // "&", "=" and "#" would split the query or start a fragment if sent raw. Percent-encoded,
  // "A&b=1#x" becomes "A%26b%3D1%23x" and stays one value.
  configure({}, {}, {}, QString("A&b=1#x"), QString("UPDATE_REGISTER_FACE_ID"));
  EXPECT_EQ(ApiDravikHelper::cardFrontPath(), "rest/v1/services/parse?parseType=LegalIdFront&faceIdType=A%26b%3D1%23x");
  EXPECT_EQ(ApiDravikHelper::faceVideoPath(), "rest/v1/services/parse?parseType=RegisterFaceId&faceIdType=A%26b%3D1%23x");
  // An unset type keeps the parameter with an empty value instead of dropping it.
  configure({}, {}, {}, std::nullopt);
  EXPECT_EQ(ApiDravikHelper::faceVideoPath(), "rest/v1/services/parse?parseType=RegisterFaceId&faceIdType=");

  // Only the liveness type "OPEN_CARD" itself, letter for letter, marks the card service.
  const struct {
    std::optional<QString> liveness;
    std::optional<QString> faceIdType;
    const char* query;  // after "parseType=LegalIdFront" or "parseType=LegalIdBack"
  } sources[] = {
      {QString("OPEN_CARD"), std::nullopt, "&faceIdType=&sourceType=CardService"},
      {QString("open_card"), QString("CCCD"), "&faceIdType=CCCD"},
      {QString("Open_Card"), QString("CCCD"), "&faceIdType=CCCD"},
      {QString("OPEN_CARD "), QString("CCCD"), "&faceIdType=CCCD"},
      {QString(""), QString("CCCD"), "&faceIdType=CCCD"},
      {std::nullopt, QString("CCCD"), "&faceIdType=CCCD"},
  };
  for (const auto& c : sources) {
    SCOPED_TRACE(c.liveness.value_or("<unset>").toStdString());
    configure({}, {}, {}, c.faceIdType, c.liveness);
    EXPECT_EQ(ApiDravikHelper::cardFrontPath(), QStringLiteral("rest/v1/services/parse?parseType=LegalIdFront") + c.query);
    EXPECT_EQ(ApiDravikHelper::cardBackPath(), QStringLiteral("rest/v1/services/parse?parseType=LegalIdBack") + c.query);
  }
}

TEST_F(DravikTest, UploadsOnTheWire) {
  // Stored so that its absence can be shown: the exact header list below has no "Authorization",
  // so the onboarding token does not travel to Dravik.
  AppData::instance().setValue("JWT", QString("onboarding-token"));
  // Applies to the rows in order until the videoAndroid row switches the platform inside its own
  // lambda. A row added after that one would run as Android unless it sets the platform itself.
  PlatformQuery::setCurrent(TargetPlatform::iOS);
  struct Case {
    const char* name;
    std::function<Result<HttpAnswer>(DravikTest&)> run;
    std::string target, field, fileName, contentType;
    QStringList logs;  // prefixes in order
  };
  const std::vector<Case> cases = {
      {"front", [](DravikTest& t) { return t.dravikPicture(ApiDravikHelper::cardFrontPath(), "front"); },
       "/rest/v1/services/parse?parseType=LegalIdFront&faceIdType=CCCD", "image", "front.jpeg", "image/jpeg",
       {"url: ", "===API_REQUEST upload image: ", "===API_RESPONSE: {"}},
      {"livenessCard", [](DravikTest& t) { return t.livenessCard(); },
       "/rest/v1/services/liveness?action=verify&sourceType=CardService", "filename", "liveness_card.jpeg", "image/jpeg",
       {"url: ", "===API_REQUEST upload image: ", "===API_RESPONSE: {"}},
      {"videoIos", [](DravikTest& t) { return t.dravikVideo(); },
       "/rest/v1/services/parse?parseType=RegisterFaceId&faceIdType=CCCD", "video", "livenss.mov", "file/mov",
       {"===> API_REQUEST: ", "===> API_RESPONSE: {"}},
      {"videoAndroid", [](DravikTest& t) { PlatformQuery::setCurrent(TargetPlatform::Android); return t.dravikVideo(); },
       "/rest/v1/services/parse?parseType=RegisterFaceId&faceIdType=CCCD", "video", "liveness.mp4", "file/mp4",
       {"===> API_REQUEST: ", "===> API_RESPONSE: {"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    const Result<HttpAnswer> r = c.run(*this);
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    EXPECT_EQ(r->statusCode, 200);
    EXPECT_TRUE(r->body.contains("\"statusCode\":0")) << r->body.toStdString();
    const sim::RecordedRequest req = last();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.target, c.target);
    EXPECT_EQ(moduleHeaderNames(req), (std::vector<std::string>{"Content-Type", "TokenKey", "x-csrf-token", "ChannelType"}));
    EXPECT_EQ(req.header("Content-Type")->rfind("multipart/form-data; boundary=", 0), 0u);
    EXPECT_EQ(req.header("ChannelType"), "Web");
    ASSERT_EQ(req.parts.size(), 1u);
    EXPECT_EQ(req.parts[0].name, c.field);
    EXPECT_EQ(req.parts[0].filename, c.fileName);
    EXPECT_EQ(req.parts[0].contentType, c.contentType);
    // Checked with ASSERT because the loop below indexes the entries by the expected count.
    ASSERT_EQ(log.entries().size(), c.logs.size());
    for (int i = 0; i < c.logs.size(); ++i) EXPECT_TRUE(log.entries()[i].startsWith(c.logs[i])) << log.entries()[i].toStdString();
    // Both credentials went out as headers of this request, yet neither may appear anywhere in the
    // log.
    EXPECT_FALSE(log.all().contains("sim-token-key"));
    EXPECT_FALSE(log.all().contains("sim-csrf-token"));
  }
  EXPECT_TRUE(toasts.empty());
}

TEST_F(DravikTest, AnswersAreDeliveredUnchanged) {
  backend->setFault("*", sim::Fault::Http500Html);
  const Result<HttpAnswer> r = dravikPicture(ApiDravikHelper::cardFrontPath(), "front");
  ASSERT_TRUE(r.ok());
  // Unlike the onboarding picture upload, which shows a toast for a 401, Dravik answers with an
  // error status pass through without one.
  EXPECT_EQ(r->statusCode, 500);
  EXPECT_TRUE(r->body.startsWith("<html>"));
  // Without this the 500 fault would still answer, and the 401 for empty tokens could not be seen.
  backend->clearFaults();
  // Unset tokens go out as "" (the sim refuses them with its own 401).
  configure(s(backend->baseUrl()), std::nullopt, std::nullopt);
  const Result<HttpAnswer> refused = dravikPicture(ApiDravikHelper::cardFrontPath(), "front");
  ASSERT_TRUE(refused.ok());
  EXPECT_EQ(refused->statusCode, 401);
  // A missing header would not compare equal to "", so this asserts that the header is sent and
  // empty.
  EXPECT_EQ(last().header("TokenKey"), "");
  EXPECT_EQ(last().header("x-csrf-token"), "");
  EXPECT_TRUE(toasts.empty());
}

TEST_F(DravikTest, TimeOutsAndFailuresBecomeSyntheticAnswers) {
  setTimeoutsMs(150);
  // Both made-up answers have HTTP status 408; a caller can tell them apart only by the body,
  // where -1 stands for a time-out and -2 for another transfer failure.
  const QByteArray timeout = R"({"statusCode": -1, "statusMessage": "Timed out"})";
  const QByteArray failure = R"({"statusCode": -2, "statusMessage": "Something went wrong"})";
  struct Case {
    const char* name;
    sim::Fault fault;
    bool video;
    QByteArray body;
    // Only pictures show a toast on a time-out. Videos stay silent, and a dropped connection shows
    // none for either kind.
    std::vector<ToastSeen> toasts;
    bool errorLine;
  };
  const std::vector<Case> cases = {
      {"pictureStall", sim::Fault::StallBeforeHeaders, false, timeout, {{"Timed out", true}}, false},
      {"pictureMidBody", sim::Fault::StallMidBody, false, timeout, {{"Timed out", true}}, false},
      {"pictureDrop", sim::Fault::DropConnection, false, failure, {}, true},
      {"videoStall", sim::Fault::StallBeforeHeaders, true, timeout, {}, false},
      {"videoMidBody", sim::Fault::StallMidBody, true, timeout, {}, false},
      {"videoDrop", sim::Fault::DropConnection, true, failure, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    toasts.clear();
    log.clear();
    backend->clearFaults();
    // The wildcard is needed because the picture and video rows go to different paths.
    backend->setFault("*", c.fault);
    const Result<HttpAnswer> r = c.video ? dravikVideo() : livenessCard();
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->statusCode, 408);
    EXPECT_EQ(r->body, c.body);
    EXPECT_EQ(toasts, c.toasts);
    EXPECT_EQ(log.anyStartsWith("===> API_ERROR: "), c.errorLine);
  }
}

TEST_F(DravikTest, AddressRules) {
  // No address: the call fails.
  configure(std::nullopt, QString("k"), QString("c"));
  EXPECT_FALSE(livenessCard().ok());
  // Plain http to another host: the credentials are not sent; synthetic failure answer.
  configure(QString("http://dravik.example/"), QString("k"), QString("c"));
  const Result<HttpAnswer> r = livenessCard();
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->body, ApiDravikHelper::failureBody());
  EXPECT_TRUE(log.anyStartsWith("===> API_ERROR: "));
  // Unreadable file: the call fails.
  configure(s(backend->baseUrl()), QString("k"), QString("c"));
  picture = tmp.filePath("missing.jpg");
  EXPECT_FALSE(livenessCard().ok());
  EXPECT_TRUE(toasts.empty());
}

// An answer that sets a cookie: nothing of it comes back on any later request, onboarding,
// Dravik or picture; every request carries the module's own headers only.
TEST_F(DravikTest, CookiesSetByAnswersAreNeverSentBack) {
  // Set before storeToken(), which leaves faults in place, so the cookie is already offered during
  // registration and confirmation.
  backend->setFault("*", sim::Fault::SetsCookie);
  storeToken();
  const Result<HttpAnswer> front = upload();
  ASSERT_TRUE(front.ok());
  // Proves that the cookie really reached the client. Otherwise the checks for a missing "Cookie"
  // header would pass without showing anything.
  EXPECT_TRUE(std::any_of(front->headers.begin(), front->headers.end(), [](const auto& h) {
    return h.first.compare("Set-Cookie", Qt::CaseInsensitive) == 0 && h.second.startsWith(sim::kSimCookie);
  }));
  EXPECT_TRUE(uploadVideo().ok());
  EXPECT_TRUE(get("user-api/lead-auth/private/api/leadInfo").ok());
  EXPECT_TRUE(dravikPicture(ApiDravikHelper::cardFrontPath(), "front").ok());
  EXPECT_TRUE(livenessCard().ok());
  EXPECT_TRUE(dravikVideo().ok());
  bool pictured = false;
  QObject receiver;
  NetworkPicture::fetch(s(backend->baseUrl()) + "user-api/lead-auth/public/api/card/images?fileName=cookie.png",
                        NetworkPicture::Redirects::Refused, &receiver, [&](const QPixmap&) { pictured = true; });
  // The callback writes to a local variable, so the test has to wait for it here; the wait also
  // makes sure that the picture request is recorded before the count.
  EXPECT_TRUE(pumpUntil([&] { return pictured; }));

  const std::vector<sim::RecordedRequest> requests = backend->requests();
  // Two onboarding uploads, one get, three Dravik uploads and one picture fetch make 7. The two
  // calls inside storeToken() were cleared from the record. The exact count keeps the loop below
  // from passing on an empty or partial list.
  EXPECT_EQ(requests.size(), 7u);
  for (const sim::RecordedRequest& r : requests)
    EXPECT_FALSE(r.header("Cookie")) << r.target << ": " << *r.header("Cookie");
}

}  // namespace
