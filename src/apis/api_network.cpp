#include "apis/api_network.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "apis/api_timeouts.h"

namespace ApiNetwork {

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kMaxIdleSeconds = 50;

QMutex& caMutex() {
  static QMutex mutex;
  return mutex;
}

// The extra CA certificates, and the same as PEM, encoded once when they are set rather than
// for every call.
struct ExtraCas {
  QList<QSslCertificate> certificates;
  QByteArray pem;
};

ExtraCas& extraCas() {
  static ExtraCas cas;
  return cas;
}

QByteArray extraCaPem() {
  QMutexLocker lock(&caMutex());
  return extraCas().pem;
}

// One call, from send() until its `done` has run. The request part is fixed before the
// transfer starts; `done` and `over` belong to the UI thread.
struct Call {
  QUrl url;
  HeaderList headers;
  std::optional<Body> body;
  Limits limits;
  int headEndMs = 0;
  QByteArray caPem;  // extra CA certificates when the call was made
  Prepare prepare;
  QObject* reading = nullptr;  // where `prepare` runs
  std::function<void(Outcome)> done;
  bool over = false;
  std::atomic<bool> stopped{false};
  std::atomic<bool> headersSeen{false};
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

// The ended transfer's outcome goes to the reading thread, where the client's Prepare reads it,
// and from there to the UI thread; both keep the order in which the transfers ended.
void handOver(const std::shared_ptr<Call>& call, Outcome outcome) {
  auto result = std::make_shared<Outcome>(std::move(outcome));
  QMetaObject::invokeMethod(
      call->reading,
      [call, result] {
        if (call->stopped) return;
        if (call->prepare) call->prepare(*result);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [call, result] { deliver(call, std::move(*result)); }, Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
}

QString tooLargeText(qint64 maxBytes) { return QStringLiteral("Answer larger than %1 bytes").arg(maxBytes); }
QString headTooLargeText() { return QStringLiteral("Answer headers larger than %1 bytes").arg(kMaxHeadBytes); }

QByteArray trimmed(const char* data, std::size_t size) { return QByteArray(data, static_cast<qsizetype>(size)).trimmed(); }

// One request on one easy handle, on the network thread. The callbacks carry the module's rules
// (the bounds, no resend, the framing curl lets through); curl carries the protocol.
class Transfer {
 public:
  Transfer(std::shared_ptr<Call> call, CURLSH* share);
  ~Transfer() {
    curl_easy_cleanup(easy_);
    curl_slist_free_all(headerList_);
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Fails without sending anything (the file cannot be read, say).
  std::optional<Outcome> prepare();
  CURL* easy() const { return easy_; }
  const std::shared_ptr<Call>& call() const { return call_; }

  // The outcome of the first limit passed by `now`, if any.
  std::optional<Outcome> expired(Clock::time_point now) const;
  std::optional<Clock::time_point> nextDeadline() const;
  // What became of the transfer once curl has ended it.
  Outcome outcome(CURLcode result);

 private:
  enum class Limit { Whole, Headers, HeadEnd, Body };
  struct Deadline {
    Limit limit;
    Clock::time_point at;
  };

  static size_t onHeader(char* data, size_t size, size_t count, void* self);
  static size_t onBody(char* data, size_t size, size_t count, void* self);
  static int onProgress(void* self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t);
  static size_t onRead(char* buffer, size_t size, size_t count, void* self);
  static int onSeek(void* self, curl_off_t offset, int origin);
  static int onPrereq(void* self, char*, char*, int, int);
  static CURLcode onTlsContext(CURL*, void* context, void*);
  void noteCloseDelimited();

  size_t header(const char* data, size_t size);
  size_t read(char* buffer, size_t size);
  size_t refuse(const QString& why) {
    if (failure_.isEmpty()) failure_ = why;
    return 0;
  }
  void arm(Limit limit, int ms) {
    disarm(limit);
    if (ms > 0) deadlines_.push_back({limit, Clock::now() + std::chrono::milliseconds(ms)});
  }
  void disarm(Limit limit) {
    deadlines_.erase(std::remove_if(deadlines_.begin(), deadlines_.end(), [limit](const Deadline& d) { return d.limit == limit; }),
                     deadlines_.end());
  }

  std::shared_ptr<Call> call_;
  CURL* easy_ = nullptr;
  curl_slist* headerList_ = nullptr;
  QByteArray url_;
  char curlError_[CURL_ERROR_SIZE] = {};
  QString failure_;  // a rule of ours that ended the transfer
  std::vector<Deadline> deadlines_;
  int sends_ = 0;

  // The request body: head, file, tail, read as it is sent.
  std::unique_ptr<QFile> file_;
  qint64 fileLeft_ = 0;
  int bodyPart_ = 0;  // 0 head, 1 file, 2 tail, 3 all handed over
  qint64 partOffset_ = 0;
  qint64 bodyHandedOver_ = 0;

  // The answer.
  qint64 headBytes_ = 0;
  bool finalAnswer_ = false;  // the status line of a final (not 1xx) answer has arrived
  bool headComplete_ = false;
  int status_ = 0;
  std::optional<qint64> length_;
  bool http1_ = false;
  bool closeDelimitedOverTls_ = false;
  std::shared_ptr<std::atomic<bool>> closeNotify_;
  HeaderList headers_;
  QByteArray body_;
};

Transfer::Transfer(std::shared_ptr<Call> call, CURLSH* share) : call_(std::move(call)), easy_(curl_easy_init()) {
  url_ = call_->url.toEncoded();
  curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);
  curl_easy_setopt(easy_, CURLOPT_SHARE, share);
  curl_easy_setopt(easy_, CURLOPT_URL, url_.constData());
  curl_easy_setopt(easy_, CURLOPT_PATH_AS_IS, 1L);  // "//" after the host goes out as written
  curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, curlError_);
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  // A request sent just as the server closes its idle connection is lost and, since nothing is
  // sent twice, fails: a connection idle this long, less than the servers' usual minute, is not
  // used again.
  curl_easy_setopt(easy_, CURLOPT_MAXAGE_CONN, kMaxIdleSeconds);
  curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "");  // every coding curl can decode
  curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy_, CURLOPT_SSL_CTX_FUNCTION, &Transfer::onTlsContext);
  if (!call_->caPem.isEmpty()) {
    // curl only reads the bytes; the call's copy keeps them alive, shared with the setting's.
    curl_blob blob{const_cast<char*>(call_->caPem.constData()), static_cast<size_t>(call_->caPem.size()), CURL_BLOB_NOCOPY};
    curl_easy_setopt(easy_, CURLOPT_CAINFO_BLOB, &blob);  // besides the system's
  }
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
  curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(easy_, CURLOPT_PREREQFUNCTION, &Transfer::onPrereq);
  curl_easy_setopt(easy_, CURLOPT_PREREQDATA, this);
  // curl's own "Accept: */*" and "Expect: 100-continue" are not sent; an empty value goes out
  // as "Name;" in curl's list, since "Name:" would remove the header.
  for (const auto& [name, value] : call_->headers)
    headerList_ = curl_slist_append(headerList_, (value.isEmpty() ? name + ';' : name + ": " + value).constData());
  headerList_ = curl_slist_append(headerList_, "Accept:");
  headerList_ = curl_slist_append(headerList_, "Expect:");
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);
}

