#include "apis/api_network.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QPointer>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "apis/api_timeouts.h"
#include "apis/http_response_reader.h"

namespace ApiNetwork {

namespace {

// How much of the connection Qt may buffer ahead of the reader, and how much of a request body
// is handed to the socket ahead of what has gone out.
constexpr qint64 kSocketBufferBytes = 256 * 1024;
constexpr qint64 kReadPieceBytes = 64 * 1024;

QMutex& caMutex() {
  static QMutex mutex;
  return mutex;
}

QList<QSslCertificate>& extraCas() {
  static QList<QSslCertificate> certificates;
  return certificates;
}

class Exchange;

// One call, from send() until its `done` has run. The request part is fixed before the
// transfer starts; `done` and `over` belong to the UI thread, `exchange` to the network thread.
struct Call {
  QUrl url;
  HeaderList headers;
  std::optional<Body> body;
  Limits limits;
  int headEndMs = 0;
  Prepare prepare;
  QObject* reading = nullptr;  // where `prepare` runs
  std::function<void(Outcome)> done;
  bool over = false;
  std::atomic<bool> stopped{false};
  std::atomic<bool> headersSeen{false};
  QPointer<Exchange> exchange;
};

// The calls whose `done` has not run yet (UI thread).
std::vector<std::shared_ptr<Call>>& calls() {
  static std::vector<std::shared_ptr<Call>> list;
  return list;
}

void deliver(const std::shared_ptr<Call>& call, Outcome outcome) {
  if (call->over) return;
  call->over = true;
  auto& list = calls();
  list.erase(std::remove(list.begin(), list.end(), call), list.end());
  auto done = std::move(call->done);
  done(std::move(outcome));
}

// The network thread and the reading thread, with an object in each to run work there. They
// are asked to end before the application object goes, since they hand their results to it.
class Threads {
 public:
  static Threads& get() {
    static Threads* threads = nullptr;
    if (!threads) {
      threads = new Threads;
      qAddPostRoutine([] {
        Threads* ending = threads;
        threads = nullptr;  // a later application object starts anew; these are never deleted
        ending->end();
      });
    }
    return *threads;
  }

  QObject* network() const { return networkContext_; }
  QObject* reading() const { return readingContext_; }

 private:
  Threads() {
    start(network_, networkContext_, "ekyc network");
    start(reading_, readingContext_, "ekyc answers");
  }

  static void start(QThread& thread, QObject*& context, const char* name) {
    thread.setObjectName(QLatin1String(name));
    context = new QObject;
    context->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, context, &QObject::deleteLater);
    thread.start();
  }

  void end();

  QThread network_, reading_;
  QObject* networkContext_ = nullptr;
  QObject* readingContext_ = nullptr;
};

// One request on a connection of its own, on the network thread.
class Exchange : public QObject {
 public:
  explicit Exchange(std::shared_ptr<Call> call) : call_(std::move(call)), reader_(call_->limits.maxAnswerBytes) {
    call_->exchange = this;
  }

  void start();

  // Closes the connection without an outcome: the caller has one already.
  void abandon() {
    ended_ = true;
    close();
    deleteLater();
  }

 private:
  void arm(QTimer& timer, int ms, End end, const QString& error) {
    if (ms <= 0) return;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, this, [this, end, error] {
      Outcome o;
      o.end = end;
      o.error = error;
      finish(std::move(o));
    });
    timer.start(ms);
  }

  void fail(const QString& error) {
    Outcome o;
    o.error = error;
    finish(std::move(o));
  }

  QByteArray head(qint64 bodySize) const;
  void onConnected();
  void pumpBody();
  void onReadyRead();
  void onClosed();
  void finishWithAnswer();
  void finish(Outcome outcome);

  void close() {
    for (QTimer* t : {&whole_, &headers_, &body_, &headEnd_}) t->stop();
    if (socket_) {
      socket_->disconnect(this);
      socket_->abort();
    }
  }

  std::shared_ptr<Call> call_;
  HttpResponseReader reader_;
  QTcpSocket* socket_ = nullptr;
  QTimer whole_, headers_, body_, headEnd_;
  std::unique_ptr<QFile> file_;
  int bodyPart_ = 0;  // 0 head, 1 file, 2 tail, 3 all written
  qint64 partOffset_ = 0;
  qint64 fileLeft_ = 0;
  bool ended_ = false;
};

void Threads::end() {
  // Connections still open are closed; their callers hear nothing more.
  QMetaObject::invokeMethod(
      networkContext_,
      [context = networkContext_] {
        for (QObject* child : context->children())
          if (auto* e = dynamic_cast<Exchange*>(child)) e->abandon();
      },
      Qt::BlockingQueuedConnection);
  for (QThread* t : {&network_, &reading_}) {
    t->quit();
    t->wait(5000);
  }
}

QSslConfiguration tlsConfiguration() {
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  {
    QMutexLocker lock(&caMutex());
    if (!extraCas().isEmpty()) tls.addCaCertificates(extraCas());
  }
  tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
  // HTTP/2 would let the server send ahead of the reader: it is never offered.
  tls.setAllowedNextProtocols({QByteArrayLiteral("http/1.1")});
  return tls;
}

