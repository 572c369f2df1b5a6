/*
 * Sends JSON posts, gets and multipart uploads to the base URL of the configured environment and
 * reports each outcome through the caller's course. Requests share one header set, which carries
 * the bearer token when one is stored. Each call builds its URL and headers, has ApiNetwork check
 * the address, sends, and then sorts the result in a callback into failure, timeout or answer.
 * Posts and gets also need the reply to parse as a response envelope, whereas uploads pass the
 * body on unparsed. Toasts tell the person about many of the failures, but the video upload shows
 * none.
 */
#include "apis/api_helper.h"

#include <QPointer>
#include <QWidget>
#include <memory>

#include "apis/api_network.h"
#include "apis/api_timeouts.h"
#include "apis/client_reading.h"
#include "apis/models/json_reader.h"
#include "apis/models/response/base_response_model.h"
#include "helpers/app_config.h"
#include "helpers/app_data.h"
#include "helpers/toast_helper.h"
#include "platform/base/log.h"
#include "platform/base/settings.h"
#include "platform/base/target_platform.h"

namespace {

// Shown for refused requests and for posts answered with a status other than 200. videoFailureBody
// repeats the same wording in its own literal, so a change here does not reach it.
const QString kRetryText = QStringLiteral("Đã có lỗi xảy ra, vui lòng thử lại");
// Shown for timeouts and for picture uploads answered with a status other than 200.
const QString kRetryLaterText = QStringLiteral("Đã có lỗi xảy ra vui lòng thử lại sau");

using Context = QPointer<QWidget>;

// Never a null array: Qt leaves out a raw header whose value is null, and "" must be sent.
QByteArray text(const std::optional<QString>& value, const char* fallback) {
  // The fallback stands in for an unset value only. A device type set to an empty string is sent
  // empty, not as "MOBILE".
  const QByteArray bytes = value ? value->toUtf8() : QByteArray(fallback);
  return bytes.isNull() ? QByteArray("") : bytes;
}

QString unusableUrl(const QString& url) { return QStringLiteral("Unusable URL: ") + url; }

// A request refused before sending (a header value that could split it): nothing goes out;
// the call fails as on a transport error, with the retry toast so that the person learns of it.
void refuse(const Context& context, const QString& error, const AnswerCourse& course) {
  Log::write(QStringLiteral("API_ERROR: ") + error);
  ToastHelper::showError(context, kRetryText);
  // The course and the error are captured by copy, because the references passed in may be gone by
  // the time this runs.
  ApiNetwork::later([course, error] { course.done(Result<HttpAnswer>::failure(error)); });
}

}  // namespace

// An unset or empty environment counts as "prod", and so does an unknown name: "staging" gives
// prodBaseUrl. Paths are appended without a separator, so each base URL must end in a slash.
QString ApiHelper::getUrl() const {
  const auto& env = AppConfig::instance().env();
  const QString name = env && !env->isEmpty() ? *env : QStringLiteral("prod");
  const ModuleSettings& settings = ModuleSettings::current();
  if (name == QLatin1String("dev")) return settings.devBaseUrl;
  if (name == QLatin1String("pilot")) return settings.pilotBaseUrl;
  return settings.prodBaseUrl;
}

// A missing token reads as an empty string, which headerSet takes as "not signed in" and leaves
// out Authorization.
QString ApiHelper::getJWT() const { return AppData::instance().getValue<QString>(QStringLiteral("JWT")).value_or(QString()); }

// Content-Type must stay the first entry, because post rewrites it by position. The two branches
// send the same three common headers in a different order, and only the second adds Authorization.
HeaderList ApiHelper::headerSet(const QByteArray& contentType) const {
  const AppConfig& config = AppConfig::instance();
  const QString token = getJWT();
  const QByteArray clientId = PlatformQuery::isIOS() ? "MOBILE_KAL/ios" : "MOBILE_KAL/android";
  const QByteArray deviceType = text(config.deviceType(), "MOBILE");
  HeaderList headers{{"Content-Type", contentType},
                     {"clientId", clientId},
                     {"partnerCode", text(config.partnerCode(), "")},
                     {"campaignCode", text(config.campaignId(), "")}};
  if (token.isEmpty()) {
    headers += {{"lang", "vi"}, {"channel", "SDK"}, {"deviceType", deviceType}};
  } else {
    headers += {{"deviceType", deviceType}, {"lang", "vi"}, {"channel", "SDK"}, {"Authorization", "Bearer " + token.toUtf8()}};
  }
  headers.append(qMakePair(QByteArray("version"), QByteArray(VERSION)));
  return headers;
}

HeaderList ApiHelper::getHeader() const { return headerSet("application/json"); }

