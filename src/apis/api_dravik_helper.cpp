/*
 * Sends one picture or video per call as a multipart upload to the configured Dravik base URL,
 * with its token headers, and gives the outcome to the caller's course. The public upload methods
 * choose the path, part name, file name and content type; send then does the checks, sets the time
 * limits and handles the result. A refused request or failed transfer reaches the caller as a
 * made-up 408 answer, so a delivered answer is no proof that the server replied.
 */
#include "apis/api_dravik_helper.h"

#include <QPointer>
#include <QWidget>

#include "apis/api_network.h"
#include "apis/api_timeouts.h"
#include "apis/client_reading.h"
#include "apis/models/json_reader.h"
#include "helpers/app_config.h"
#include "helpers/toast_helper.h"
#include "platform/base/log.h"
#include "platform/base/target_platform.h"

namespace {

// Never a null array: Qt leaves out a raw header whose value is null, and "" must be sent.
QByteArray text(const std::optional<QString>& value) {
  const QByteArray bytes = value ? value->toUtf8() : QByteArray();
  return bytes.isNull() ? QByteArray("") : bytes;
}

// The host supplies this address: tokens travel only over TLS, except to this machine.
bool isSafeAddress(const QUrl& url) {
  if (url.scheme() == QLatin1String("https")) return true;
  const QString host = url.host();
  return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost");
}

// parseType is inserted as it stands, so it must already be fit for a URL, while the configured
// type goes through queryValue. When no type is configured the parameter stays in the path with an
// empty value.
QString parsePath(const char* parseType) {
  const AppConfig& config = AppConfig::instance();
  return QStringLiteral("rest/v1/services/parse?parseType=") + QLatin1String(parseType) +
         QStringLiteral("&faceIdType=") + ApiNetwork::queryValue(config.faceIdType().value_or(QString()));
}

// Adds the card source for OPEN_CARD only, so the front path then ends in &sourceType=CardService.
// The face video path calls parsePath directly and never gets it.
QString cardPath(const char* parseType) {
  QString path = parsePath(parseType);
  if (AppConfig::instance().livenessType() == QStringLiteral("OPEN_CARD")) path += QStringLiteral("&sourceType=CardService");
  return path;
}

}  // namespace

// Paths are appended without a separator and start with "rest/", so the configured address must
// end in a slash.
QString ApiDravikHelper::getUrl() const { return AppConfig::instance().dravikUrl().value_or(QString()); }

// The content type has no boundary yet; send adds it through withBoundary once the body exists.
HeaderList ApiDravikHelper::getHeaderFileUPload() const {
  const AppConfig& config = AppConfig::instance();
  return {{"Content-Type", "multipart/form-data"},
          {"TokenKey", text(config.dravikTokenKey())},
          {"x-csrf-token", text(config.dravikXCsrfToken())},
          {"ChannelType", "Web"}};
}

QString ApiDravikHelper::cardFrontPath() { return cardPath("LegalIdFront"); }
QString ApiDravikHelper::cardBackPath() { return cardPath("LegalIdBack"); }
QString ApiDravikHelper::faceVideoPath() { return parsePath("RegisterFaceId"); }

// Both made-up bodies travel with HTTP status 408, so a caller tells them apart by statusCode: -1
// for a timeout, -2 for other failures.
QByteArray ApiDravikHelper::timeoutBody() { return QByteArrayLiteral("{\"statusCode\": -1, \"statusMessage\": \"Timed out\"}"); }

QByteArray ApiDravikHelper::failureBody() {
  return QByteArrayLiteral("{\"statusCode\": -2, \"statusMessage\": \"Something went wrong\"}");
}

// The name must come without an extension: "front" is sent as "front.jpeg".
void ApiDravikHelper::upload(QWidget* context, const QString& path, const QString& file, const QString& name,
                             Course course) const {
  send(context, Kind::Picture, path, file, "image", name.toUtf8() + ".jpeg", "image/jpeg", std::move(course));
}

