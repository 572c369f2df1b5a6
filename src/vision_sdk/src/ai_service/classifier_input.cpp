#include "ai_service/classifier_input.h"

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

}  // namespace vision
