#pragma once

#include <vector>

#include "ai_service/models/anchor.h"
#include "ai_service/models/detection.h"
#include "ai_service/models/options_face.h"

namespace vision {

// From the detector's raw outputs to detections: scores through clipping and the logistic
// function, boxes decoded against their anchors; result in anchor order, before suppression.
std::vector<Detection> process(const OptionsFace& options, const std::vector<double>& rawScores,
                               const std::vector<double>& rawBoxes, const std::vector<Anchor>& anchors);

std::vector<Detection> convertToDetections(const std::vector<double>& rawBoxes, const std::vector<Anchor>& anchors,
                                           const std::vector<double>& detectionScores,
                                           const std::vector<int>& detectionClasses, const OptionsFace& options);

// top, left, bottom, right, then x and y of each keypoint; fractions of the input.
std::vector<double> decodeBox(const std::vector<double>& rawBoxes, int anchorIndex,
                              const std::vector<Anchor>& anchors, const OptionsFace& options);

// Overlap suppression: best score first, equal scores in input order; overlaps above 0.3 go.
std::vector<Detection> origNms(const std::vector<Detection>& detections, int imageWidth, int imageHeight);

// Drops the one box the model reports near the top right corner on empty scenes.
std::vector<Detection> removeFixedFalseDetection(std::vector<Detection> detections);

}  // namespace vision
