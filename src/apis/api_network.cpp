#include "apis/api_network.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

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

// A jar that keeps nothing: the clients send their own headers only, whatever an answer sets.
class NoCookies : public QNetworkCookieJar {
 public:
  using QNetworkCookieJar::QNetworkCookieJar;
  QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
  bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// Managers taken out of service after a transfer was given up mid-answer. Qt's network thread
// of such a manager may go on parsing a hostile answer (a header of many megabytes) for minutes,
// and every later request through it would wait behind that. Once its last reply is gone it is
// deleted on a thread of its own, since its destructor waits for that network thread.
struct ManagerPool {
  QPointer<QNetworkAccessManager> current;
  std::vector<QNetworkAccessManager*> retired;  // alive until reaped; only the pool deletes them

  static ManagerPool& instance() {
    static ManagerPool pool;
    return pool;
  }

  QNetworkAccessManager& active() {
    if (!current) {
      current = new QNetworkAccessManager(QCoreApplication::instance());
      current->setCookieJar(new NoCookies(current));
    }
    return *current;
  }

  void retire(QNetworkAccessManager* manager) {
    if (!manager || manager != current) return;
    current = nullptr;
    manager->setParent(nullptr);
    retired.push_back(manager);
    for (QNetworkReply* reply : manager->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly))
      QObject::connect(reply, &QObject::destroyed, manager, [manager] { later([manager] { reapWhenIdle(manager); }); });
    later([manager] { reapWhenIdle(manager); });
  }

  static void reapWhenIdle(QNetworkAccessManager* manager) {
    auto& list = instance().retired;
    const auto it = std::find(list.begin(), list.end(), manager);
    if (it == list.end() || !manager->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly).isEmpty()) return;
    list.erase(it);
    // Never stopped: at exit it may still be waiting for a busy network thread.
    static QThread* reaper = [] {
      auto* thread = new QThread;
      thread->setObjectName(QStringLiteral("ekyc network reaper"));
      thread->start();
      return thread;
    }();
    manager->moveToThread(reaper);
    QMetaObject::invokeMethod(manager, [manager] { delete manager; }, Qt::QueuedConnection);
  }
};

// A body that Qt may read once: asked to rewind after reading began, for sending the request
// again on a new connection, it refuses, and the transfer fails instead. An empty body refuses
// always: Qt asks only to send again, and a request without content is whole once its head has
// gone out, which nothing here can see.
class SinglePassBody : public QIODevice {
 public:
  SinglePassBody(QByteArray head, std::unique_ptr<QIODevice> middle, QByteArray tail)
      : head_(std::move(head)), middle_(std::move(middle)), tail_(std::move(tail)) {
    total_ = head_.size() + (middle_ ? middle_->size() : 0) + tail_.size();
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  }

  bool isSequential() const override { return true; }
  qint64 size() const override { return total_; }
  qint64 bytesAvailable() const override { return total_ - read_; }
  bool atEnd() const override { return read_ >= total_; }
  bool reset() override { return total_ > 0 && read_ == 0; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    qint64 done = 0;
    while (done < maxSize && read_ < total_) {
      qint64 n = 0;
      const qint64 middleSize = middle_ ? middle_->size() : 0;
      if (read_ < head_.size()) {
        n = qMin(maxSize - done, head_.size() - read_);
        std::memcpy(data + done, head_.constData() + read_, static_cast<size_t>(n));
      } else if (read_ < head_.size() + middleSize) {
        n = middle_->read(data + done, qMin(maxSize - done, head_.size() + middleSize - read_));
        if (n <= 0) return done > 0 ? done : -1;  // the file shrank or cannot be read
      } else {
        const qint64 at = read_ - head_.size() - middleSize;
        n = qMin(maxSize - done, tail_.size() - at);
        std::memcpy(data + done, tail_.constData() + at, static_cast<size_t>(n));
      }
      done += n;
      read_ += n;
    }
    return done;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QByteArray head_;
  std::unique_ptr<QIODevice> middle_;
  QByteArray tail_;
  qint64 total_ = 0;
  qint64 read_ = 0;
};

struct Watch {
  QPointer<QNetworkReply> reply;
  QObject* scope = nullptr;  // owns our connections and timers
  QTimer* bodyTimer = nullptr;
  bool headersSeen = false;
  bool over = false;
  int bodyMs = 0;
  qint64 maxAnswerBytes = kMaxAnswerBytes;
  QByteArray body;  // what has arrived so far
  std::function<void(Outcome)> done;