std::optional<Outcome> Transfer::prepare() {
  const Limits& limits = call_->limits;
  arm(Limit::Whole, limits.wholeMs);
  arm(Limit::Headers, limits.headersMs);
  if (!call_->body) {
    curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    return std::nullopt;
  }
  const Body& body = *call_->body;
  if (!body.file.isEmpty()) {
    file_ = std::make_unique<QFile>(body.file);
    if (!file_->open(QIODevice::ReadOnly)) {
      Outcome o;
      o.error = QStringLiteral("Cannot read %1: %2").arg(body.file, file_->errorString());
      return o;
    }
    fileLeft_ = file_->size();
  }
  // Never CURLOPT_POSTFIELDS: curl sends those again, unasked, on a reused connection that
  // turns out dead. A body read by callback, which cannot be rewound, is sent once.
  curl_easy_setopt(easy_, CURLOPT_POST, 1L);
  curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE,
                   static_cast<curl_off_t>(body.head.size() + fileLeft_ + body.tail.size()));
  curl_easy_setopt(easy_, CURLOPT_READFUNCTION, &Transfer::onRead);
  curl_easy_setopt(easy_, CURLOPT_READDATA, this);
  curl_easy_setopt(easy_, CURLOPT_SEEKFUNCTION, &Transfer::onSeek);
  curl_easy_setopt(easy_, CURLOPT_SEEKDATA, this);
  return std::nullopt;
}

