/*
 * Supplies the parts that host capture uploads share: writing a picture as a JPEG file, the
 * failure body and the failure text.
 */
#include "capture/capture_upload_steps.h"

#include <QBuffer>

#include "apis/api_dravik_helper.h"
#include "helpers/i18n_helper.h"
#include "platform/base/log.h"
#include "platform/capture_files.h"

namespace CaptureUploadSteps {

Result<QString> writeJpeg(const QImage& picture, const QString& fileName) {
  using R = Result<QString>;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Encoding happens in memory first, so a picture that cannot be encoded leaves an earlier file
  // untouched.
  if (picture.isNull() || !picture.save(&buffer, "JPEG", 100)) return R::failure(QStringLiteral("Cannot encode ") + fileName);
  const QString path = CaptureFiles::path(fileName);
  if (path.isEmpty()) return R::failure(QStringLiteral("No capture directory for ") + fileName);
  return CaptureFiles::writeWhole(path, bytes);
}

QByteArray failureAnswerBody() { return ApiDravikHelper::failureBody(); }

QString uploadFailedMessage() { return I18NHelper::getString(QStringLiteral("capture_upload_failed")); }

}  // namespace CaptureUploadSteps