// Lacks the multipart boundary, so the upload methods pass this list through withBoundary before
// sending.
HeaderList ApiHelper::getHeaderFileUPload() const { return headerSet("multipart/form-data"); }

QString ApiHelper::cardImageUrl(const QString& fileName) const {
  return getUrl() + QStringLiteral("user-api/lead-auth/public/api/card/images?fileName=") + ApiNetwork::queryValue(fileName);
}

// The timeout mark is in "code" here, while "status" says FAIL. In videoTimeoutBody it is the
// other way round: "status" says TIMED_OUT and "code" is the string "408".
QByteArray ApiHelper::timeoutBody() {
  return QStringLiteral(
             "{\"status\": \"FAIL\", \"path\": \"\", \"requestId\": \"\", "
             "\"message\": \"Không thể kết nối được máy chủ, vui lòng thử lại sau\", \"code\": \"TIMED_OUT\"}")
      .toUtf8();
}

QByteArray ApiHelper::videoTimeoutBody() {
  return QByteArrayLiteral(
      "{\"status\":\"TIMED_OUT\",\"code\":\"408\",\"message\":\"Time out\",\"path\":\"\",\"requestId\":\"\","
      "\"data\":{\"issueDate\":\"FAIL\",\"issueLoc\":\"\"}}");
}

QByteArray ApiHelper::videoFailureBody() {
  return QStringLiteral(
             "{\"status\":\"SOMETHING_WENT_WRONG\",\"code\":\"408\",\"message\":\"Đã có lỗi xảy ra, vui lòng thử lại\","
             "\"path\":\"\",\"requestId\":\"\",\"data\":{\"issueDate\":\"FAIL\",\"issueLoc\":\"\"}}")
      .toUtf8();
}

// Logs and shows the toast. The callbacks below ignore the returned answer, since timeoutOnly has
// already put an equal one into the outcome.
HttpAnswer ApiHelper::handleTimeout(QWidget* context, const QString& url) const {
  Log::write(QStringLiteral("TIMED OUT REQUEST: ") + url);
  ToastHelper::showError(context, kRetryLaterText);
  return timeoutAnswer();
}

HttpAnswer ApiHelper::timeoutAnswer() { return HttpAnswer{408, {}, timeoutBody()}; }

namespace {

using ApiNetwork::End;
using ApiNetwork::Outcome;
using ClientReading::Reading;
using ClientReading::fail;

// Makes an answer for timeouts only. Any other failed end gets none, so the callbacks that use
// this report it as an error.
std::optional<HttpAnswer> timeoutOnly(End end) {
  if (end == End::TimedOut) return ApiHelper::timeoutAnswer();
  return std::nullopt;
}

// Covers both failed ends, so a video caller receives a 408 answer even when the transfer breaks
// off, and must read the body's "status" to learn which it was.
std::optional<HttpAnswer> videoAnswers(End end) {
  return HttpAnswer{408, {}, end == End::TimedOut ? ApiHelper::videoTimeoutBody() : ApiHelper::videoFailureBody()};
}

}  // namespace

// Completes the course with an error for an unusable URL, a failed transfer or a reply that is not
// a valid envelope. A timeout and any HTTP status with a valid envelope are delivered as answers.
void ApiHelper::post(QWidget* context, const QString& path, const std::optional<QString>& body, Course course) const {
  const QString url = getUrl() + path;
  HeaderList headers = getHeader();
  Log::write(QStringLiteral("API_REQUEST: ") + url);
  QByteArray bytes;
  // An absent body and an empty one differ: both send zero bytes, but only a given body is logged
  // and gets the charset in its content type.
  if (body) {
    bytes = body->toUtf8();
    Log::write(QStringLiteral("API_REQUEST: ") + logBodyOf(bytes));
    // Relies on headerSet putting Content-Type first; with another order this would overwrite a
    // different header.
    headers.first().second = "application/json; charset=utf-8";
  }
  const auto wire = ApiNetwork::wireUrl(url);
  if (!wire) return fail(course, unusableUrl(url));
  ApiNetwork::Limits limits;
  limits.wholeMs = ApiTimeouts::current().requestMs;
  // The callback may run after this helper is gone, so it works on a copy instead of capturing
  // this.
  const ApiHelper self = *this;
  // The callback holds the widget in a QPointer, which turns null if the widget is destroyed while
  // the request is under way. The third argument of readingOf is true here and in sendGet, whose
  // callbacks read the envelope, and false for uploads, which do not.
  const auto sent = ApiNetwork::send<Reading>(
      *wire, headers, ApiNetwork::bytesBody(bytes), limits, ClientReading::readingOf(course, &timeoutOnly, true, true),
      [self, context = Context(context), url, course](Outcome outcome, std::optional<Reading> reading) {
        // These two checks come first because the code below dereferences the reading and its
        // envelope.
        if (!reading || outcome.end == End::Failed) return course.done(Result<HttpAnswer>::failure(outcome.error));
        if (outcome.end == End::TimedOut) {
          self.handleTimeout(context.data(), url);
          return course.done(std::move(outcome.answer));
        }
        const Result<BaseResponseModel>& envelope = *reading->envelope;
        if (!envelope.ok()) return course.done(Result<HttpAnswer>::failure(envelope.error()));
        HttpAnswer& answer = outcome.answer;
        Log::write(QStringLiteral("API_RESPONSE: ") + answer.logBody);
        Log::write(QStringLiteral("API_RESPONSE: ") + logHead(envelope->message));
        // The server's own message is shown only for a 200 reply marked FAIL. Any other status,
        // such as 500, shows the general text, and the caller still gets the answer in both cases.
        if (answer.statusCode == 200) {
          if (envelope->status == QLatin1String("FAIL")) ToastHelper::showError(context, envelope->message);
        } else {
          ToastHelper::showError(context, kRetryText);
        }
        course.done(std::move(answer));
      });
  if (!sent.ok()) refuse(Context(context), sent.error(), course);
}

