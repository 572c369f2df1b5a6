#include "ai_service/classifier_input.h"

#include "platform/base/log.h"

#include "utils/image_utils.h"

namespace vision {

std::vector<float> classifierInput(const QImage& image, int height, int width) {
  std::vector<float> input(static_cast<size_t>(width) * height * 3);
  if (image.isNull() || width <= 0 || height <= 0) return input;
  float table[256];
  for (int v = 0; v < 256; ++v) table[v] = static_cast<float>(v);
  ImageUtils::sampleNearestRgb(image, QSize(width, height), table, input.data());
  return input;
}

std::optional<std::vector<float>> classify(const ModelHolder& model, std::optional<std::pair<int, int>>& inputSize,
                                           const QImage& image, QString* error) {
  nnrt::Interpreter* interpreter = model.interpreter();
  if (!interpreter) {
    Log::write(QStringLiteral("Interpreter not initialized"));
    return std::nullopt;
  }
  if (image.isNull()) {
    if (error) *error = QStringLiteral("empty picture");
    return std::nullopt;
  }
  if (!inputSize) {
    int h = 0, w = 0;
    if (!inputPictureSize(*interpreter, &h, &w, error)) return std::nullopt;
    inputSize = std::make_pair(h, w);
  }
  std::vector<std::vector<float>> outputs;
  if (!runModel(*interpreter, classifierInput(image, inputSize->first, inputSize->second), 1, &outputs, error))
    return std::nullopt;
  return outputs[0];
}

}  // namespace vision
