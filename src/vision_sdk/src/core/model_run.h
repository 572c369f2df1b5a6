#pragma once

#include <string>
#include <vector>

#include "runtime/interpreter.h"

namespace vision {

// One run: input 0 in, every output out (the model must have exactly `outputCount` outputs).
// False and `error` when the model does not fit or the runtime fails.
bool runModel(nnrt::Interpreter& interpreter, const std::vector<float>& input, int outputCount,
              std::vector<std::vector<float>>* outputs, std::string* error);
// The same for `count` floats at `input`; input that already is the interpreter's own buffer
// (inputData(0)) is not copied.
bool runModel(nnrt::Interpreter& interpreter, const float* input, size_t count, int outputCount,
              std::vector<std::vector<float>>* outputs, std::string* error);

// Height and width of input 0 ([1, H, W, 3] float32); false when the model has another input.
bool inputPictureSize(const nnrt::Interpreter& interpreter, int* height, int* width, std::string* error);

}  // namespace vision
