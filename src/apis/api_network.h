#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "apis/http_answer.h"
#include "platform/base/result.h"

// Transport shared by the back-end clients: HTTP/1.1 or HTTP/2 (where the server offers it)
// over TCP or verified TLS, carried by libcurl on a network thread of its own, with connections
// kept alive and reused and TLS sessions resumed, through the proxy the environment names
// (https_proxy, http_proxy, no_proxy); what an answer becomes (its JSON read, its models, its
// log line) is made on a reading thread; the UI thread only gets the finished record, in the
// order the answers arrived.
//
// What a server can do to the module is bounded here: a request carries no header value with a
// control character; a request goes out at most once (bytes written to a connection are never
// written again: a connection that drops fails the transfer, and one the server closed while
// idle, or idle for 50 s, is not used); an answer of any status holds at most `maxAnswerBytes`,
// as sent and once decoded, and its status line and headers at most kMaxHeadBytes, which must
// also end within ApiTimeouts::answerHeadMs of the final answer's status line (interim 1xx
// answers skipped); an answer up to the close over TLS needs the server's close_notify; every
// limit ends a transfer at its moment or later, never before; no cookie is kept or sent;
// redirects are not followed; and a transfer that ends by a limit or a stop ends at once, its
// connection closed (or its HTTP/2 stream reset).
namespace ApiNetwork {

// Answers of the back ends are small JSON texts (the largest, the address catalogue, is well
// under 2 MB); anything beyond this is not read.
constexpr qint64 kMaxAnswerBytes = 8 * 1024 * 1024;
// A real server's status line and headers are a few kilobytes.
constexpr qint64 kMaxHeadBytes = 64 * 1024;

// Limits of one transfer in milliseconds; 0 means none.
struct Limits {
  int wholeMs = 0;    // from sending until the body is complete
  int headersMs = 0;  // from sending until the status line and headers
  int bodyMs = 0;     // from the headers until the body is complete
  qint64 maxAnswerBytes = kMaxAnswerBytes;
};

enum class End { Answer, TimedOut, Failed };

struct Outcome {
  End end = End::Failed;
  HttpAnswer answer;  // End::Answer
  QString error;      // End::Failed
  // Read on the reading thread (see the typed send below); one a Stop ended on the UI thread is not.
  bool prepared = false;
};

// A request body: `head`, then the whole of `file` (when named), then `tail`; the file is read
// as it is sent.
struct Body {
  QByteArray head;
  QString file;
  QByteArray tail;
};

// CA certificates trusted besides the system ones (tests add a test CA).
void setExtraCaCertificates(const QList<QSslCertificate>& certificates);
QList<QSslCertificate> extraCaCertificates();

// The URL for the joined text; the request target on the wire keeps the text's path and query
// unchanged ("//" after the host included). Nothing when it has no http(s) host.
std::optional<QUrl> wireUrl(const QString& text);

// `text` percent-encoded as one query-component value.
QString queryValue(const QString& text);

// Whether `value` may go out as a header value: no control character (CR, LF, NUL, TAB, DEL,
// or a C1 control written in UTF-8), which could end the header and start headers or requests
// of the sender's choosing.
bool isSafeHeaderValue(const QByteArray& value);

Body bytesBody(const QByteArray& bytes);

// A multipart/form-data body (RFC 7578) with one file part holding the whole file; fails when
// the file cannot be read.
struct FileUpload {
  Body body;
  QByteArray boundary;
};
Result<FileUpload> fileUpload(const QString& file, const QByteArray& field, const QByteArray& fileName,
                              const QByteArray& contentType);
// `headers` with the first "Content-Type" completed by the body's boundary.
HeaderList withBoundary(HeaderList headers, const QByteArray& boundary);

// Runs on the reading thread once the transfer has ended, before `done`; it may read the answer
// and change it (its log line, say).
using Prepare = std::function<void(Outcome&)>;

// Ends a transfer at once as a failure ("Request cancelled"), closing its connection; nothing
// once the transfer has ended.
using Stop = std::function<void()>;

// Sends a GET (no body) or a POST of `body`, and runs `done` once on the UI thread with the
// outcome, after `prepare` has read it. Fails without sending anything when a header name or
// value is not safe to send (naming the header, never its value).
Result<Stop> send(const QUrl& url, const HeaderList& headers, std::optional<Body> body, const Limits& limits,
                  Prepare prepare, std::function<void(Outcome)> done);

// The typed way to send: `read` makes what its caller needs of the outcome on the reading thread
// (a model, a decoded picture); `done` takes it with the outcome on the UI thread. Nothing is
// made of a transfer that a Stop ended before it reached the reading thread.
template <class T>
Result<Stop> send(const QUrl& url, const HeaderList& headers, std::optional<Body> body, const Limits& limits,
                  std::function<T(Outcome&)> read, std::function<void(Outcome, std::optional<T>)> done) {
  // The outcome that `read` saw is the one `done` gets, handed on by the event loop; a stopped
  // transfer's outcome is another, and then the value is not looked at.
  auto made = std::make_shared<std::optional<T>>();
  return send(
      url, headers, std::move(body), limits,
      [read = std::move(read), made](Outcome& outcome) {
        made->emplace(read(outcome));
        outcome.prepared = true;
      },
      [done = std::move(done), made](Outcome outcome) {
        std::optional<T> value;
        if (outcome.prepared) value = std::move(*made);
        done(std::move(outcome), std::move(value));
      });
}

// Runs `task` on the event loop, after the current call has returned.
void later(std::function<void()> task);

// Runs `work` on the reading thread and then `then` on the UI thread: what a call makes of an
// answer it gives without a transfer (one refused before sending) is made where every other
// answer is.
void awayFromUi(std::function<void()> work, std::function<void()> then);

template <class T>
void awayFromUi(std::function<T()> work, std::function<void(T)> done) {
  auto made = std::make_shared<std::optional<T>>();
  awayFromUi([work = std::move(work), made] { made->emplace(work()); },
             [done = std::move(done), made] { done(std::move(**made)); });
}

// Test hooks: the transfers whose `done` has not run yet, with their limits and whether their
// headers have arrived; and a stop of all of them.
struct InFlight {
  QUrl url;
  Limits limits;
  bool headersSeen = false;
};
std::vector<InFlight> inFlight();
void stopAll();

}  // namespace ApiNetwork