  void finish(Outcome outcome) {
    if (over) return;
    over = true;
    scope->deleteLater();
    if (reply) {
      if (reply->isRunning()) {
        // Given up mid-answer: the manager's network thread may stay busy with it.
        ManagerPool::instance().retire(reply->manager());
        reply->abort();
      }
      reply->deleteLater();
    }
    auto callback = std::move(done);
    callback(std::move(outcome));
  }

  void cancel() {
    Outcome o;
    o.error = QStringLiteral("Request cancelled");
    finish(std::move(o));
  }

  void tooLarge() {
    Outcome o;
    o.error = QStringLiteral("Answer larger than %1 bytes").arg(maxAnswerBytes);
    finish(std::move(o));
  }

  void noteHeaders() {
    if (headersSeen || !reply) return;
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return;
    headersSeen = true;
    if (auto* t = scope->findChild<QTimer*>(QStringLiteral("headers"))) t->stop();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > maxAnswerBytes) return tooLarge();
    if (bodyMs > 0) bodyTimer->start(bodyMs);
  }

  // Takes what Qt holds of the answer, which lets its network thread read on; an answer that
  // would grow beyond the limit ends here.
  void take() {
    if (over || !reply) return;
    const qint64 available = reply->bytesAvailable();
    if (available <= 0) return;
    if (body.size() + available > maxAnswerBytes) return tooLarge();
    body += reply->read(available);
  }

  void onFinished() {
    take();
    if (over || !reply) return;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    Outcome outcome;
    if (status.isValid() && isHttpLevelError(reply->error())) {
      outcome.end = End::Answer;
      outcome.answer.statusCode = status.toInt();
      for (const auto& pair : reply->rawHeaderPairs()) outcome.answer.headers.append({pair.first, pair.second});
      outcome.answer.body = std::move(body);
    } else {
      outcome.end = End::Failed;
      outcome.error = reply->errorString();
    }
    finish(std::move(outcome));
  }
};

}  // namespace

QNetworkAccessManager& manager() { return ManagerPool::instance().active(); }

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

bool isSafeHeaderValue(const QByteArray& value) {
  for (qsizetype i = 0; i < value.size(); ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    if (c < 0x20 || c == 0x7F) return false;
    // U+0080 to U+009F in UTF-8
    if (c == 0xC2 && i + 1 < value.size() && static_cast<unsigned char>(value[i + 1]) <= 0x9F) return false;
  }
  return true;
}

Result<QNetworkRequest> makeRequest(const QUrl& url, const HeaderList& headers) {
  QNetworkRequest request(url);
  for (const auto& [name, value] : headers) {
    if (name.isEmpty() || name.contains(':') || name.contains(' ') || !isSafeHeaderValue(name) ||
        !isSafeHeaderValue(value))
      return Result<QNetworkRequest>::failure(QStringLiteral("Refused to send the header \"%1\": it holds a control character")
                                                  .arg(QString::fromUtf8(name).toHtmlEscaped()));
    request.setRawHeader(name, value);
  }
  // Answers are delivered as received, a redirect too.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  // Over HTTP/2 Qt grants the server more data as fast as it arrives, whatever the reader has
  // taken, so the bound on reading ahead holds over HTTP/1.1 only.
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  if (!extraCas().isEmpty()) tls.addCaCertificates(extraCas());
  request.setSslConfiguration(tls);
  return request;
}

std::unique_ptr<QIODevice> bytesBody(const QByteArray& bytes) {
  return std::make_unique<SinglePassBody>(bytes, nullptr, QByteArray());
}

