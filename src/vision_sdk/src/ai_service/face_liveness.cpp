#include "ai_service/face_liveness.h"

#include "ai_service/classifier_input.h"
#include "platform/base/log.h"

namespace vision {

FaceLiveness::FaceLiveness(nnrt::Interpreter* interpreter) { _loadModel(interpreter); }

void FaceLiveness::_loadModel(nnrt::Interpreter* interpreter) {
  if (interpreter) {
    model_.adopt(interpreter);
    return;
  }
  model_.loadLater(kModelPath, nnrt::InterpreterOptions{});
}

std::vector<float> FaceLiveness::getProcessedImage(const QImage& image, int inputHeight, int inputWidth) {
  return classifierInput(image, inputHeight, inputWidth);
}

std::optional<std::vector<float>> FaceLiveness::predict(const QImage& image, QString* error) {
  nnrt::Interpreter* interpreter = model_.interpreter();
  if (!interpreter) {
    Log::write(QStringLiteral("Interpreter not initialized"));
    return std::nullopt;
  }
  if (image.isNull()) {
    if (error) *error = QStringLiteral("empty picture");
    return std::nullopt;
  }
  if (!pipeline_) {
    int h = 0, w = 0;
    if (!inputPictureSize(*interpreter, &h, &w, error)) return std::nullopt;
    pipeline_ = std::make_pair(h, w);
  }
  std::vector<std::vector<float>> outputs;
  if (!runModel(*interpreter, getProcessedImage(image, pipeline_->first, pipeline_->second), 1, &outputs, error))
    return std::nullopt;
  return outputs[0];
}

}  // namespace vision
