#pragma once

#include <QList>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "apis/http_answer.h"
#include "platform/base/result.h"

class QHttpMultiPart;
class QNetworkAccessManager;
class QNetworkReply;

// Transport shared by the back-end clients: one network manager for the module, TLS
// settings, wire-exact URLs and transfers with phase time-outs.
namespace ApiNetwork {

// Limits of one transfer in milliseconds; 0 means none.
struct Limits {
  int wholeMs = 0;    // from sending until the body is complete
  int headersMs = 0;  // from sending until the status line and headers
  int bodyMs = 0;     // from the headers until the body is complete
};

enum class End { Answer, TimedOut, Failed };

struct Outcome {
  End end = End::Failed;
  HttpAnswer answer;  // End::Answer
  QString error;      // End::Failed
};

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

// A request to `url` with the raw headers in order and the module's TLS settings.
QNetworkRequest makeRequest(const QUrl& url, const HeaderList& headers);

// A multipart body with one file part holding the whole file; fails when it cannot be read.
Result<QHttpMultiPart*> fileUpload(const QString& file, const QByteArray& field, const QByteArray& fileName,
                                   const QByteArray& contentType);
// `headers` with the first "Content-Type" completed by the body's boundary.
HeaderList withBoundary(HeaderList headers, const QHttpMultiPart& body);

// Sends and watches a transfer; `done` runs once on the UI thread. A transfer that times
// out is aborted. The reply (and a multipart body parented to it) is deleted afterwards.
void watch(QNetworkReply* reply, const Limits& limits, std::function<void(Outcome)> done);

// Runs `task` on the event loop, after the current call has returned.
void later(std::function<void()> task);

}  // namespace ApiNetwork
