#include "core/face_decoding.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace vision {

std::vector<Detection> process(const OptionsFace& options, const std::vector<double>& rawScores,
                               const std::vector<double>& rawBoxes, const std::vector<Anchor>& anchors) {
  std::vector<double> detectionScores;
  std::vector<int> detectionClasses;
  detectionScores.reserve(options.numBoxes);
  detectionClasses.reserve(options.numBoxes);
  for (int i = 0; i < options.numBoxes; ++i) {
    int bestClass = -1;
    double bestScore = std::numeric_limits<double>::denorm_min();
    for (int c = 0; c < options.numClasses; ++c) {
      double s = rawScores[static_cast<size_t>(i) * options.numClasses + c];
      s = std::clamp(s, -options.scoreClippingThresh, options.scoreClippingThresh);
      s = 1.0 / (1.0 + std::exp(-s));
      if (s > bestScore) {
        bestScore = s;
        bestClass = c;
      }
    }
    detectionClasses.push_back(bestClass);
    detectionScores.push_back(bestScore);
  }
  return convertToDetections(rawBoxes, anchors, detectionScores, detectionClasses, options);
}

std::vector<Detection> convertToDetections(const std::vector<double>& rawBoxes, const std::vector<Anchor>& anchors,
                                           const std::vector<double>& detectionScores,
                                           const std::vector<int>& /*detectionClasses*/, const OptionsFace& options) {
  std::vector<Detection> result;
  for (int i = 0; i < options.numBoxes; ++i) {
    if (detectionScores[i] < options.minScoreThresh) continue;
    const std::vector<double> box = decodeBox(rawBoxes, i, anchors, options);
    Detection d;
    d.score = detectionScores[i];
    d.xMin = box[1];
    d.yMin = box[0];
    d.width = box[3] - box[1];
    d.height = box[2] - box[0];
    for (int k = 0; k < options.numKeypoints; ++k) d.landmarks.push_back({box[4 + 2 * k], box[5 + 2 * k]});
    result.push_back(std::move(d));
  }
  return result;
}

std::vector<double> decodeBox(const std::vector<double>& rawBoxes, int i, const std::vector<Anchor>& anchors,
                              const OptionsFace& options) {
  const Anchor& a = anchors[i];
  const size_t o = static_cast<size_t>(i) * options.numCoords + options.boxCoordOffset;
  const double xCenter = rawBoxes[o] / options.xScale * a.w + a.xCenter;
  const double yCenter = rawBoxes[o + 1] / options.yScale * a.h + a.yCenter;
  const double w = rawBoxes[o + 2] / options.wScale * a.w;
  const double h = rawBoxes[o + 3] / options.hScale * a.h;
  std::vector<double> box(4 + 2 * static_cast<size_t>(options.numKeypoints));
  box[0] = yCenter - h / 2;
  box[1] = xCenter - w / 2;
  box[2] = yCenter + h / 2;
  box[3] = xCenter + w / 2;
  for (int k = 0; k < options.numKeypoints; ++k) {
    const size_t kp = o + options.keypointCoordOffset + 2 * static_cast<size_t>(k);
    box[4 + 2 * k] = rawBoxes[kp] / options.xScale * a.w + a.xCenter;
    box[5 + 2 * k] = rawBoxes[kp + 1] / options.yScale * a.h + a.yCenter;
  }
  return box;
}

std::vector<Detection> origNms(const std::vector<Detection>& detections, int imageWidth, int imageHeight) {
  if (detections.empty()) return {};
  struct Box {
    double x1, y1, x2, y2, area;
  };
  std::vector<Box> boxes;
  boxes.reserve(detections.size());
  for (const Detection& d : detections) {
    const double x1 = d.xMin * imageWidth;
    const double x2 = (d.xMin + d.width) * imageWidth;
    const double y1 = d.yMin * imageHeight;
    const double y2 = (d.yMin + d.height) * imageHeight;
    boxes.push_back({x1, y1, x2, y2, (x2 - x1) * (y2 - y1)});
  }
  std::vector<size_t> candidates(detections.size());
  std::iota(candidates.begin(), candidates.end(), 0);
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](size_t a, size_t b) { return detections[a].score > detections[b].score; });

  std::vector<Detection> kept;
  while (!candidates.empty()) {
    const size_t c = candidates.front();
    kept.push_back(detections[c]);
    std::vector<size_t> remaining;
    for (size_t k = 1; k < candidates.size(); ++k) {
      const size_t r = candidates[k];
      const double iw = std::max(0.0, std::min(boxes[c].x2, boxes[r].x2) - std::max(boxes[c].x1, boxes[r].x1));
      const double ih = std::max(0.0, std::min(boxes[c].y2, boxes[r].y2) - std::max(boxes[c].y1, boxes[r].y1));
      const double intersection = iw * ih;
      const double overlap = intersection / (boxes[c].area + boxes[r].area - intersection);
      if (!(overlap > 0.3)) remaining.push_back(r);  // NaN keeps the candidate
    }
    candidates.swap(remaining);
  }
  return kept;
}

std::vector<Detection> removeFixedFalseDetection(std::vector<Detection> detections) {
  int position = -1;
  for (size_t i = 0; i < detections.size(); ++i) {
    const Detection& d = detections[i];
    if (std::llround(100 * d.xMin) == 89 && std::llround(100 * d.yMin) == 2 && std::llround(100 * d.width) == 9 &&
        std::llround(100 * d.height) == 9)
      position = static_cast<int>(i);
  }
  if (position >= 0) detections.erase(detections.begin() + position);
  return detections;
}

}  // namespace vision
