#pragma once

#include <QImage>
#include <vector>

namespace vision {

// The picture stretched to W x H by nearest neighbour, RGB per pixel as floats 0..255.
std::vector<float> classifierInput(const QImage& image, int height, int width);

}  // namespace vision