std::optional<Outcome> Transfer::expired(Clock::time_point now) const {
  for (const Deadline& d : deadlines_) {
    if (now < d.at) continue;
    Outcome o;
    if (d.limit == Limit::HeadEnd) {
      o.error = QStringLiteral("The answer's headers did not end within %1 ms").arg(call_->headEndMs);
    } else {
      o.end = End::TimedOut;
    }
    return o;
  }
  return std::nullopt;
}

std::optional<Clock::time_point> Transfer::nextDeadline() const {
  std::optional<Clock::time_point> next;
  for (const Deadline& d : deadlines_)
    if (!next || d.at < *next) next = d.at;
  return next;
}

Outcome Transfer::outcome(CURLcode result) {
  Outcome o;
  if (!failure_.isEmpty()) {
    o.error = failure_;
  } else if (result == CURLE_OK && closeDelimitedOverTls_ && !(closeNotify_ && *closeNotify_)) {
    o.error = QStringLiteral("The connection was cut before the answer was complete (no TLS close_notify)");
  } else if (result == CURLE_OK && finalAnswer_ && headComplete_) {
    o.end = End::Answer;
    o.answer.statusCode = status_;
    o.answer.headers = std::move(headers_);
    o.answer.body = std::move(body_);
  } else if (result == CURLE_OK) {
    o.error = QStringLiteral("The server sent no complete answer");
  } else if (result == CURLE_OUT_OF_MEMORY && !headComplete_) {
    o.error = headTooLargeText();  // curl's own bound on one header line
  } else if (result == CURLE_GOT_NOTHING) {
    o.error = QStringLiteral("The server closed the connection without answering");
  } else if (result == CURLE_PARTIAL_FILE) {
    o.error = QStringLiteral("The server closed the connection before the answer was complete");
  } else {
    o.error = curlError_[0] ? QString::fromUtf8(curlError_) : QString::fromUtf8(curl_easy_strerror(result));
  }
  return o;
}

size_t Transfer::onHeader(char* data, size_t size, size_t count, void* self) {
  return static_cast<Transfer*>(self)->header(data, size * count);
}

// Each line of every head (interim answers and trailers too) counts towards the bound; the
// final answer's status line starts the time bound of its head, and its blank line ends it.
size_t Transfer::header(const char* data, size_t size) {
  headBytes_ += static_cast<qint64>(size);
  if (headBytes_ > kMaxHeadBytes) return refuse(headTooLargeText());
  const QByteArray line(data, static_cast<qsizetype>(size));
  if (headComplete_) return size;  // a trailer
  if (line.startsWith("HTTP/")) {
    const QList<QByteArray> parts = line.simplified().split(' ');
    const int status = parts.size() >= 2 ? parts.at(1).toInt() : 0;
    if (status == 101) return refuse(QStringLiteral("The server switched protocols"));
    finalAnswer_ = status >= 200;
    status_ = status;
    http1_ = line.startsWith("HTTP/1.");
    length_.reset();
    headers_.clear();
    if (finalAnswer_) arm(Limit::HeadEnd, call_->headEndMs);
    return size;
  }
  if (line.trimmed().isEmpty()) {
    if (!finalAnswer_) return size;  // the end of an interim answer
    headComplete_ = true;
    disarm(Limit::HeadEnd);
    disarm(Limit::Headers);
    arm(Limit::Body, call_->limits.bodyMs);
    call_->headersSeen = true;
    noteCloseDelimited();
    return size;
  }
  if ((line.startsWith(' ') || line.startsWith('\t')) && !headers_.isEmpty()) {
    headers_.last().second = (headers_.last().second + ' ' + line.trimmed()).trimmed();
    return size;
  }
  const qsizetype colon = line.indexOf(':');
  if (colon <= 0) return refuse(QStringLiteral("Malformed header line"));
  const QByteArray name = trimmed(data, static_cast<size_t>(colon));
  const QByteArray value = trimmed(data + colon + 1, size - static_cast<size_t>(colon) - 1);
  if (!finalAnswer_) return size;
  // An empty framing header is no framing: reading such an answer to the close would take
  // whatever the connection carries next as its body.
  if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
    // One length, possibly repeated ("2, 2" or the header twice), never two.
    for (const QByteArray& item : value.split(',')) {
      bool number = false;
      const qint64 length = item.trimmed().toLongLong(&number);
      if (!number || length < 0 || (length_ && *length_ != length)) return refuse(QStringLiteral("Malformed Content-Length"));
      length_ = length;
    }
    if (*length_ > call_->limits.maxAnswerBytes) return refuse(tooLargeText(call_->limits.maxAnswerBytes));
  } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
    if (value.isEmpty()) return refuse(QStringLiteral("Malformed Transfer-Encoding"));
    if (value.toLower() != "chunked") return refuse(QStringLiteral("Unsupported transfer coding"));
  }
  headers_.append({name, value});
  return size;
}

