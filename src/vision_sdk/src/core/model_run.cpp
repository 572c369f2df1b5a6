#include "core/model_run.h"

namespace vision {

bool inputPictureSize(const nnrt::Interpreter& interpreter, int* height, int* width, std::string* error) {
  if (interpreter.inputCount() < 1) {
    if (error) *error = "model has no input";
    return false;
  }
  const nnrt::TensorInfo in = interpreter.input(0);
  if (in.type != nnrt::TensorType::Float32 || in.dims.size() != 4 || in.dims[3] != 3 || in.dims[1] <= 0 ||
      in.dims[2] <= 0) {
    if (error) *error = "model input is not a [1, H, W, 3] float32 picture";
    return false;
  }
  *height = in.dims[1];
  *width = in.dims[2];
  return true;
}

bool runModel(nnrt::Interpreter& interpreter, const std::vector<float>& input, int outputCount,
              std::vector<std::vector<float>>* outputs, std::string* error) {
  return runModel(interpreter, input.data(), input.size(), outputCount, outputs, error);
}

bool runModel(nnrt::Interpreter& interpreter, const float* input, size_t count, int outputCount,
              std::vector<std::vector<float>>* outputs, std::string* error) {
  auto fail = [error](const std::string& reason) {
    if (error) *error = reason;
    return false;
  };
  if (interpreter.outputCount() != outputCount)
    return fail("model has " + std::to_string(interpreter.outputCount()) + " outputs, expected " +
                std::to_string(outputCount));
  const nnrt::TensorInfo in = interpreter.input(0);
  if (in.byteSize != count * sizeof(float))
    return fail("model input holds " + std::to_string(in.byteSize) + " bytes, picture gives " +
                std::to_string(count * 4));
  std::string reason;
  if (input != interpreter.inputData(0) && !interpreter.copyToInput(0, input, in.byteSize, &reason)) return fail(reason);
  if (!interpreter.invoke(&reason)) return fail(reason);
  outputs->assign(static_cast<size_t>(outputCount), {});
  for (int i = 0; i < outputCount; ++i) {
    const nnrt::TensorInfo out = interpreter.output(i);
    if (out.type != nnrt::TensorType::Float32) return fail("model output " + std::to_string(i) + " is not float32");
    (*outputs)[i].resize(out.byteSize / sizeof(float));
    if (!interpreter.copyFromOutput(i, (*outputs)[i].data(), (*outputs)[i].size() * sizeof(float), &reason))
      return fail(reason);
  }
  return true;
}

}  // namespace vision