void ApiHelper::get(QWidget* context, const QString& path, Course course) const {
  sendGet(context, path, getHeader(), GetLog::Full, std::move(course));
}

// Differs from get only in logging: the reply body is kept out of the log, but the URL is still
// written.
void ApiHelper::getNoLog(QWidget* context, const QString& path, Course course) const {
  sendGet(context, path, getHeader(), GetLog::None, std::move(course));
}

// Sends to the fixed card info path. An extra header replaces a default of the same name, so the
// request does not carry both.
void ApiHelper::getWithAppendHeaders(QWidget* context, const HeaderList& extra, Course course) const {
  HeaderList headers = getHeader();
  for (const auto& [name, value] : extra) {
    // The comparison is case-sensitive, so a name must be spelled as in headerSet to replace its
    // value. The search also covers headers added by earlier rounds, so if extra repeats a name,
    // the last value wins.
    auto it = std::find_if(headers.begin(), headers.end(), [&](const auto& h) { return h.first == name; });
    if (it != headers.end())
      it->second = value;
    else
      headers.append({name, value});
  }
  sendGet(context, QString::fromLatin1(kPathCardInfo), headers, GetLog::Full, std::move(course));
}

// Shared by the three get variants. Unlike post, it never looks at the HTTP status: a 404 with a
// valid envelope is delivered like a 200, and the toast depends on the envelope's status alone.
void ApiHelper::sendGet(QWidget* context, const QString& path, const HeaderList& headers, GetLog log, Course course) const {
  const QString url = getUrl() + path;
  Log::write((log == GetLog::Full ? QStringLiteral("API_REQUEST: ") : QStringLiteral("API_REQUEST (no log): ")) + url);
  const auto wire = ApiNetwork::wireUrl(url);
  if (!wire) return fail(course, unusableUrl(url));
  ApiNetwork::Limits limits;
  limits.wholeMs = ApiTimeouts::current().requestMs;
  const ApiHelper self = *this;
  const auto sent = ApiNetwork::send<Reading>(
      *wire, headers, std::nullopt, limits, ClientReading::readingOf(course, &timeoutOnly, true, log == GetLog::Full),
      [self, context = Context(context), url, log, course](Outcome outcome, std::optional<Reading> reading) {
        if (!reading || outcome.end == End::Failed) return course.done(Result<HttpAnswer>::failure(outcome.error));
        if (outcome.end == End::TimedOut) {
          self.handleTimeout(context.data(), url);
          return course.done(std::move(outcome.answer));
        }
        HttpAnswer& answer = outcome.answer;
        // Written before the envelope is checked, so a reply that cannot be parsed still shows up
        // in the log.
        if (log == GetLog::Full) Log::write(QStringLiteral("API_RESPONSE: ") + answer.logBody);
        const Result<BaseResponseModel>& envelope = *reading->envelope;
        if (!envelope.ok()) return course.done(Result<HttpAnswer>::failure(envelope.error()));
        if (envelope->status == QLatin1String("FAIL")) ToastHelper::showError(context, envelope->message);
        course.done(std::move(answer));
      });
  if (!sent.ok()) refuse(Context(context), sent.error(), course);
}

