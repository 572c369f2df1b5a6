#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/model_def.h"

namespace nnrt {

// Writes a model as .tflite flatbuffer bytes, with the same field slots the reader uses.
std::vector<uint8_t> writeModel(const ModelDef& model);

// Builds small float32 models in code: the stand-in classifiers and the test models.
class ModelBuilder {
 public:
  ModelBuilder();

  // A float32 tensor that the model takes as input.
  int addInput(const std::string& name, const std::vector<int32_t>& shape);
  // A float32 tensor that an operator computes.
  int addTensor(const std::string& name, const std::vector<int32_t>& shape);
  // Float32 constant data; with `asFloat16` it is stored as float16 and turned back into float32
  // by a DEQUANTIZE operator, the way converted models keep their weights. Returns the float32 tensor.
  int addConstant(const std::string& name, const std::vector<int32_t>& shape, const std::vector<float>& values,
                  bool asFloat16 = false);
  int addIntConstant(const std::string& name, const std::vector<int32_t>& shape, const std::vector<int32_t>& values);
  // A tensor of any type with raw bytes (empty for none), for models that must be refused.
  int addRawTensor(const std::string& name, int8_t type, const std::vector<int32_t>& shape,
                   const std::vector<uint8_t>& bytes);

  // An operator writing a new float32 tensor of `outputShape`; returns that tensor.
  int addOperator(int32_t builtinCode, const std::vector<int>& inputs, const std::vector<int32_t>& outputShape,
                  const OpParams& params = {}, const std::string& outputName = {});
  void addOperatorDef(const OperatorDef& op) { model_.operators.push_back(op); }
  void markOutput(int tensor) { model_.outputs.push_back(tensor); }
  void setDescription(const std::string& text) { model_.description = text; }

  ModelDef& model() { return model_; }
  std::vector<uint8_t> bytes() const { return writeModel(model_); }

 private:
  int addTensorDef(TensorDef t);
  uint32_t addBuffer(std::vector<uint8_t> bytes);

  ModelDef model_;
};

}  // namespace nnrt