Result<FileUpload> fileUpload(const QString& file, const QByteArray& field, const QByteArray& fileName,
                              const QByteArray& contentType) {
  auto device = std::make_unique<QFile>(file);
  if (!device->open(QIODevice::ReadOnly))
    return Result<FileUpload>::failure(QStringLiteral("Cannot read %1: %2").arg(file, device->errorString()));
  // Letters and digits only, so the Content-Type parameter needs no quoting.
  QByteArray boundary = "ekyc-";
  for (int i = 0; i < 4; ++i) boundary += QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0');
  const QByteArray head = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + field + "\"; filename=\"" +
                          fileName + "\"\r\nContent-Type: " + contentType + "\r\n\r\n";
  const QByteArray tail = "\r\n--" + boundary + "--\r\n";
  FileUpload upload;
  upload.body = std::make_unique<SinglePassBody>(head, std::move(device), tail);
  upload.boundary = boundary;
  return upload;
}

HeaderList withBoundary(HeaderList headers, const QByteArray& boundary) {
  for (auto& [name, value] : headers) {
    if (name.compare("Content-Type", Qt::CaseInsensitive) == 0) {
      value += "; boundary=" + boundary;
      break;
    }
  }
  return headers;
}

namespace {

// Bounds how far Qt's network thread reads the answer ahead of the reader. The size must reach
// that thread after the transfer has started there: a GET starts inside get(), an upload only
// once the event loop runs, and a size given before that is lost. So it is given at once and
// again right after Qt has started the transfer, before any answer can have arrived.
void boundReadAhead(QNetworkReply* reply) {
  reply->setReadBufferSize(kReadAheadBytes);
  QMetaObject::invokeMethod(reply, [reply] { reply->setReadBufferSize(kReadAheadBytes); }, Qt::QueuedConnection);
}

}  // namespace

QNetworkReply* get(const QNetworkRequest& request) {
  QNetworkReply* reply = manager().get(request);
  boundReadAhead(reply);
  return reply;
}

Result<QNetworkReply*> sendGet(const QUrl& url, const HeaderList& headers) {
  Result<QNetworkRequest> request = makeRequest(url, headers);
  if (!request.ok()) return Result<QNetworkReply*>::failure(request.error());
  return get(request.value());
}

Result<QNetworkReply*> sendPost(const QUrl& url, const HeaderList& headers, std::unique_ptr<QIODevice> body) {
  Result<QNetworkRequest> request = makeRequest(url, headers);
  if (!request.ok()) return Result<QNetworkReply*>::failure(request.error());
  QNetworkRequest& r = request.value();
  // With a known length and no buffering Qt reads the body as it sends it, and cannot rewind it.
  r.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
  r.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
  QNetworkReply* reply = manager().post(r, body.get());
  boundReadAhead(reply);
  body.release()->setParent(reply);
  return reply;
}

Stop watch(QNetworkReply* reply, const Limits& limits, std::function<void(Outcome)> done) {
  auto w = std::make_shared<Watch>();
  w->reply = reply;
  w->scope = new QObject(reply);
  w->bodyMs = limits.bodyMs;
  w->maxAnswerBytes = limits.maxAnswerBytes;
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

  // A reply issued elsewhere would still be read whole by Qt's network thread.
  if (reply->readBufferSize() == 0) boundReadAhead(reply);
  QObject::connect(reply, &QNetworkReply::metaDataChanged, w->scope, [w] { w->noteHeaders(); });
  QObject::connect(reply, &QNetworkReply::readyRead, w->scope, [w] {
    w->noteHeaders();
    w->take();
  });
  QObject::connect(reply, &QNetworkReply::finished, w->scope, [w] { w->onFinished(); });
  // A reply deleted from outside still completes the call, except while the application
  // shuts down, when the callers' objects may be gone already.
  QObject::connect(reply, &QObject::destroyed, w->scope, [w] {
    if (QCoreApplication::closingDown()) {
      w->over = true;
      return;
    }
    w->cancel();
  });
  if (reply->isFinished()) later([w] { w->onFinished(); });
  return [weak = std::weak_ptr<Watch>(w)] {
    if (const std::shared_ptr<Watch> watched = weak.lock()) watched->cancel();
  };
}

void later(std::function<void()> task) {
  QTimer::singleShot(0, QCoreApplication::instance(), std::move(task));
}

}  // namespace ApiNetwork
