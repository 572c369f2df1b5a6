#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/interpreter.h"
#include "runtime/model_def.h"

// The model after its meaning has been checked: every tensor has a known float32 shape or is a
// constant, every operator's shapes agree with its rule, weights are float32. Nothing after this
// step needs to distrust the model.
namespace nnrt {

using Dims = std::vector<size_t>;

struct GraphTensor {
  std::string name;
  int8_t fileType = format::kFloat32;
  Dims dims;
  size_t elements = 1;
  bool constant = false;
  std::vector<float> floats;     // float32 constants (float16 ones converted), padded for SIMD reads
  std::vector<int32_t> ints;     // int32 parameter constants (shapes, paddings, sizes, axes)
  bool modelInput = false;
  bool modelOutput = false;
  int producer = -1;             // operator writing it, -1 for none
};

enum class Lowering { Xnn, HandConcat, HandMean, HandSoftmax, Folded };

// What an operator needs at run time, derived once from its options and shapes.
struct GraphNode {
  int32_t code = 0;
  int source = -1;           // index of the operator in the model file, for messages
  std::vector<int> inputs;   // data inputs only (parameter tensors are read into the fields below)
  int output = -1;
  OpParams params;
  Lowering lowering = Lowering::Xnn;
  float outMin = -INFINITY;
  float outMax = INFINITY;
  uint32_t padTop = 0, padRight = 0, padBottom = 0, padLeft = 0;
  uint32_t kernelH = 1, kernelW = 1, strideH = 1, strideW = 1, dilationH = 1, dilationW = 1;
  uint32_t groups = 1;
  size_t groupInputChannels = 0, groupOutputChannels = 0;
  uint32_t depthMultiplier = 1;
  Dims prePadding, postPadding;
  size_t newHeight = 0, newWidth = 0;
  uint32_t flags = 0;
  int filter = -1, bias = -1;     // constant tensors of convolutions and fully connected
  std::vector<int> reduceAxes;   // MEAN
  int concatAxis = 0;
  bool identityPool = false;     // 1x1 pooling with stride 1: only the activation remains
  uint64_t multiplyAdds = 0;     // convolutions and fully connected layers, for reports
};

struct Graph {
  std::vector<GraphTensor> tensors;
  std::vector<GraphNode> nodes;  // in execution order, folded DEQUANTIZE operators removed
  std::vector<int> inputs;
  std::vector<int> outputs;
  uint64_t multiplyAdds = 0;     // of convolutions and fully connected layers, for reports
};

// Checks `model` and builds the graph; false and a reason for anything not supported.
bool buildGraph(const ModelDef& model, Graph* graph, std::string* error);

TensorType tensorTypeOf(int8_t fileType);
size_t elementSize(int8_t fileType);

}  // namespace nnrt
