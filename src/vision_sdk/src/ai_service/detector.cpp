#include "ai_service/detector.h"

#include "core/face_detection.h"
#include "platform/base/log.h"
#include "utils/face_utils.h"
#include "utils/image_utils.h"

namespace vision {

const AnchorOption& Detector::anchors() {
  static const AnchorOption value;
  return value;
}

const OptionsFace& Detector::options() {
  static const OptionsFace value;
  return value;
}

Detector::Detector(nnrt::Interpreter* interpreter) { loadModel(interpreter); }

void Detector::loadModel(nnrt::Interpreter* interpreter) {
  if (interpreter) {
    model_.adopt(interpreter);
    return;
  }
  model_.loadLater(kModelPath, nnrt::InterpreterOptions{});
}

namespace {
PixelsView viewOf(const QImage& rgba) {
  return {reinterpret_cast<const uint32_t*>(rgba.constBits()), rgba.width(), rgba.height(), rgba.bytesPerLine() / 4};
}
}  // namespace

std::vector<float> Detector::getProcessedImage(const QImage& image, int inputHeight, int inputWidth) {
  const QImage rgba = image.isNull() ? image : ImageUtils::toRgba(image);
  return faceModelInput(viewOf(rgba), inputHeight, inputWidth);
}

std::optional<std::vector<Detection>> Detector::predict(const QImage& image, QString* error) {
  nnrt::Interpreter* interpreter = model_.interpreter();
  if (!interpreter) {
    Log::write(QStringLiteral("Interpreter not initialized"));
    return std::nullopt;
  }
  if (image.isNull()) return std::vector<Detection>{};
  if (anchorList_.empty()) anchorList_ = getAnchors(anchors());
  const QImage rgba = ImageUtils::toRgba(image);
  std::string reason;
  std::optional<std::vector<Detection>> faces = detectFaces(*interpreter, viewOf(rgba), anchorList_, options(), &reason);
  if (!faces && error) *error = QString::fromStdString(reason);
  return faces;
}

}  // namespace vision
