#pragma once

#include <vector>

namespace vision {

// A keypoint, as fractions of the analysed picture's width and height.
struct Landmark {
  double x = 0;
  double y = 0;

  bool operator==(const Landmark&) const = default;
};

// One detected face; coordinates are fractions of the analysed picture and are not clamped.
struct Detection {
  double score = 0;
  double xMin = 0;
  double yMin = 0;
  double width = 0;
  double height = 0;
  std::vector<Landmark> landmarks;

  bool operator==(const Detection&) const = default;
};

}  // namespace vision
