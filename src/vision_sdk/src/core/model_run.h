#pragma once

#include <string>
#include <vector>

#include "runtime/interpreter.h"

namespace vision {

// One run: input 0 in, every output out (the model must have exactly `outputCount` outputs).
// False and `error` when the model does not fit or the runtime fails.
bool runModel(nnrt::Interpreter& interpreter, const std::vector<float>& input, int outputCount,
              std::vector<std::vector<float>>* outputs, std::string* error);

// Height and width of input 0 ([1, H, W, 3] float32); false when the model has another input.
bool inputPictureSize(const nnrt::Interpreter& interpreter, int* height, int* width, std::string* error);

}  // namespace vision
