#include "ai_service/classifier_input.h"

#include "platform/base/log.h"

#include "core/model_run.h"
#include "utils/image_utils.h"

namespace vision {

namespace {
void fillClassifierInput(const QImage& image, int height, int width, float* out) {
  if (image.isNull() || width <= 0 || height <= 0) return;
  float table[256];
  for (int v = 0; v < 256; ++v) table[v] = static_cast<float>(v);
  ImageUtils::sampleNearestRgb(image, QSize(width, height), table, out);
}
}  // namespace

std::vector<float> classifierInput(const QImage& image, int height, int width) {
  std::vector<float> input(static_cast<size_t>(width) * height * 3);
  fillClassifierInput(image, height, width, input.data());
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
  // The picture is sampled straight into the interpreter's input where it has one.
  const size_t floats = static_cast<size_t>(inputSize->first) * inputSize->second * 3;
  std::vector<float> scratch;
  float* input = interpreter->input(0).byteSize == floats * sizeof(float) ? interpreter->inputData(0) : nullptr;
  if (!input) {
    scratch.resize(floats);
    input = scratch.data();
  }
  fillClassifierInput(image, inputSize->first, inputSize->second, input);
  std::vector<std::vector<float>> outputs;
  std::string reason;
  if (!runModel(*interpreter, input, floats, 1, &outputs, &reason)) {
    if (error) *error = QString::fromStdString(reason);
    return std::nullopt;
  }
  return outputs[0];
}

}  // namespace vision