size_t Transfer::onBody(char* data, size_t size, size_t count, void* self) {
  auto* t = static_cast<Transfer*>(self);
  const qint64 n = static_cast<qint64>(size * count);
  if (t->body_.size() + n > t->call_->limits.maxAnswerBytes) {
    t->refuse(tooLargeText(t->call_->limits.maxAnswerBytes));
    return 0;
  }
  t->body_.append(data, n);
  return size * count;
}

// The raw bytes of the body, before decoding.
int Transfer::onProgress(void* self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(self);
  if (received <= t->call_->limits.maxAnswerBytes) return 0;
  t->refuse(tooLargeText(t->call_->limits.maxAnswerBytes));
  return 1;
}

size_t Transfer::onRead(char* buffer, size_t size, size_t count, void* self) {
  return static_cast<Transfer*>(self)->read(buffer, size * count);
}

// Hands curl the body piece by piece, the file read as it is sent.
size_t Transfer::read(char* buffer, size_t size) {
  const Body& body = *call_->body;
  size_t given = 0;
  while (given < size && bodyPart_ < 3) {
    if (bodyPart_ == 1) {
      if (fileLeft_ == 0) {
        bodyPart_ = 2;
        partOffset_ = 0;
        continue;
      }
      const qint64 n = file_->read(buffer + given, std::min<qint64>(fileLeft_, static_cast<qint64>(size - given)));
      if (n <= 0) {
        refuse(QStringLiteral("Cannot read %1: it changed while it was sent").arg(body.file));
        return CURL_READFUNC_ABORT;
      }
      fileLeft_ -= n;
      given += static_cast<size_t>(n);
      continue;
    }
    const QByteArray& part = bodyPart_ == 0 ? body.head : body.tail;
    const qint64 n = std::min<qint64>(part.size() - partOffset_, static_cast<qint64>(size - given));
    std::memcpy(buffer + given, part.constData() + partOffset_, static_cast<size_t>(n));
    given += static_cast<size_t>(n);
    partOffset_ += n;
    if (partOffset_ >= part.size()) {
      ++bodyPart_;
      partOffset_ = 0;
    }
  }
  bodyHandedOver_ += static_cast<qint64>(given);
  return given;
}

// curl rewinds a body to send it again (on a fresh connection after a reused one died, say):
// refused, so the transfer fails instead. Only a rewind to where it already is goes.
int Transfer::onSeek(void* self, curl_off_t offset, int origin) {
  auto* t = static_cast<Transfer*>(self);
  return origin == SEEK_SET && offset == 0 && t->bodyHandedOver_ == 0 ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
}

// Called as each request is about to go out: curl tries a request again, body or not, when a
// reused connection died before any answer; it may have reached the server, so it is not sent
// twice.
int Transfer::onPrereq(void* self, char*, char*, int, int) {
  auto* t = static_cast<Transfer*>(self);
  if (++t->sends_ == 1) return CURL_PREREQFUNC_OK;
  t->refuse(QStringLiteral("The connection dropped after the request was sent; it is not sent again"));
  return CURL_PREREQFUNC_ABORT;
}

