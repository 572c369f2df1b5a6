#include "ai_service/classifier_input.h"

#include "utils/image_utils.h"

namespace vision {

std::vector<float> classifierInput(const QImage& image, int height, int width) {
  const QImage resized = ImageUtils::resizeNearest(image, QSize(width, height));
  std::vector<float> input(static_cast<size_t>(width) * height * 3);
  float* out = input.data();
  for (int y = 0; y < height; ++y) {
    const uchar* row = resized.constScanLine(y);
    for (int x = 0; x < width; ++x) {
      *out++ = row[4 * x];
      *out++ = row[4 * x + 1];
      *out++ = row[4 * x + 2];
    }
  }
  return input;
}

}  // namespace vision
