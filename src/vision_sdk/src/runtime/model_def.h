#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/tflite_format.h"

// A .tflite model as plain values: what the reader produces from bytes and what the writer turns
// into bytes. Only structurally checked; meaning (shapes, operator rules) is checked by the graph.
namespace nnrt {

// Every option any supported operator has, with the file format's defaults.
struct OpParams {
  int8_t padding = format::kPaddingSame;
  int32_t strideW = 0;
  int32_t strideH = 0;
  int32_t dilationW = 1;
  int32_t dilationH = 1;
  int32_t depthMultiplier = 0;
  int32_t filterW = 0;
  int32_t filterH = 0;
  int8_t activation = format::kActNone;
  bool keepNumDims = false;  // FULLY_CONNECTED
  float beta = 0.0f;          // SOFTMAX
  int32_t axis = 0;           // CONCATENATION
  bool keepDims = false;      // MEAN
  bool alignCorners = false;  // RESIZE_BILINEAR
  bool halfPixelCenters = false;
  std::vector<int32_t> newShape;  // RESHAPE
};

struct TensorDef {
  std::string name;
  int8_t type = format::kFloat32;
  std::vector<int32_t> shape;
  uint32_t buffer = 0;  // 0: no data (buffer 0 is the empty one by convention)
};

struct OperatorDef {
  int32_t builtinCode = 0;
  std::string customCode;  // for CUSTOM
  std::vector<int32_t> inputs;  // -1: optional input left out
  std::vector<int32_t> outputs;
  OpParams params;
};

struct ModelDef {
  std::string description;
  std::vector<std::vector<uint8_t>> buffers;  // raw bytes, little endian
  std::vector<TensorDef> tensors;
  std::vector<OperatorDef> operators;
  std::vector<int32_t> inputs;
  std::vector<int32_t> outputs;
};

}  // namespace nnrt