// Each TLS connection notes whether its peer has closed it with close_notify; a transfer on it
// holds the note, which outlives the connection.
int closeNotifyIndex() {
  static const int index = SSL_CTX_get_ex_new_index(
      0, nullptr, nullptr, nullptr, [](void*, void* note, CRYPTO_EX_DATA*, int, long, void*) {
        delete static_cast<std::shared_ptr<std::atomic<bool>>*>(note);
      });
  return index;
}

CURLcode Transfer::onTlsContext(CURL*, void* context, void*) {
  auto* ctx = static_cast<SSL_CTX*>(context);
  SSL_CTX_set_ex_data(ctx, closeNotifyIndex(), new std::shared_ptr<std::atomic<bool>>(std::make_shared<std::atomic<bool>>(false)));
  SSL_CTX_set_info_callback(ctx, [](const SSL* ssl, int where, int alert) {
    if ((where & SSL_CB_READ_ALERT) != SSL_CB_READ_ALERT || (alert & 0xFF) != SSL_AD_CLOSE_NOTIFY) return;
    if (auto* note = static_cast<std::shared_ptr<std::atomic<bool>>*>(
            SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), closeNotifyIndex())))
      **note = true;
  });
  return CURLE_OK;
}

// An answer that runs to the close (HTTP/1.x without a length or chunks) is complete only
// when the close is TLS's own: a cut without close_notify may be anyone's on the way.
void Transfer::noteCloseDelimited() {
  const bool framed = length_ || std::any_of(headers_.begin(), headers_.end(), [](const auto& h) {
                        return h.first.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0;
                      });
  if (framed || !http1_ || status_ == 204 || status_ == 304) return;
  curl_tlssessioninfo* tls = nullptr;
  if (curl_easy_getinfo(easy_, CURLINFO_TLS_SSL_PTR, &tls) != CURLE_OK || !tls || tls->backend == CURLSSLBACKEND_NONE ||
      !tls->internals)
    return;
  closeDelimitedOverTls_ = true;
  if (auto* note = static_cast<std::shared_ptr<std::atomic<bool>>*>(
          SSL_CTX_get_ex_data(SSL_get_SSL_CTX(static_cast<SSL*>(tls->internals)), closeNotifyIndex())))
    closeNotify_ = *note;
}

// The curl multi handle on the network thread: transfers started, stopped and ended there,
// every limit checked against a steady clock between curl's own waits.
class Carrier {
 public:
  Carrier() : multi_(curl_multi_init()), share_(curl_share_init()) {
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_multi_setopt(multi_, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
  }

  // From any thread.
  void post(std::function<void()> task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    curl_multi_wakeup(multi_);
  }
  void end() {
    ending_ = true;
    curl_multi_wakeup(multi_);
  }

  void run();
  void start(const std::shared_ptr<Call>& call);
  void stop(const Call* call);

 private:
  void runTasks();
  void finish(Transfer* transfer, Outcome outcome);
  void drop(Transfer* transfer);
  void collect();
  int waitMs() const;

  CURLM* multi_;
  CURLSH* share_;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  std::atomic<bool> ending_{false};
  std::vector<std::unique_ptr<Transfer>> transfers_;
};

void Carrier::run() {
  while (!ending_) {
    runTasks();
    int running = 0;
    curl_multi_perform(multi_, &running);
    collect();
    const Clock::time_point now = Clock::now();
    std::vector<std::pair<Transfer*, Outcome>> ended;
    for (const auto& t : transfers_)
      if (std::optional<Outcome> o = t->expired(now)) ended.emplace_back(t.get(), std::move(*o));
    for (auto& [t, o] : ended) finish(t, std::move(o));
    if (const int ms = waitMs(); ms > 0) curl_multi_poll(multi_, nullptr, 0, ms, nullptr);
  }
  // Connections still open are closed; their callers hear nothing more.
  while (!transfers_.empty()) drop(transfers_.back().get());
  curl_multi_cleanup(multi_);
  curl_share_cleanup(share_);
}

void Carrier::runTasks() {
  std::deque<std::function<void()>> tasks;
  {
    std::lock_guard lock(mutex_);
    tasks.swap(tasks_);
  }
  for (auto& task : tasks) task();
}

void Carrier::collect() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    Transfer* transfer = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
    const CURLcode result = message->data.result;
    finish(transfer, transfer->outcome(result));
  }
}