void ApiDravikHelper::uploadImageLivenessCard(QWidget* context, const QString& file, Course course) const {
  send(context, Kind::Picture, QString::fromLatin1(kPathLivenessCard), file, "filename", "liveness_card.jpeg",
       "image/jpeg", std::move(course));
}

// Passes no widget, and Kind::Video keeps send from showing the timeout toast.
void ApiDravikHelper::uploadVideo(const QString& path, const QString& file, Course course) const {
  const bool ios = PlatformQuery::isIOS();
  send(nullptr, Kind::Video, path, file, "video", ios ? "livenss.mov" : "liveness.mp4", ios ? "file/mov" : "file/mp4",
       std::move(course));
}

namespace {

using ApiNetwork::End;
using ApiNetwork::Outcome;

std::optional<HttpAnswer> failureAnswers(End end) {
  return HttpAnswer{408, {}, end == End::TimedOut ? ApiDravikHelper::timeoutBody() : ApiDravikHelper::failureBody()};
}

}  // namespace

void ApiDravikHelper::send(QWidget* context, Kind kind, const QString& path, const QString& file,
                           const QByteArray& field, const QByteArray& fileName, const QByteArray& contentType,
                           Course course) const {
  const QString url = getUrl() + path;
  if (kind == Kind::Picture) Log::write(QStringLiteral("url: ") + url);
  const HeaderList headers = getHeaderFileUPload();
  const auto wire = ApiNetwork::wireUrl(url);
  // An unusable URL or unreadable file fails the course with an error, unlike the refusals below,
  // which deliver failureBody.
  if (!wire) return ClientReading::fail(course, QStringLiteral("Unusable URL: ") + url);
  Result<ApiNetwork::FileUpload> body = ApiNetwork::fileUpload(file, field, fileName, contentType);
  if (!body.ok()) return ClientReading::fail(course, body.error());
  Log::write((kind == Kind::Picture ? QStringLiteral("===API_REQUEST upload image: ") : QStringLiteral("===> API_REQUEST: ")) +
             url);
  // Refused before anything goes out; the call then gives its failure answer.
  auto refuse = [course](const QString& error) {
    Log::write(QStringLiteral("===> API_ERROR: ") + error);
    ClientReading::giveMadeUp(course, HttpAnswer{408, {}, failureBody()});
  };
  // Must stay ahead of the network call, since the headers already hold the tokens.
  if (!isSafeAddress(*wire)) return refuse(QStringLiteral("Refused to send the Dravik credentials without TLS to ") + url);
  ApiNetwork::FileUpload upload = std::move(body).value();
  ApiNetwork::Limits limits;
  limits.headersMs = ApiTimeouts::current().dravikHeadersMs;
  limits.bodyMs = ApiTimeouts::current().dravikBodyMs;
  // The boundary is read from one member of upload while another is moved, so the order in which
  // the arguments are evaluated does not matter.
  const auto sent = ApiNetwork::send<ClientReading::Reading>(
      *wire, ApiNetwork::withBoundary(headers, upload.boundary), std::move(upload.body), limits,
      ClientReading::readingOf(course, &failureAnswers, false, true),
      [kind, context = QPointer<QWidget>(context), course](Outcome outcome, std::optional<ClientReading::Reading> reading) {
        // Without a reading there is no answer to pass on, so this is the one case after sending
        // that ends as an error.
        if (!reading) return course.done(Result<HttpAnswer>::failure(outcome.error));
        if (outcome.end == End::TimedOut) {
          if (kind == Kind::Picture) ToastHelper::showError(context.data(), QStringLiteral("Timed out"));
        } else if (outcome.end == End::Failed) {
          Log::write(QStringLiteral("===> API_ERROR: ") + outcome.error);
        } else {
          Log::write((kind == Kind::Picture ? QStringLiteral("===API_RESPONSE: ") : QStringLiteral("===> API_RESPONSE: ")) +
                     outcome.answer.logBody);
        }
        // Reached by real and made-up answers alike; a server reply with an error status also
        // passes unchanged and without a toast.
        course.done(std::move(outcome.answer));
      });
  if (!sent.ok()) refuse(sent.error());
}
