#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

#include "apis/http_answer.h"
#include "apis/models/json_reader.h"
#include "platform/base/result.h"

// Steps the host capture uploads share.
namespace CaptureUploadSteps {

// Encodes the picture as JPEG at quality 100 and writes it, flushed, to `fileName` in the
// module's private capture directory, replacing an earlier file; the file's absolute path. A
// write that fails leaves the earlier file as it was and nothing half-written.
Result<QString> writeJpeg(const QImage& picture, const QString& fileName);

// The body of a Dravik upload's answer. The client answers every transfer failure itself;
// a call it could not even start (no usable address, an unreadable file) counts as the
// client's own failure answer, so the host still hears of the attempt.
QByteArray answerBody(const Result<HttpAnswer>& result);

// What a host capture makes of a Dravik answer, away from the UI thread: the answer as it is
// handed to the host (its compact JSON text), the step's model, the body as text, and the
// result document for the host with its log line.
struct ReadAnswer {
  Result<std::string> handedOn = Result<std::string>::failure(QString());
  std::any model;  // Result<Model> of the step
  QString text;
  QString bodyLog;   // the body as the log shows it
  QString document;  // empty when the answer cannot be handed on
  QString documentLog;
};

// Builds the result document around the handed-on answer.
using Document = std::function<QString(const std::string& handedOn)>;

// Model void: the step reads no model of the answer.
template <class Model>
ReadAnswer readAnswer(const QByteArray& body, const Result<Json>& parsed, const Document& document) {
  ReadAnswer read;
  read.handedOn = compactJsonText(body);
  if constexpr (!std::is_void_v<Model>) read.model = decodeModel<Model>(body, parsed);
  read.text = QString::fromUtf8(body);
  if (read.handedOn.ok() && document) {
    read.document = document(read.handedOn.value());
    read.documentLog = logBodyOf(read.document.toUtf8());
  }
  return read;
}

// The reading as an upload's course takes it.
template <class Model>
AnswerRead reader(Document document) {
  return [document = std::move(document)](const QByteArray& body, const Result<Json>& parsed) -> std::any {
    return readAnswer<Model>(body, parsed, document);
  };
}

// What was read, taken out of the result on the UI thread; read there for an answer the client
// made up itself (a time-out, a call that could not start), which is small.
template <class Model>
ReadAnswer takeAnswer(Result<HttpAnswer>& result, const Document& document) {
  if (result.ok()) {
    if (std::optional<ReadAnswer> read = takeRead<ReadAnswer>(result.value())) {
      read->bodyLog = result->logBody;
      return std::move(*read);
    }
  }
  const QByteArray body = answerBody(result);
  ReadAnswer read = readAnswer<Model>(body, decodeJsonObject(body), document);
  read.bodyLog = logBodyOf(body);
  return read;
}

// The text of a host capture upload that does not lead on (refused, failed, unreadable, or not
// even written): the card screens' error box and the face capture's toast. In the configured
// language.
QString uploadFailedMessage();

}  // namespace CaptureUploadSteps