// Until curl wants to act or the next limit falls due, rounded up: a limit is never early.
int Carrier::waitMs() const {
  long curlMs = -1;
  curl_multi_timeout(multi_, &curlMs);
  Clock::duration wait = std::chrono::milliseconds(curlMs < 0 ? 1000 : std::min(curlMs, 1000L));
  const Clock::time_point now = Clock::now();
  for (const auto& t : transfers_)
    if (const auto at = t->nextDeadline()) wait = std::min(wait, std::max(*at - now, Clock::duration::zero()));
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
  return static_cast<int>(ms);
}

void Carrier::start(const std::shared_ptr<Call>& call) {
  if (call->stopped) return;
  auto transfer = std::make_unique<Transfer>(call, share_);
  if (std::optional<Outcome> refused = transfer->prepare()) return handOver(call, std::move(*refused));
  curl_multi_add_handle(multi_, transfer->easy());
  transfers_.push_back(std::move(transfer));
}

void Carrier::stop(const Call* call) {
  for (const auto& t : transfers_)
    if (t->call().get() == call) return drop(t.get());
}

void Carrier::finish(Transfer* transfer, Outcome outcome) {
  const std::shared_ptr<Call> call = transfer->call();
  drop(transfer);
  handOver(call, std::move(outcome));
}

// Taking an unfinished transfer out of the multi handle closes its connection (an HTTP/2
// stream is reset); a finished one leaves its connection to be reused.
void Carrier::drop(Transfer* transfer) {
  curl_multi_remove_handle(multi_, transfer->easy());
  transfers_.erase(std::find_if(transfers_.begin(), transfers_.end(), [transfer](const auto& t) { return t.get() == transfer; }));
}

// The network thread and the reading thread. They are asked to end before the application
// object goes, since they hand their results to it.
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

  Carrier& carrier() { return *carrier_; }
  QObject* reading() const { return readingContext_; }

 private:
  Threads() {
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Q_UNUSED(initialised);
    carrier_ = std::make_unique<Carrier>();
    network_ = QThread::create([carrier = carrier_.get()] { carrier->run(); });
    network_->setObjectName(QStringLiteral("ekyc network"));
    network_->start();
    reading_.setObjectName(QStringLiteral("ekyc answers"));
    readingContext_ = new QObject;
    readingContext_->moveToThread(&reading_);
    QObject::connect(&reading_, &QThread::finished, readingContext_, &QObject::deleteLater);
    reading_.start();
  }

  void end() {
    carrier_->end();
    network_->wait(5000);
    reading_.quit();
    reading_.wait(5000);
  }

  std::unique_ptr<Carrier> carrier_;
  QThread* network_ = nullptr;
  QThread reading_;
  QObject* readingContext_ = nullptr;
};

void stopCall(const std::shared_ptr<Call>& call) {
  if (call->over) return;
  call->stopped = true;
  Carrier* carrier = &Threads::get().carrier();
  carrier->post([carrier, call] { carrier->stop(call.get()); });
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
  QByteArray pem;
  for (const QSslCertificate& certificate : certificates) pem += certificate.toPem();
  QMutexLocker lock(&caMutex());
  extraCas() = {certificates, pem};
}

QList<QSslCertificate> extraCaCertificates() {
  QMutexLocker lock(&caMutex());
  return extraCas().certificates;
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
    if (name.isEmpty() || name.contains(':') || name.contains(' ') || name.contains(';') || !isSafeHeaderValue(name) ||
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
  call->caPem = extraCaPem();
  call->prepare = std::move(prepare);
  call->done = std::move(done);
  call->reading = Threads::get().reading();
  calls().push_back(call);
  Carrier* carrier = &Threads::get().carrier();
  carrier->post([carrier, call] { carrier->start(call); });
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
