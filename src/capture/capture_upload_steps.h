#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <type_traits>

#include "apis/api_network.h"
#include "apis/http_answer.h"
#include "apis/models/json_reader.h"
#include "platform/base/log.h"
#include "platform/base/result.h"

// Steps the host capture uploads share.
namespace CaptureUploadSteps {

// Encodes the picture as JPEG at quality 100 and writes it, flushed, to `fileName` in the
// module's private capture directory, replacing an earlier file; the file's absolute path. A
// write that fails leaves the earlier file as it was and nothing half-written.
Result<QString> writeJpeg(const QImage& picture, const QString& fileName);

// What a host capture makes of a Dravik answer, away from the UI thread: the answer as it is
// handed to the host (its compact JSON text), the body as text, and the result document for the
// host with its log line; `HostAnswer` adds the step's model.
struct HostAnswerBase {
  Result<std::string> handedOn = Result<std::string>::failure(QString());
  QString text;
  QString bodyLog;   // the body as the log shows it
  QString document;  // empty when the answer cannot be handed on
  QString documentLog;
};

// Model void: the step reads no model of the answer.
template <class Model>
struct HostAnswer : HostAnswerBase {
  Result<Model> model = Result<Model>::failure(QString());
};
template <>
struct HostAnswer<void> : HostAnswerBase {};

// The body of the Dravik client's own failure answer.
QByteArray failureAnswerBody();

// Builds the result document around the handed-on answer.
using Document = std::function<QString(const std::string& handedOn)>;

template <class Model>
HostAnswer<Model> readAnswer(const QByteArray& body, const Result<Json>& parsed, const Document& document) {
  HostAnswer<Model> read;
  read.handedOn = compactJsonText(body);
  if constexpr (!std::is_void_v<Model>) read.model = decodeModel<Model>(body, parsed);
  read.text = QString::fromUtf8(body);
  if (read.handedOn.ok() && document) {
    read.document = document(read.handedOn.value());
    read.documentLog = logBodyOf(read.document.toUtf8());
  }
  return read;
}

// An upload's course: the answer read into a HostAnswer on the reading thread, then taken by
// `take` on the UI thread. A call the client could not even start (no usable address, an
// unreadable file) counts as the client's own failure answer, read where every answer is, so
// that the host still hears of the attempt.
template <class Model>
Course<HostAnswer<Model>> course(Document document, std::function<void(HostAnswer<Model>)> take) {
  return {[document](const HttpAnswer& answer, const Result<Json>& parsed) {
            return readAnswer<Model>(answer.body, parsed, document);
          },
          [document, take](Result<Answered<HostAnswer<Model>>> result) {
            if (result.ok()) {
              Answered<HostAnswer<Model>> answered = std::move(result).value();
              answered.read.bodyLog = answered.http.logBody;
              return take(std::move(answered.read));
            }
            Log::write(QStringLiteral("===> API_ERROR: ") + result.error());
            ApiNetwork::awayFromUi<HostAnswer<Model>>(
                [document] {
                  const QByteArray body = failureAnswerBody();
                  HostAnswer<Model> read = readAnswer<Model>(body, decodeJsonObject(body), document);
                  read.bodyLog = logBodyOf(body);
                  return read;
                },
                take);
          }};
}

// The text of a host capture upload that does not lead on (refused, failed, unreadable, or not
// even written): the card screens' error box and the face capture's toast. In the configured
// language.
QString uploadFailedMessage();

}  // namespace CaptureUploadSteps
