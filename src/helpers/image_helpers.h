#pragma once

#include <QImage>

class ImageHelpers {
 public:
  ImageHelpers() = delete;

  // Enlarges a picture narrower (else lower) than 480 px to that side, keeping the proportion
  // (the other side cut to a whole number), with nearest-neighbour sampling; larger pictures
  // come back unchanged. Pictures read with QImageReader::setAutoTransform are already upright.
  static QImage resizeImageToMinimumWidthHeight(const QImage& image);

  static constexpr int kMinimumSide = 480;
};