void Exchange::start() {
  const bool tls = call_->url.scheme() == QLatin1String("https");
  if (tls) {
    auto* secure = new QSslSocket(this);
    secure->setSslConfiguration(tlsConfiguration());
    QObject::connect(secure, &QSslSocket::encrypted, this, &Exchange::onConnected);
    QObject::connect(secure, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
      fail(errors.isEmpty() ? QStringLiteral("TLS handshake failed") : errors.first().errorString());
    });
    socket_ = secure;
  } else {
    socket_ = new QTcpSocket(this);
    QObject::connect(socket_, &QTcpSocket::connected, this, &Exchange::onConnected);
  }
  socket_->setReadBufferSize(kSocketBufferBytes);
  QObject::connect(socket_, &QTcpSocket::readyRead, this, &Exchange::onReadyRead);
  QObject::connect(socket_, &QTcpSocket::bytesWritten, this, &Exchange::pumpBody);
  QObject::connect(socket_, &QTcpSocket::disconnected, this, &Exchange::onClosed);
  QObject::connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
    if (error == QAbstractSocket::RemoteHostClosedError) return onClosed();
    fail(socket_->errorString());
  });
  const Limits& limits = call_->limits;
  arm(whole_, limits.wholeMs, End::TimedOut, {});
  arm(headers_, limits.headersMs, End::TimedOut, {});
  const QString host = call_->url.host();
  const quint16 port = static_cast<quint16>(call_->url.port(tls ? 443 : 80));
  if (tls)
    static_cast<QSslSocket*>(socket_)->connectToHostEncrypted(host, port);
  else
    socket_->connectToHost(host, port);
}

QByteArray Exchange::head(qint64 bodySize) const {
  const QUrl& url = call_->url;
  QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
  if (target.isEmpty()) target = "/";
  if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
  QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
  if (host.contains(':')) host = '[' + host + ']';
  if (url.port() != -1) host += ':' + QByteArray::number(url.port());
  QByteArray text = (call_->body ? "POST " : "GET ") + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
  for (const auto& [name, value] : call_->headers) text += name + ": " + value + "\r\n";
  if (call_->body) text += "Content-Length: " + QByteArray::number(bodySize) + "\r\n";
  text += "Accept-Encoding: gzip, deflate\r\nConnection: close\r\n\r\n";
  return text;
}

