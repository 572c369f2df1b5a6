/*
 * Drives ApiHelper against a simulated back end and checks what goes out and what comes back. A
 * test first sets the shared settings, configuration, stored token or platform, then sends through
 * the fixture's get and post or through ApiHelper with an Outcome callback. Afterwards it compares
 * the request the back end recorded, the toasts collected and the log lines. The shared state is
 * read when a call is made, so it has to be set before the call, and the call has to finish before
 * last() is read. Parameterised suites cover the toast rules and the timeouts.
 */
#include "api_fixture.h"

#include "apis/models/response/base_response_model.h"
#include "platform/navigator.h"

namespace {

// The query is part of the path text handed to ApiHelper, whereas faults are registered for the
// path without it, as the timeout test does.
const QString kPublicPing = QStringLiteral("user-api/static/province/find-all?hasBranch=false");
const QString kRegister = QStringLiteral("user-api/lead-auth/public/api/register");

using ApiHelperTest = ApiTest;

using Names = std::vector<std::string>;

TEST_F(ApiHelperTest, BaseUrlFollowsTheEnvironmentExactly) {
  // The three addresses differ from one another, so a wrong choice of environment can't pass by
  // accident.
  ModuleSettings settings = ModuleSettings::defaults();
  settings.devBaseUrl = "https://dev.example/";
  settings.pilotBaseUrl = "https://pilot.example/";
  settings.prodBaseUrl = "https://prod.example/";
  ModuleSettings::setCurrent(settings);
  const std::vector<std::pair<std::optional<QString>, QString>> table = {
      {std::nullopt, "https://prod.example/"}, {QString(""), "https://prod.example/"},
      {QString("prod"), "https://prod.example/"}, {QString("dev"), "https://dev.example/"},
      {QString("pilot"), "https://pilot.example/"}, {QString("Pilot"), "https://prod.example/"},
      {QString("DEV"), "https://prod.example/"}};
  for (const auto& [env, url] : table) {
    // A fresh Values in each round leaves env as the one field that varies.
    AppConfig::Values v;
    v.env = env;
    AppConfig::instance().setConfig(v);
    EXPECT_EQ(ApiHelper().getUrl(), url) << env.value_or("<unset>").toStdString();
  }
}

// The stored token changes more than the Authorization header. Without one, lang and channel come
// before deviceType; with one, deviceType moves ahead of them and Authorization stands just before
// version. Both orders are compared name by name, so adding or moving a header means changing
// these lists.
TEST_F(ApiHelperTest, HeaderSetOrderDependsOnTheStoredToken) {
  AppConfig::Values v;
  v.partnerCode = "P01";
  v.campaignId = "C9";
  v.deviceType = "TABLET";
  AppConfig::instance().setConfig(v);

  get(kPublicPing);
  sim::RecordedRequest r = last();
  EXPECT_EQ(moduleHeaderNames(r),
            (Names{"Content-Type", "clientId", "partnerCode", "campaignCode", "lang", "channel", "deviceType", "version"}));
  EXPECT_EQ(r.header("Content-Type"), "application/json");
  EXPECT_EQ(r.header("clientId"), "MOBILE_KAL/android");
  EXPECT_EQ(r.header("partnerCode"), "P01");
  EXPECT_EQ(r.header("campaignCode"), "C9");
  EXPECT_EQ(r.header("deviceType"), "TABLET");
  EXPECT_EQ(r.header("lang"), "vi");
  EXPECT_EQ(r.header("channel"), "SDK");
  EXPECT_EQ(r.header("version"), "1.0.0");
  // The lookup tells a missing header from an empty one: this asks that the header is absent, not
  // that its value is "".
  EXPECT_FALSE(r.header("Authorization"));

  // The second request differs from the first in two ways only: a token is stored, and the
  // platform is iOS, which changes the suffix of clientId.
  AppData::instance().setValue("JWT", QString("tok-123"));
  PlatformQuery::setCurrent(TargetPlatform::iOS);
  get(kPublicPing);
  // r is a copy of the earlier request, so it has to be fetched again after each call.
  r = last();
  EXPECT_EQ(moduleHeaderNames(r), (Names{"Content-Type", "clientId", "partnerCode", "campaignCode", "deviceType", "lang",
                                         "channel", "Authorization", "version"}));
  EXPECT_EQ(r.header("Authorization"), "Bearer tok-123");
  EXPECT_EQ(r.header("clientId"), "MOBILE_KAL/ios");
}

// An unset value and an empty one are handled differently. An unset deviceType becomes "MOBILE",
// while unset partner and campaign codes still go out as headers with empty values.
TEST_F(ApiHelperTest, UnsetValuesAndValuesSentAsEmpty) {
  get(kPublicPing);
  sim::RecordedRequest r = last();
  EXPECT_EQ(r.header("deviceType"), "MOBILE");
  EXPECT_EQ(r.header("partnerCode"), "");
  EXPECT_EQ(r.header("campaignCode"), "");

  AppConfig::Values v;
  // Set but empty is sent as it is, without the "MOBILE" default. An empty token, by contrast,
  // counts as no token, so no bare "Bearer " header goes out.
  v.deviceType = "";
  AppConfig::instance().setConfig(v);
  AppData::instance().setValue("JWT", QString(""));
  get(kPublicPing);
  r = last();
  EXPECT_EQ(r.header("deviceType"), "");
  EXPECT_FALSE(r.header("Authorization"));
}

TEST_F(ApiHelperTest, PostBodyIsUtf8JsonWithCharset) {
  // The accented name makes the encoding visible: its letter ễ takes three bytes in UTF-8, and
  // toStdString gives the same UTF-8 bytes for the comparison below.
  const QString body = QStringLiteral("{\"phone\":\"0912345678\",\"pid\":\"001092012341\",\"name\":\"Nguyễn\"}");
  post(kRegister, body);
  const sim::RecordedRequest r = last();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, "/" + kRegister.toStdString());
  EXPECT_EQ(r.header("Content-Type"), "application/json; charset=utf-8");
  // A body changes the value of Content-Type but not its place at the front.
  EXPECT_EQ(moduleHeaderNames(r).front(), "Content-Type");
  EXPECT_EQ(r.body, body.toStdString());
}

