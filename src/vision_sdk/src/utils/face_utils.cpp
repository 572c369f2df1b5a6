#include "utils/face_utils.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/base/target_platform.h"

namespace vision {

namespace {
// Bounding box of three points less its three corner triangles.
double triangleArea(const Landmark& p1, const Landmark& p2, const Landmark& p3) {
  const double maxX = std::max({p1.x, p2.x, p3.x});
  const double minX = std::min({p1.x, p2.x, p3.x});
  const double maxY = std::max({p1.y, p2.y, p3.y});
  const double minY = std::min({p1.y, p2.y, p3.y});
  return (maxX - minX) * (maxY - minY) - 0.5 * std::abs((p2.x - p3.x) * (p2.y - p3.y)) -
         0.5 * std::abs((p2.x - p1.x) * (p2.y - p1.y)) - 0.5 * std::abs((p3.x - p1.x) * (p3.y - p1.y));
}
}  // namespace

double headTurnRatioPercent(const std::vector<Landmark>& l) {
  if (l.size() < 6) return std::numeric_limits<double>::quiet_NaN();
  const double a = triangleArea(l[4], l[0], l[3]);
  const double b = triangleArea(l[5], l[1], l[3]);
  const double r = (a / (a + b) - 0.5) / 0.3;
  if (r > 1) return 100;
  if (r < -1) return -100;
  return 100 * r;
}

double headTurnPercent(const Detection& face, const CameraDescription& camera) {
  const double percent = headTurnRatioPercent(face.landmarks);
  const bool mirrored = camera.lensDirection == CameraLensDirection::Back || PlatformQuery::isAndroid();
  return mirrored ? -percent : percent;
}

}  // namespace vision

