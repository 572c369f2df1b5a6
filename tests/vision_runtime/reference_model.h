#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/model_def.h"

// A slow, obvious executor of models, written from the operator definitions and sharing no code
// with the runtime: the oracle the runtime is compared with.
namespace nnrt::reference {

struct Tensor {
  std::vector<int32_t> shape;
  std::vector<float> values;
};

// Runs `model` on `inputs` (one per model input, in order); returns the model outputs.
std::vector<Tensor> run(const ModelDef& model, const std::vector<Tensor>& inputs);

// Output shape of one operator applied to inputs of the given shapes (the test models need it).
std::vector<int32_t> outputShape(int32_t code, const OpParams& p, const std::vector<std::vector<int32_t>>& inputShapes,
                                 const std::vector<std::vector<int32_t>>& intInputs);

float halfBitsToFloat(uint16_t h);

}  // namespace nnrt::reference
