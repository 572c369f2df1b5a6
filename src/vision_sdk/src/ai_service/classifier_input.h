#pragma once

#include <QImage>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "ai_service/model_holder.h"

namespace vision {

// The picture stretched to W x H by nearest neighbour, RGB per pixel as floats 0..255.
std::vector<float> classifierInput(const QImage& image, int height, int width);

// One classifier run: the scores of output 0. `inputSize` is read from the model on the first
// run and kept. None (with "Interpreter not initialized" on the console) before the model is
// loaded; none with `error` when the picture is empty or the run fails.
std::optional<std::vector<float>> classify(const ModelHolder& model, std::optional<std::pair<int, int>>& inputSize,
                                           const QImage& image, QString* error);

}  // namespace vision