void Exchange::onConnected() {
  qint64 size = 0;
  if (call_->body) {
    const Body& body = *call_->body;
    if (!body.file.isEmpty()) {
      file_ = std::make_unique<QFile>(body.file);
      if (!file_->open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot read %1: %2").arg(body.file, file_->errorString()));
      fileLeft_ = file_->size();
    }
    size = body.head.size() + fileLeft_ + body.tail.size();
  }
  socket_->write(head(size));
  if (!call_->body) bodyPart_ = 3;
  pumpBody();
}

// Hands the body to the socket piece by piece as it goes out, the file read as it is sent.
void Exchange::pumpBody() {
  if (ended_ || !call_->body || bodyPart_ == 3) return;
  const Body& body = *call_->body;
  while (bodyPart_ < 3 && socket_->bytesToWrite() < kSocketBufferBytes) {
    if (bodyPart_ == 1) {
      if (fileLeft_ == 0) {
        bodyPart_ = 2;
        partOffset_ = 0;
        continue;
      }
      const QByteArray piece = file_->read(qMin(fileLeft_, kReadPieceBytes));
      if (piece.isEmpty()) return fail(QStringLiteral("Cannot read %1: it changed while it was sent").arg(body.file));
      fileLeft_ -= piece.size();
      socket_->write(piece);
      continue;
    }
    const QByteArray& part = bodyPart_ == 0 ? body.head : body.tail;
    const qint64 n = qMin<qint64>(part.size() - partOffset_, kReadPieceBytes);
    if (n > 0) socket_->write(part.constData() + partOffset_, n);
    partOffset_ += n;
    if (partOffset_ >= part.size()) {
      ++bodyPart_;
      partOffset_ = 0;
    }
  }
}

void Exchange::onReadyRead() {
  char buffer[16 * 1024];
  while (!ended_ && socket_->bytesAvailable() > 0) {
    const qint64 n = socket_->read(buffer, sizeof buffer);
    if (n <= 0) break;
    const bool begun = reader_.begun(), headed = reader_.headComplete();
    const HttpResponseReader::State state = reader_.feed(buffer, n);
    if (!begun && reader_.begun())
      arm(headEnd_, call_->headEndMs, End::Failed,
          QStringLiteral("The answer's headers did not end within %1 ms").arg(call_->headEndMs));
    if (!headed && reader_.headComplete()) {
      headers_.stop();
      headEnd_.stop();
      call_->headersSeen = true;
      arm(body_, call_->limits.bodyMs, End::TimedOut, {});
    }
    if (state == HttpResponseReader::State::Failed) return fail(reader_.error());
    if (state == HttpResponseReader::State::Complete) return finishWithAnswer();
  }
}

void Exchange::onClosed() {
  if (ended_) return;
  onReadyRead();  // what arrived before the close
  if (ended_) return;
  if (reader_.closed() != HttpResponseReader::State::Complete) return fail(reader_.error());
  finishWithAnswer();
}

void Exchange::finishWithAnswer() {
  Outcome o;
  o.end = End::Answer;
  o.answer.statusCode = reader_.statusCode();
  o.answer.headers = reader_.headers();
  o.answer.body = reader_.takeBody();
  finish(std::move(o));
}

void Exchange::finish(Outcome outcome) {
  if (ended_) return;
  ended_ = true;
  close();
  deleteLater();
  auto result = std::make_shared<Outcome>(std::move(outcome));
  QMetaObject::invokeMethod(
      call_->reading,
      [call = call_, result] {
        if (call->stopped) return;
        if (call->prepare) call->prepare(*result);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [call, result] { deliver(call, std::move(*result)); }, Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
}

void stopCall(const std::shared_ptr<Call>& call) {
  if (call->over) return;
  call->stopped = true;
  QMetaObject::invokeMethod(
      Threads::get().network(),
      [call] {
        if (call->exchange) call->exchange->abandon();
      },
      Qt::QueuedConnection);
  Outcome o;
  o.error = QStringLiteral("Request cancelled");
  deliver(call, std::move(o));
}

QByteArray randomBoundary() {
  // Letters and digits only, so the Content-Type parameter needs no quoting.
  QByteArray boundary = "ekyc-";
  for (int i = 0; i < 4; ++i) boundary += QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0');
  return boundary;
}

}  // namespace

void setExtraCaCertificates(const QList<QSslCertificate>& certificates) {
  QMutexLocker lock(&caMutex());
  extraCas() = certificates;
}

QList<QSslCertificate> extraCaCertificates() {
  QMutexLocker lock(&caMutex());
  return extraCas();
}

std::optional<QUrl> wireUrl(const QString& text) {
  QUrl url = QUrl::fromEncoded(text.toUtf8(), QUrl::TolerantMode);
  const QString scheme = url.scheme();
  if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
    return std::nullopt;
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

Body bytesBody(const QByteArray& bytes) { return Body{bytes, QString(), QByteArray()}; }

Result<FileUpload> fileUpload(const QString& file, const QByteArray& field, const QByteArray& fileName,
                              const QByteArray& contentType) {
  QFile device(file);
  if (!device.open(QIODevice::ReadOnly))
    return Result<FileUpload>::failure(QStringLiteral("Cannot read %1: %2").arg(file, device.errorString()));
  const QByteArray boundary = randomBoundary();
  FileUpload upload;
  upload.body.head = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + field + "\"; filename=\"" + fileName +
                     "\"\r\nContent-Type: " + contentType + "\r\n\r\n";
  upload.body.file = file;
  upload.body.tail = "\r\n--" + boundary + "--\r\n";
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

Result<Stop> send(const QUrl& url, const HeaderList& headers, std::optional<Body> body, const Limits& limits,
                  Prepare prepare, std::function<void(Outcome)> done) {
  for (const auto& [name, value] : headers) {
    if (name.isEmpty() || name.contains(':') || name.contains(' ') || !isSafeHeaderValue(name) ||
        !isSafeHeaderValue(value))
      return Result<Stop>::failure(QStringLiteral("Refused to send the header \"%1\": it holds a control character")
                                       .arg(QString::fromUtf8(name).toHtmlEscaped()));
  }
  auto call = std::make_shared<Call>();
  call->url = url;
  call->headers = headers;
  call->body = std::move(body);
  call->limits = limits;
  call->headEndMs = ApiTimeouts::current().answerHeadMs;
  call->prepare = std::move(prepare);
  call->done = std::move(done);
  call->reading = Threads::get().reading();
  calls().push_back(call);
  QMetaObject::invokeMethod(
      Threads::get().network(),
      [call, context = Threads::get().network()] {
        if (call->stopped) return;
        auto* exchange = new Exchange(call);
        exchange->setParent(context);
        exchange->start();
      },
      Qt::QueuedConnection);
  return Stop([weak = std::weak_ptr<Call>(call)] {
    if (const std::shared_ptr<Call> c = weak.lock()) stopCall(c);
  });
}

void later(std::function<void()> task) {
  QTimer::singleShot(0, QCoreApplication::instance(), std::move(task));
}

void awayFromUi(std::function<void()> work, std::function<void()> then) {
  QMetaObject::invokeMethod(
      Threads::get().reading(),
      [work = std::move(work), then = std::move(then)]() mutable {
        work();
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(then), Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
}

std::vector<InFlight> inFlight() {
  std::vector<InFlight> list;
  for (const auto& call : calls()) list.push_back({call->url, call->limits, call->headersSeen.load()});
  return list;
}

void stopAll() {
  const auto running = calls();
  for (const auto& call : running) stopCall(call);
}

}  // namespace ApiNetwork
