/*
 * Enlarges an image whose width, or otherwise height, is below kMinimumSide, keeping its
 * proportions; other images come back unchanged.
 */
#include "helpers/image_helpers.h"

namespace {

// Source pixel of a target pixel: floor(target * source / size), the exact nearest rule.
QImage resizeNearest(const QImage& source, int width, int height) {
  // The loops read and write whole QRgb values, which needs 32 bits a pixel.
  const QImage src = source.convertToFormat(QImage::Format_ARGB32);
  QImage out(width, height, QImage::Format_ARGB32);
  const double sx = static_cast<double>(src.width()) / width;
  const double sy = static_cast<double>(src.height()) / height;
  for (int y = 0; y < height; ++y) {
    // The clamp keeps rounding from reaching past the last row. Doubling two rows to four reads
    // rows 0, 0, 1, 1.
    const int srcY = std::min(src.height() - 1, static_cast<int>(y * sy));
    const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(srcY));
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < width; ++x) row[x] = in[std::min(src.width() - 1, static_cast<int>(x * sx))];
  }
  return out;
}

}  // namespace

QImage ImageHelpers::resizeImageToMinimumWidthHeight(const QImage& image) {
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) return image;
  if (image.width() < kMinimumSide) {
    // Multiplying first, in 64 bits, avoids overflow and keeps the ratio; a very flat image still
    // gets one row.
    const int h = static_cast<int>(static_cast<qint64>(image.height()) * kMinimumSide / image.width());
    return resizeNearest(image, kMinimumSide, std::max(1, h));
  }
  if (image.height() < kMinimumSide) {
    const int w = static_cast<int>(static_cast<qint64>(image.width()) * kMinimumSide / image.height());
    return resizeNearest(image, std::max(1, w), kMinimumSide);
  }
  return image;
}