TEST_F(ApiHelperTest, PostWithoutBodySendsNoContent) {
  // nullopt means no body at all, which is why the charset suffix seen on a POST with a body is
  // missing from Content-Type here.
  post(QStringLiteral("user-api/lead-auth/private/api/registerOTP"), std::nullopt);
  const sim::RecordedRequest r = last();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.body, "");
  EXPECT_EQ(r.header("Content-Type"), "application/json");
  // Both ways of announcing an empty body are accepted: no Content-Length, or one of zero.
  const auto length = r.header("Content-Length");
  EXPECT_TRUE(!length || *length == "0");
}

// The base URL ends in a slash and is joined to the path as plain text, so "/" and "/user-api/..."
// give "//user-api/...". Collapsing the double slash would change the target the server sees.
TEST_F(ApiHelperTest, PathBeginningWithSlashKeepsBothSlashesOnTheWire) {
  post(QStringLiteral("/user-api/lead-auth/public/api/confirmOTP"), QStringLiteral("{}"));
  EXPECT_EQ(last().target, "//user-api/lead-auth/public/api/confirmOTP");
  get(QStringLiteral("/user-api/static/province/find-all?hasBranch=true"));
  EXPECT_EQ(last().target, "//user-api/static/province/find-all?hasBranch=true");
}

// A base URL may carry a path of its own; the joined text still reaches the wire unchanged.
TEST_F(ApiHelperTest, JoinedTextReachesTheWireUnchangedUnderABasePath) {
  // The root already ends in a slash. With an empty base and a path that starts with two slashes,
  // the target therefore starts with three.
  const QString root = s(backend->baseUrl());
  struct Case {
    const char* base;
    const char* path;
    const char* target;
  };
  for (const Case& c : {Case{"ekyc/", "/user-api/lead-auth/public/api/confirmOTP", "/ekyc//user-api/lead-auth/public/api/confirmOTP"},
                        Case{"ekyc/v2/", "user-api/lead-auth/public/api/register", "/ekyc/v2/user-api/lead-auth/public/api/register"},
                        Case{"", "//user-api/lead-auth/public/api/confirmOTP", "///user-api/lead-auth/public/api/confirmOTP"},
                        Case{"a//b/", "/x", "/a//b//x"}}) {
    SCOPED_TRACE(c.target);
    useBaseUrl(root + c.base);
    // Emptying the record ties last() to this round's request.
    backend->clearRequests();
    post(QString::fromLatin1(c.path), QStringLiteral("{}"));
    EXPECT_EQ(last().target, c.target);
  }
}

