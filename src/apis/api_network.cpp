#include "apis/api_network.h"

#include <QCoreApplication>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QTimer>
#include <memory>

namespace ApiNetwork {

namespace {

QList<QSslCertificate>& extraCas() {
  static QList<QSslCertificate> certificates;
  return certificates;
}

// A status code with one of these errors is still an HTTP answer (4xx/5xx).
bool isHttpLevelError(QNetworkReply::NetworkError error) {
  const int e = static_cast<int>(error);
  return error == QNetworkReply::NoError || (e >= 201 && e <= 299) || (e >= 401 && e <= 499);
}

struct Watch {
  QPointer<QNetworkReply> reply;
  QObject* scope = nullptr;  // owns our connections and timers
  QTimer* bodyTimer = nullptr;
  bool headersSeen = false;
  bool over = false;
  int bodyMs = 0;
  std::function<void(Outcome)> done;

  void finish(Outcome outcome) {
    if (over) return;
    over = true;
    scope->deleteLater();
    if (reply) {
      if (reply->isRunning()) reply->abort();
      reply->deleteLater();
    }
    auto callback = std::move(done);
    callback(std::move(outcome));
  }

  void noteHeaders() {
    if (headersSeen || !reply) return;
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return;
    headersSeen = true;
    if (auto* t = scope->findChild<QTimer*>(QStringLiteral("headers"))) t->stop();
    if (bodyMs > 0) bodyTimer->start(bodyMs);
  }

  void onFinished() {
    if (over || !reply) return;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    Outcome outcome;
    if (status.isValid() && isHttpLevelError(reply->error())) {
      outcome.end = End::Answer;
      outcome.answer.statusCode = status.toInt();
      for (const auto& pair : reply->rawHeaderPairs()) outcome.answer.headers.append({pair.first, pair.second});
      outcome.answer.body = reply->readAll();
    } else {
      outcome.end = End::Failed;
      outcome.error = reply->errorString();
    }
    finish(std::move(outcome));
  }
};

}  // namespace

QNetworkAccessManager& manager() {
  static QPointer<QNetworkAccessManager> instance;
  if (!instance) instance = new QNetworkAccessManager(QCoreApplication::instance());
  return *instance;
}

void setExtraCaCertificates(const QList<QSslCertificate>& certificates) {
  extraCas() = certificates;
  manager().clearConnectionCache();
}

QList<QSslCertificate> extraCaCertificates() { return extraCas(); }

std::optional<QUrl> wireUrl(const QString& text) {
  QUrl url = QUrl::fromEncoded(text.toUtf8(), QUrl::TolerantMode);
  const QString scheme = url.scheme();
  if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
    return std::nullopt;
  // Qt drops one slash of a path beginning with "//" when it writes the request line;
  // a leading "/." segment is removed by the same step and keeps both slashes.
  const QString path = url.path(QUrl::FullyEncoded);
  if (path.startsWith(QLatin1String("//"))) url.setPath(QStringLiteral("/.") + path, QUrl::TolerantMode);
  return url;
}

QString queryValue(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

QNetworkRequest makeRequest(const QUrl& url, const HeaderList& headers) {
  QNetworkRequest request(url);
  for (const auto& [name, value] : headers) request.setRawHeader(name, value);
  // Answers are delivered as received, a redirect too.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  if (!extraCas().isEmpty()) tls.addCaCertificates(extraCas());
  request.setSslConfiguration(tls);
  return request;
}

Result<QHttpMultiPart*> fileUpload(const QString& file, const QByteArray& field, const QByteArray& fileName,
                                   const QByteArray& contentType) {
  auto device = std::make_unique<QFile>(file);
  if (!device->open(QIODevice::ReadOnly))
    return Result<QHttpMultiPart*>::failure(QStringLiteral("Cannot read %1: %2").arg(file, device->errorString()));
  auto* body = new QHttpMultiPart(QHttpMultiPart::FormDataType);
  // Letters and digits only, so the Content-Type parameter needs no quoting.
  QByteArray boundary = "ekyc-";
  for (int i = 0; i < 4; ++i) boundary += QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0');
  body->setBoundary(boundary);
  QHttpPart part;
  part.setRawHeader("Content-Disposition", "form-data; name=\"" + field + "\"; filename=\"" + fileName + "\"");
  part.setRawHeader("Content-Type", contentType);
  part.setBodyDevice(device.get());
  device.release()->setParent(body);
  body->append(part);
  return body;
}

HeaderList withBoundary(HeaderList headers, const QHttpMultiPart& body) {
  for (auto& [name, value] : headers) {
    if (name.compare("Content-Type", Qt::CaseInsensitive) == 0) {
      // A hand-set multipart type without its boundary would make Qt drop the boundary.
      value += "; boundary=" + body.boundary();
      break;
    }
  }
  return headers;
}

void watch(QNetworkReply* reply, const Limits& limits, std::function<void(Outcome)> done) {
  auto w = std::make_shared<Watch>();
  w->reply = reply;
  w->scope = new QObject(reply);
  w->bodyMs = limits.bodyMs;
  w->done = std::move(done);

  auto timedOut = [w] {
    Outcome o;
    o.end = End::TimedOut;
    w->finish(std::move(o));
  };
  auto makeTimer = [&](const char* name) {
    auto* t = new QTimer(w->scope);
    t->setObjectName(QLatin1String(name));
    t->setSingleShot(true);
    QObject::connect(t, &QTimer::timeout, w->scope, timedOut);
    return t;
  };
  w->bodyTimer = makeTimer("body");
  if (limits.wholeMs > 0) makeTimer("whole")->start(limits.wholeMs);
  if (limits.headersMs > 0) makeTimer("headers")->start(limits.headersMs);

  QObject::connect(reply, &QNetworkReply::metaDataChanged, w->scope, [w] { w->noteHeaders(); });
  QObject::connect(reply, &QNetworkReply::readyRead, w->scope, [w] { w->noteHeaders(); });
  QObject::connect(reply, &QNetworkReply::finished, w->scope, [w] { w->onFinished(); });
  // A reply deleted from outside still completes the call, except while the application
  // shuts down, when the callers' objects may be gone already.
  QObject::connect(reply, &QObject::destroyed, w->scope, [w] {
    if (QCoreApplication::closingDown()) {
      w->over = true;
      return;
    }
    Outcome o;
    o.error = QStringLiteral("Request cancelled");
    w->finish(std::move(o));
  });
  if (reply->isFinished()) later([w] { w->onFinished(); });
}

void later(std::function<void()> task) {
  QTimer::singleShot(0, QCoreApplication::instance(), std::move(task));
}

}  // namespace ApiNetwork
