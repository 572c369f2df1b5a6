#include "ai_service/detector.h"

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

std::vector<float> Detector::getProcessedImage(const QImage& image, int inputHeight, int inputWidth) {
  std::vector<float> input(static_cast<size_t>(inputWidth) * inputHeight * 3);
  if (image.isNull() || inputWidth <= 0 || inputHeight <= 0) return input;
  // The normalisation as a table: 256 values instead of a division per channel.
  float table[256];
  for (int v = 0; v < 256; ++v) table[v] = static_cast<float>((v - mean_) / std_);
  ImageUtils::sampleNearestRgb(image, QSize(inputWidth, inputHeight), table, input.data());
  return input;
}

std::optional<std::vector<Detection>> Detector::predict(const QImage& image, QString* error) {
  nnrt::Interpreter* interpreter = model_.interpreter();
  if (!interpreter) {
    Log::write(QStringLiteral("Interpreter not initialized"));
    return std::nullopt;
  }
  if (image.isNull()) return std::vector<Detection>{};
  if (anchorList_.empty()) anchorList_ = getAnchors(anchors());
  if (!pipeline_) {
    int h = 0, w = 0;
    if (!inputPictureSize(*interpreter, &h, &w, error)) return std::nullopt;
    pipeline_ = std::make_pair(h, w);
  }
  const std::vector<float> input = getProcessedImage(image, pipeline_->first, pipeline_->second);

  std::vector<std::vector<float>> outputs;
  if (!runModel(*interpreter, input, 2, &outputs, error)) return std::nullopt;
  const OptionsFace& o = options();
  const size_t boxCount = static_cast<size_t>(o.numBoxes) * o.numCoords;
  const size_t scoreCount = static_cast<size_t>(o.numBoxes) * o.numClasses;
  if (outputs[0].size() != boxCount || outputs[1].size() != scoreCount ||
      anchorList_.size() != static_cast<size_t>(o.numBoxes)) {
    if (error) *error = QStringLiteral("detector outputs do not match its %1 anchors").arg(o.numBoxes);
    return std::nullopt;
  }
  const std::vector<double> rawBoxes(outputs[0].begin(), outputs[0].end());
  const std::vector<double> rawScores(outputs[1].begin(), outputs[1].end());
  std::vector<Detection> detections = process(o, rawScores, rawBoxes, anchorList_);
  detections = origNms(detections, image.width(), image.height());
  return removeFixedFalseDetection(std::move(detections));
}

}  // namespace vision