TEST_F(ApiHelperTest, GetWithAppendHeadersReplacesInPlaceAndAppendsNew) {
  Outcome<Result<HttpAnswer>> out;
  // This call takes no path; it goes to the cardInfo endpoint. The given headers are merged into
  // the usual set: lang exists already, so its value changes in fifth place, while the unknown
  // name goes to the end, after version.
  ApiHelper().getWithAppendHeaders(screen.get(), {{"lang", "en"}, {"isNewAppCardCorvane", "true"}}, out.callback());
  out.wait();
  const sim::RecordedRequest r = last();
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.target, "/user-api/lead-auth/private/api/cardInfo");
  EXPECT_EQ(moduleHeaderNames(r), (Names{"Content-Type", "clientId", "partnerCode", "campaignCode", "lang", "channel",
                                         "deviceType", "version", "isNewAppCardCorvane"}));
  EXPECT_EQ(r.header("lang"), "en");
  EXPECT_EQ(r.header("isNewAppCardCorvane"), "true");
}

// Toast and result rules of post and the GETs, over the simulated back end's faults.
struct ToastCase {
  const char* name;
  bool isPost;
  sim::Fault fault;
  std::optional<int> status;  // nothing: the operation fails
  // Compared as a whole list, so an extra toast fails the test as surely as a missing one. Empty
  // means that nothing may be shown.
  std::vector<ToastSeen> toasts;
};

class ApiHelperToastTest : public ApiHelperTest, public ::testing::WithParamInterface<ToastCase> {};

TEST_P(ApiHelperToastTest, ToastsAndResult) {
  const ToastCase& c = GetParam();
  const QString path = c.isPost ? QStringLiteral("user-api/lead-auth/public/api/register")
                                : QStringLiteral("user-api/lead-auth/private/api/leadInfo");
  // With Fault::None nothing is registered, and the back end gives its ordinary answer. For the
  // GET case that is the 401 for a missing token.
  if (c.fault != sim::Fault::None) backend->setFault(path.toStdString(), c.fault);
  const Result<HttpAnswer> r = c.isPost ? post(path, QStringLiteral("{\"phone\":\"0912345678\",\"pid\":\"001092012341\"}"))
                                        : get(path);
  // This must stop the test on a mismatch, because the status check below reads through r, which
  // holds an answer only when the call succeeded.
  ASSERT_EQ(r.ok(), c.status.has_value()) << (r.ok() ? "" : r.error().toStdString());
  if (c.status) {
    EXPECT_EQ(r->statusCode, *c.status);
  }
  EXPECT_EQ(toasts, c.toasts);
}

// For a GET the status picks the text: a FAIL envelope under 200 gives kBusy, one under 401 gives
// kExpired. A POST that gets 401 shows kRetry instead, as a later test checks.
const QString kBusy = QStringLiteral("Hệ thống đang bận, vui lòng thử lại sau");
const QString kExpired = QStringLiteral("Phiên đăng nhập đã hết hạn, vui lòng thực hiện lại");

