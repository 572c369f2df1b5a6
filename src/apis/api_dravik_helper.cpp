#include "apis/api_dravik_helper.h"

#include <QPointer>
#include <QWidget>

#include "apis/api_network.h"
#include "apis/api_timeouts.h"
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

QString parsePath(const char* parseType) {
  const AppConfig& config = AppConfig::instance();
  return QStringLiteral("rest/v1/services/parse?parseType=") + QLatin1String(parseType) +
         QStringLiteral("&faceIdType=") + ApiNetwork::queryValue(config.faceIdType().value_or(QString()));
}

QString cardPath(const char* parseType) {
  QString path = parsePath(parseType);
  if (AppConfig::instance().livenessType() == QStringLiteral("OPEN_CARD")) path += QStringLiteral("&sourceType=CardService");
  return path;
}

}  // namespace

QString ApiDravikHelper::getUrl() const { return AppConfig::instance().dravikUrl().value_or(QString()); }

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

QByteArray ApiDravikHelper::timeoutBody() { return QByteArrayLiteral("{\"statusCode\": -1, \"statusMessage\": \"Timed out\"}"); }

QByteArray ApiDravikHelper::failureBody() {
  return QByteArrayLiteral("{\"statusCode\": -2, \"statusMessage\": \"Something went wrong\"}");
}

void ApiDravikHelper::upload(QWidget* context, const QString& path, const QString& file, const QString& name,
                             Course course) const {
  send(context, Kind::Picture, path, file, "image", name.toUtf8() + ".jpeg", "image/jpeg", std::move(course));
}

void ApiDravikHelper::uploadImageLivenessCard(QWidget* context, const QString& file, Course course) const {
  send(context, Kind::Picture, QString::fromLatin1(kPathLivenessCard), file, "filename", "liveness_card.jpeg",
       "image/jpeg", std::move(course));
}

void ApiDravikHelper::uploadVideo(const QString& path, const QString& file, Course course) const {
  const bool ios = PlatformQuery::isIOS();
  send(nullptr, Kind::Video, path, file, "video", ios ? "livenss.mov" : "liveness.mp4", ios ? "file/mov" : "file/mp4",
       std::move(course));
}

void ApiDravikHelper::send(QWidget* context, Kind kind, const QString& path, const QString& file,
                           const QByteArray& field, const QByteArray& fileName, const QByteArray& contentType,
                           Course course) const {
  const QString url = getUrl() + path;
  if (kind == Kind::Picture) Log::write(QStringLiteral("url: ") + url);
  const HeaderList headers = getHeaderFileUPload();
  const Done done = std::move(course.done);
  const auto wire = ApiNetwork::wireUrl(url);
  if (!wire) {
    ApiNetwork::later([done, url] { done(Result<HttpAnswer>::failure(QStringLiteral("Unusable URL: ") + url)); });
    return;
  }
  Result<ApiNetwork::FileUpload> body = ApiNetwork::fileUpload(file, field, fileName, contentType);
  if (!body.ok()) {
    ApiNetwork::later([done, error = body.error()] { done(Result<HttpAnswer>::failure(error)); });
    return;
  }
  Log::write((kind == Kind::Picture ? QStringLiteral("===API_REQUEST upload image: ") : QStringLiteral("===> API_REQUEST: ")) +
             url);
  // Refused before anything goes out; the call then gives its failure answer.
  auto refuse = [done](const QString& error) {
    ApiNetwork::later([done, error] {
      Log::write(QStringLiteral("===> API_ERROR: ") + error);
      done(HttpAnswer{408, {}, failureBody()});
    });
  };
  if (!isSafeAddress(*wire)) return refuse(QStringLiteral("Refused to send the Dravik credentials without TLS to ") + url);
  ApiNetwork::FileUpload upload = std::move(body).value();
  ApiNetwork::Limits limits;
  limits.headersMs = ApiTimeouts::current().dravikHeadersMs;
  limits.bodyMs = ApiTimeouts::current().dravikBodyMs;
  // The log line and the caller's reading are made away from the UI thread.
  ApiNetwork::Prepare prepare = [read = std::move(course.read)](ApiNetwork::Outcome& outcome) {
    if (outcome.end != ApiNetwork::End::Answer) return;
    HttpAnswer& answer = outcome.answer;
    Result<Json> parsed = decodeJsonObject(answer.body);
    if (read) answer.read = read(answer.body, parsed);
    answer.logBody = logBodyOf(answer.body, std::move(parsed));
  };
  const auto sent = ApiNetwork::send(
      *wire, ApiNetwork::withBoundary(headers, upload.boundary), std::move(upload.body), limits, std::move(prepare),
      [kind, context = QPointer<QWidget>(context), done](ApiNetwork::Outcome outcome) {
        if (outcome.end == ApiNetwork::End::TimedOut) {
          if (kind == Kind::Picture) ToastHelper::showError(context.data(), QStringLiteral("Timed out"));
          return done(HttpAnswer{408, {}, timeoutBody()});
        }
        if (outcome.end == ApiNetwork::End::Failed) {
          Log::write(QStringLiteral("===> API_ERROR: ") + outcome.error);
          return done(HttpAnswer{408, {}, failureBody()});
        }
        Log::write((kind == Kind::Picture ? QStringLiteral("===API_RESPONSE: ") : QStringLiteral("===> API_RESPONSE: ")) +
                   outcome.answer.logBody);
        done(std::move(outcome.answer));
      });
  if (!sent.ok()) refuse(sent.error());
}
