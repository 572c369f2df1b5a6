#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include "apis/http_answer.h"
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

// The text of a host capture upload that does not lead on (refused, failed, unreadable, or not
// even written): the card screens' error box and the face capture's toast. In the configured
// language.
QString uploadFailedMessage();

}  // namespace CaptureUploadSteps
