#pragma once

#include <QList>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "apis/http_answer.h"
#include "platform/base/result.h"

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;

// Transport shared by the back-end clients: one network manager for the module, TLS
// settings, wire-exact URLs and transfers with phase time-outs.
//
// What a server can do to the module is bounded here: a request carries no header value with
// a control character; a POST goes out at most once (a connection that drops before the answer
// fails the transfer, where Qt would silently send it again); an answer is read as it arrives,
// never more than kReadAheadBytes ahead, over HTTP/1.1, and one larger than kMaxAnswerBytes is
// dropped as a failure; no cookie an answer sets is kept or sent back; and a transfer given up
// while its answer is still pouring in takes its network manager (and the manager's network
// thread, which may stay busy with a hostile header long after) out of service, so that later
// calls are not held up.
namespace ApiNetwork {

// Answers of the back ends are small JSON texts (the largest, the address catalogue, is well
// under 2 MB); anything beyond this is not read.
constexpr qint64 kMaxAnswerBytes = 8 * 1024 * 1024;

// How far Qt's network thread may read an answer ahead of its reader. Without a bound it reads
// as fast as the server sends and queues it all for the UI thread, which counts it only later.
constexpr qint64 kReadAheadBytes = 64 * 1024;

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
};

// The manager new transfers go through (replaced after a transfer was given up mid-answer).
QNetworkAccessManager& manager();

// CA certificates trusted besides the system ones (tests add a test CA). Connections
// already open keep their old TLS settings, so they are dropped here.
void setExtraCaCertificates(const QList<QSslCertificate>& certificates);
QList<QSslCertificate> extraCaCertificates();

// The URL for the joined text, such that the request target on the wire keeps the text's
// path unchanged ("//" after the host included). Nothing when it has no http(s) host.
std::optional<QUrl> wireUrl(const QString& text);

// `text` percent-encoded as one query-component value.
QString queryValue(const QString& text);

// Whether `value` may go out as a header value: no control character (CR, LF, NUL, TAB, DEL,
// or a C1 control written in UTF-8), which could end the header and start headers or requests
// of the sender's choosing.
bool isSafeHeaderValue(const QByteArray& value);

// A request to `url` with the raw headers in order and the module's TLS settings; fails,
// naming the header (never its value), when a name or value is not safe to send.
Result<QNetworkRequest> makeRequest(const QUrl& url, const HeaderList& headers);

// A request body that can be read only once, so that it is never sent twice.
std::unique_ptr<QIODevice> bytesBody(const QByteArray& bytes);

// A multipart/form-data body (RFC 7578) with one file part holding the whole file, read as it
// is sent; fails when the file cannot be read.
struct FileUpload {
  std::unique_ptr<QIODevice> body;
  QByteArray boundary;
};
Result<FileUpload> fileUpload(const QString& file, const QByteArray& field, const QByteArray& fileName,
                              const QByteArray& contentType);
// `headers` with the first "Content-Type" completed by the body's boundary.
HeaderList withBoundary(HeaderList headers, const QByteArray& boundary);

// Starts a GET of a request made by makeRequest, its answer read no further ahead than above.
QNetworkReply* get(const QNetworkRequest& request);

// Starts a GET, or a POST of a body made above. Fails without sending anything when a header
// is not safe to send (see makeRequest).
Result<QNetworkReply*> sendGet(const QUrl& url, const HeaderList& headers);
Result<QNetworkReply*> sendPost(const QUrl& url, const HeaderList& headers, std::unique_ptr<QIODevice> body);

// Ends a watched transfer at once as a failure ("Request cancelled"), aborting what is still
// being sent or received; nothing once the transfer has ended.
using Stop = std::function<void()>;

// Watches a transfer, reading its answer as it arrives; `done` runs once on the UI thread. A
// transfer that times out or whose answer grows beyond the limit is aborted. The reply (and its
// body) is deleted afterwards. Every reply of the module goes through here.
Stop watch(QNetworkReply* reply, const Limits& limits, std::function<void(Outcome)> done);

// Runs `task` on the event loop, after the current call has returned.
void later(std::function<void()> task);

}  // namespace ApiNetwork
