#include "ai_service/card_liveness.h"

#include "ai_service/classifier_input.h"
#include "platform/base/log.h"
#include "platform/base/target_platform.h"

namespace vision {

CardLiveness::CardLiveness() { _loadModel(); }

void CardLiveness::_loadModel() {
  nnrt::InterpreterOptions options;
  options.useGpuDelegate = PlatformQuery::isAndroid();
  model_.loadLater(kModelPath, options);
}

std::vector<float> CardLiveness::getProcessedImage(const QImage& image, int inputHeight, int inputWidth) {
  return classifierInput(image, inputHeight, inputWidth);
}

std::optional<std::vector<float>> CardLiveness::predict(const QImage& image, QString* error) {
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