// The rows follow one line: an answer that can be decoded is a result, with a toast if its
// envelope reports failure, while HTML, broken JSON, bytes that aren't UTF-8 and dropped
// connections are errors without any toast.
INSTANTIATE_TEST_SUITE_P(
    Rules, ApiHelperToastTest,
    ::testing::Values(
        ToastCase{"PostSuccess", true, sim::Fault::None, 200, {}},
        ToastCase{"PostFailWith200", true, sim::Fault::StatusFail, 200, {{kBusy, true}}},
        ToastCase{"PostHtml500", true, sim::Fault::Http500Html, std::nullopt, {}},
        ToastCase{"PostNotJson", true, sim::Fault::NotJson, std::nullopt, {}},
        ToastCase{"PostNotUtf8", true, sim::Fault::NotUtf8, std::nullopt, {}},
        ToastCase{"PostDropped", true, sim::Fault::DropConnection, std::nullopt, {}},
        // Without a token the private endpoint answers 401 with a FAIL envelope.
        ToastCase{"GetFailWith401", false, sim::Fault::None, 401, {{kExpired, true}}},
        ToastCase{"GetFailWith200", false, sim::Fault::StatusFail, 200, {{kBusy, true}}},
        ToastCase{"GetHtml500", false, sim::Fault::Http500Html, std::nullopt, {}},
        ToastCase{"GetMidBodyDrop", false, sim::Fault::DropConnection, std::nullopt, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A toast is for the page the person is on; an answer for a page covered since shows none.
TEST_F(ApiHelperTest, NoToastForAPageThePersonHasLeft) {
  Navigator nav;
  nav.setRouteFactory([](const QString&, const QVariant&) { return new QWidget; });
  nav.pushNamed(QStringLiteral("/step_one"));
  // The first page is kept before the second is pushed over it. QPointer turns null if the page is
  // destroyed, so it never dangles.
  QPointer<QWidget> covered = nav.currentPage();
  nav.pushNamed(QStringLiteral("/"));
  backend->setFault(kRegister.toStdString(), sim::Fault::StatusFail);
  // Both rounds send the same failing request, so the page passed as context is the only thing
  // that can change the number of toasts: none for the covered page, one for the top page.
  for (QWidget* context : {covered.data(), nav.currentPage()}) {
    toasts.clear();
    Outcome<Result<HttpAnswer>> out;
    ApiHelper().post(context, kRegister, QStringLiteral("{}"), out.callback());
    ASSERT_TRUE(out.wait().ok());
    EXPECT_EQ(toasts.size(), context == covered ? 0u : 1u);
  }
}

TEST_F(ApiHelperTest, PostWithOtherStatusAndJsonBodyShowsTheRetryToast) {
  // 401 with a FAIL envelope: the status code decides, not the envelope.
  const Result<HttpAnswer> r = post(QStringLiteral("user-api/lead-auth/private/api/stepFourSubmit"), QStringLiteral("{}"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->statusCode, 401);
  EXPECT_EQ(toasts, (std::vector<ToastSeen>{{kRetry, true}}));
}

TEST_F(ApiHelperTest, GetWithOtherStatusAndSuccessEnvelopeShowsNothing) {
  // The public 404 page is HTML: no toast, decoding error.
  const Result<HttpAnswer> html = get(QStringLiteral("user-api/nothing-here"));
  EXPECT_FALSE(html.ok());
  EXPECT_TRUE(toasts.empty());
}

struct TimeoutCase {
  const char* name;
  sim::Fault fault;
  int kind;  // 0 post, 1 get, 2 getNoLog
};

// Runs the same checks for each operation and each stage at which the server can stall.
class ApiHelperTimeoutTest : public ApiHelperTest, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(ApiHelperTimeoutTest, SyntheticAnswerToastAndLogLine) {
  const TimeoutCase& c = GetParam();
  // Short limits keep the stalled cases quick.
  setTimeoutsMs(150);
  const QString path = QStringLiteral("user-api/static/province/find-all?hasBranch=true");
  backend->setFault("user-api/static/province/find-all", c.fault);
  Outcome<Result<HttpAnswer>> out;
  if (c.kind == 0) ApiHelper().post(screen.get(), path, QStringLiteral("{}"), out.callback());
  if (c.kind == 1) ApiHelper().get(screen.get(), path, out.callback());
  if (c.kind == 2) ApiHelper().getNoLog(screen.get(), path, out.callback());
  const Result<HttpAnswer>& r = out.wait();
  // A timeout counts as an answer, not as an error: the caller gets a made-up 408 without headers,
  // unlike a dropped connection, which fails.
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->statusCode, 408);
  EXPECT_TRUE(r->headers.isEmpty());
  // The body is compared byte for byte, including the blanks after the colons, and then decoded to
  // show that callers can read it like a real envelope.
  EXPECT_EQ(r->body, QStringLiteral("{\"status\": \"FAIL\", \"path\": \"\", \"requestId\": \"\", \"message\": "
                                    "\"Không thể kết nối được máy chủ, vui lòng thử lại sau\", \"code\": \"TIMED_OUT\"}")
                         .toUtf8());
  const auto envelope = decodeModel<BaseResponseModel>(r->body);
  ASSERT_TRUE(envelope.ok());
  EXPECT_EQ(envelope->status, "FAIL");
  EXPECT_EQ(envelope->code, "TIMED_OUT");
  EXPECT_EQ(toasts, (std::vector<ToastSeen>{{kRetryLater, true}}));
  // This holds for getNoLog too, so a timeout is logged even by the operation that keeps its
  // answers out of the log.
  EXPECT_TRUE(log.contains("TIMED OUT REQUEST: " + ApiHelper().getUrl() + path));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ApiHelperTimeoutTest,
                         ::testing::Values(TimeoutCase{"PostBeforeHeaders", sim::Fault::StallBeforeHeaders, 0},
                                           TimeoutCase{"GetBeforeHeaders", sim::Fault::StallBeforeHeaders, 1},
                                           TimeoutCase{"GetMidBody", sim::Fault::StallMidBody, 1},
                                           TimeoutCase{"GetNoLogMidBody", sim::Fault::StallMidBody, 2},
                                           TimeoutCase{"PostMidBody", sim::Fault::StallMidBody, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ApiHelperTest, LogLinesOfEachOperation) {
  const QString body = QStringLiteral("{\"phone\":\"0912345678\",\"pid\":\"001092012341\"}");
  post(kRegister, body);
  const QString url = ApiHelper().getUrl() + kRegister;
  // Guards the indexes 0 to 3 used below.
  ASSERT_GE(log.entries().size(), 4);
  EXPECT_EQ(log.entries()[0], "API_REQUEST: " + url);
  // Personal numbers keep their last three digits: 0912345678 is logged as ***678.
  EXPECT_EQ(log.entries()[1], QStringLiteral("API_REQUEST: {\"phone\":\"***678\",\"pid\":\"***341\"}"));
  EXPECT_TRUE(log.entries()[2].startsWith("API_RESPONSE: {"));
  EXPECT_EQ(log.entries()[3], "API_RESPONSE: Mã OTP đã được gửi về số điện thoại của Quý khách");

  log.clear();
  Outcome<Result<HttpAnswer>> out;
  ApiHelper().getNoLog(screen.get(), kPublicPing, out.callback());
  out.wait();
  // The whole list is compared, so getNoLog may write the request line and nothing about the
  // answer.
  EXPECT_EQ(log.entries(), QStringList{"API_REQUEST (no log): " + ApiHelper().getUrl() + kPublicPing});
}

TEST_F(ApiHelperTest, SecretsAndHeadersNeverReachTheLog) {
  AppData::instance().setValue("JWT", QString("bearer-secret-77"));
  // The nested object checks that masking reaches below the top level of the body.
  post(QStringLiteral("/user-api/lead-auth/public/api/confirmOTP"),
       QStringLiteral("{\"phone\":\"0912345678\",\"sessionToConfirmed\":\"sess-secret-55\",\"otp\":\"481516\","
                      "\"nested\":{\"answerQuestion\":\"my-pet-name\"}}"));
  const QString all = log.all();
  // Without this, an empty log would pass all the checks for absent secrets.
  EXPECT_TRUE(all.contains("API_REQUEST: "));
  EXPECT_TRUE(all.contains("\"phone\":\"***678\""));
  for (const char* secret : {"bearer-secret-77", "sess-secret-55", "481516", "my-pet-name", "0912345678"})
    EXPECT_FALSE(all.contains(QLatin1String(secret))) << secret;
}

TEST_F(ApiHelperTest, UnusableUrlFailsWithoutToast) {
  // With an empty base, the joined text has neither scheme nor host.
  useBaseUrl(QString());
  EXPECT_FALSE(get(kPublicPing).ok());
  EXPECT_FALSE(post(kRegister, QStringLiteral("{}")).ok());
  EXPECT_TRUE(toasts.empty());
}

TEST_F(ApiHelperTest, RefusedConnectionFailsWithoutToast) {
  // The address is taken while the server is still running; once it has stopped, the calls go to a
  // port where nothing listens.
  const QString url = s(backend->baseUrl());
  backend->stop();
  useBaseUrl(url);
  EXPECT_FALSE(get(kPublicPing).ok());
  EXPECT_FALSE(post(kRegister, QStringLiteral("{}")).ok());
  EXPECT_TRUE(toasts.empty());
}

TEST_F(ApiHelperTest, CardImageUrlKeepsTheNameInOneValue) {
  useBaseUrl(QStringLiteral("https://prod.example/"));
  EXPECT_EQ(ApiHelper().cardImageUrl(QStringLiteral("visa.png")),
            "https://prod.example/user-api/lead-auth/public/api/card/images?fileName=visa.png");
  // The name has to stay one query value. A raw & would start a second parameter and a raw # would
  // end the query, so they become %26 and %23; đ becomes its two UTF-8 bytes, %C4%91.
  EXPECT_EQ(ApiHelper().cardImageUrl(QStringLiteral("a&b=c #/đ.png")),
            "https://prod.example/user-api/lead-auth/public/api/card/images?fileName=a%26b%3Dc%20%23%2F%C4%91.png");
}

TEST_F(ApiHelperTest, GetJwtReadsTheStore) {
  // With nothing stored, the token reads as an empty string.
  EXPECT_EQ(ApiHelper().getJWT(), "");
  AppData::instance().setValue("JWT", QString("abc"));
  EXPECT_EQ(ApiHelper().getJWT(), "abc");
}

}  // namespace
