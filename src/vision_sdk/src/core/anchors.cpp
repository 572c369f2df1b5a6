#include "ai_service/models/anchor.h"

#include <cmath>

namespace vision {

namespace {
double layerScale(const AnchorOption& o, int layer, int layerCount) {
  return o.minScale + (o.maxScale - o.minScale) * layer / (layerCount - 1.0);
}
}  // namespace

std::vector<Anchor> getAnchors(const AnchorOption& o) {
  std::vector<Anchor> result;
  if (static_cast<int>(o.strides.size()) != o.numLayers) return result;
  const int layerCount = static_cast<int>(o.strides.size());
  if (o.featureMapHeightSize() > 0 &&
      (static_cast<int>(o.featureMapHeight.size()) < layerCount ||
       static_cast<int>(o.featureMapWidth.size()) < layerCount))
    return result;  // an explicit map size is needed for every layer

  int layer = 0;
  while (layer < layerCount) {
    std::vector<double> heights, widths, ratios, scales;
    int last = layer;
    while (last < layerCount && o.strides[last] == o.strides[layer]) {
      const double scale = layerScale(o, last, layerCount);
      for (double r : o.aspectRatios) {
        ratios.push_back(r);
        scales.push_back(scale);
      }
      if (o.interpolatedScaleAspectRatio > 0) {
        const double next = last == layerCount - 1 ? 1.0 : layerScale(o, last + 1, layerCount);
        scales.push_back(std::sqrt(scale * next));
        ratios.push_back(o.interpolatedScaleAspectRatio);
      }
      ++last;
    }
    for (size_t i = 0; i < ratios.size(); ++i) {
      const double root = std::sqrt(ratios[i]);
      heights.push_back(scales[i] / root);
      widths.push_back(scales[i] * root);
    }
    int rows, cols;
    if (o.featureMapHeightSize() > 0) {
      rows = o.featureMapHeight[layer];
      cols = o.featureMapWidth[layer];
    } else {
      rows = static_cast<int>(std::ceil(static_cast<double>(o.inputSizeHeight) / o.strides[layer]));
      cols = static_cast<int>(std::ceil(static_cast<double>(o.inputSizeWidth) / o.strides[layer]));
    }
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < cols; ++x) {
        for (size_t i = 0; i < heights.size(); ++i) {
          Anchor a;
          a.xCenter = (x + o.anchorOffsetX) / cols;
          a.yCenter = (y + o.anchorOffsetY) / rows;
          a.h = o.fixedAnchorSize ? 1.0 : heights[i];
          a.w = o.fixedAnchorSize ? 1.0 : widths[i];
          result.push_back(a);
        }
      }
    }
    layer = last;
  }
  return result;
}

}  // namespace vision