// Returns the Stop of the running request, or an empty one when nothing was sent; in that case the
// course is still completed through fail or refuse.
ApiHelper::Stop ApiHelper::upload(QWidget* context, const QString& path, const QString& file, const QString& name,
                                  Course course) const {
  const QString url = getUrl() + path;
  HeaderList headers = getHeaderFileUPload();
  // The file is prepared before the URL is checked, so if both are bad the caller hears about the
  // file. The name gets ".jpeg" appended and must come without an extension.
  Result<ApiNetwork::FileUpload> body = ApiNetwork::fileUpload(file, "file", name.toUtf8() + ".jpeg", "file/jpeg");
  if (!body.ok()) {
    fail(course, body.error());
    return {};
  }
  const auto wire = ApiNetwork::wireUrl(url);
  if (!wire) {
    fail(course, unusableUrl(url));
    return {};
  }
  ApiNetwork::FileUpload upload = std::move(body).value();
  ApiNetwork::Limits limits;
  // Uploads set separate limits for headers and body, where post and sendGet set a single one for
  // the whole request.
  limits.headersMs = ApiTimeouts::current().pictureHeadersMs;
  limits.bodyMs = ApiTimeouts::current().pictureBodyMs;
  const ApiHelper self = *this;
  const auto sent = ApiNetwork::send<Reading>(
      *wire, ApiNetwork::withBoundary(headers, upload.boundary), std::move(upload.body), limits,
      ClientReading::readingOf(course, &timeoutOnly, false, true),
      [self, context = Context(context), url, course](Outcome outcome, std::optional<Reading> reading) {
        if (!reading || outcome.end == End::Failed) return course.done(Result<HttpAnswer>::failure(outcome.error));
        if (outcome.end == End::TimedOut) {
          self.handleTimeout(context.data(), url);
          return course.done(std::move(outcome.answer));
        }
        Log::write(QStringLiteral("API_RESPONSE: ") + outcome.answer.logBody);
        // The body is not parsed here, so the HTTP status alone decides on the toast, and a 200
        // reply marked FAIL passes silently to the caller.
        if (outcome.answer.statusCode != 200) ToastHelper::showError(context, kRetryLaterText);
        course.done(std::move(outcome.answer));
      });
  if (!sent.ok()) {
    refuse(Context(context), sent.error(), course);
    return {};
  }
  return sent.value();
}

// Takes no widget and shows nothing. An unreadable file or unusable URL ends as an error, but
// after those checks a refusal, timeout or broken transfer is delivered as a 408 answer.
void ApiHelper::uploadVideo(const QString& file, Course course) const {
  const QString url = getUrl() + QString::fromLatin1(kPathLiveness);
  HeaderList headers = getHeaderFileUPload();
  const bool ios = PlatformQuery::isIOS();
  Result<ApiNetwork::FileUpload> body = ApiNetwork::fileUpload(file, "file", ios ? "livenss.mov" : "liveness.mp4",
                                                               ios ? "file/video/quicktime" : "file/video/mp4");
  if (!body.ok()) return fail(course, body.error());
  const auto wire = ApiNetwork::wireUrl(url);
  if (!wire) return fail(course, unusableUrl(url));
  Log::write(QStringLiteral("===> API_REQUEST: ") + url);
  ApiNetwork::FileUpload upload = std::move(body).value();
  ApiNetwork::Limits limits;
  limits.headersMs = ApiTimeouts::current().videoHeadersMs;
  limits.bodyMs = ApiTimeouts::current().videoBodyMs;
  const auto sent = ApiNetwork::send<Reading>(
      *wire, ApiNetwork::withBoundary(headers, upload.boundary), std::move(upload.body), limits,
      ClientReading::readingOf(course, &videoAnswers, false, true), [course](Outcome outcome, std::optional<Reading> reading) {
        // Needs no branch that returns early for timeouts or failures, because videoAnswers has
        // already filled in the answer for both; the lines below differ only in what they log.
        if (!reading) return course.done(Result<HttpAnswer>::failure(outcome.error));
        if (outcome.end == End::Failed) Log::write(QStringLiteral("===> API_ERROR: ") + outcome.error);
        if (outcome.end == End::Answer) Log::write(QStringLiteral("===> API_RESPONSE: ") + outcome.answer.logBody);
        course.done(std::move(outcome.answer));
      });
  if (!sent.ok()) {
    // Shows nothing, like every failure of this call.
    Log::write(QStringLiteral("===> API_ERROR: ") + sent.error());
    // Uses the same body as a broken transfer, so callers handle both in one way.
    ClientReading::giveMadeUp(course, HttpAnswer{408, {}, videoFailureBody()});
  }
}

// Passed straight on to ApiNetwork; this helper keeps no copy.
void ApiHelper::setExtraCaCertificates(const QList<QSslCertificate>& certificates) {
  ApiNetwork::setExtraCaCertificates(certificates);
}
