#include "ai_service/card_liveness.h"

#include "ai_service/classifier_input.h"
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
  return classify(model_, pipeline_, image, error);
}

}  // namespace vision
