#pragma once

#include <cstdint>

// What we know of the .tflite flatbuffer layout: field slots (as vtable offsets) of the tables we
// read or write, and the enumeration values we use. Shared by the reader and the writer so that
// the two cannot drift apart.
namespace nnrt::format {

// Vtable offset of field number `id` of a flatbuffer table.
constexpr uint16_t slot(int id) { return static_cast<uint16_t>(4 + 2 * id); }

inline constexpr char kFileIdentifier[] = "TFL3";
inline constexpr uint32_t kSchemaVersion = 3;

namespace model {
inline constexpr uint16_t kVersion = slot(0);
inline constexpr uint16_t kOperatorCodes = slot(1);
inline constexpr uint16_t kSubgraphs = slot(2);
inline constexpr uint16_t kDescription = slot(3);
inline constexpr uint16_t kBuffers = slot(4);
inline constexpr uint16_t kMetadataBuffer = slot(5);
inline constexpr uint16_t kMetadata = slot(6);
}  // namespace model

namespace operator_code {
inline constexpr uint16_t kDeprecatedBuiltinCode = slot(0);  // int8
inline constexpr uint16_t kCustomCode = slot(1);
inline constexpr uint16_t kVersion = slot(2);
inline constexpr uint16_t kBuiltinCode = slot(3);  // int32
}  // namespace operator_code

namespace subgraph {
inline constexpr uint16_t kTensors = slot(0);
inline constexpr uint16_t kInputs = slot(1);
inline constexpr uint16_t kOutputs = slot(2);
inline constexpr uint16_t kOperators = slot(3);
inline constexpr uint16_t kName = slot(4);
}  // namespace subgraph

namespace tensor {
inline constexpr uint16_t kShape = slot(0);
inline constexpr uint16_t kType = slot(1);  // int8
inline constexpr uint16_t kBuffer = slot(2);  // uint32
inline constexpr uint16_t kName = slot(3);
inline constexpr uint16_t kQuantization = slot(4);
inline constexpr uint16_t kIsVariable = slot(5);
inline constexpr uint16_t kSparsity = slot(6);
}  // namespace tensor

namespace buffer {
inline constexpr uint16_t kData = slot(0);
inline constexpr uint16_t kOffset = slot(1);  // uint64; data outside the flatbuffer
inline constexpr uint16_t kSize = slot(2);
}  // namespace buffer

namespace metadata {
inline constexpr uint16_t kName = slot(0);
inline constexpr uint16_t kBuffer = slot(1);
}  // namespace metadata

namespace op {
inline constexpr uint16_t kOpcodeIndex = slot(0);
inline constexpr uint16_t kInputs = slot(1);
inline constexpr uint16_t kOutputs = slot(2);
inline constexpr uint16_t kBuiltinOptionsType = slot(3);  // uint8 union tag
inline constexpr uint16_t kBuiltinOptions = slot(4);
inline constexpr uint16_t kCustomOptions = slot(5);
}  // namespace op

// Option tables, one namespace per kind.
namespace conv2d_options {
inline constexpr uint16_t kPadding = slot(0);
inline constexpr uint16_t kStrideW = slot(1);
inline constexpr uint16_t kStrideH = slot(2);
inline constexpr uint16_t kActivation = slot(3);
inline constexpr uint16_t kDilationW = slot(4);
inline constexpr uint16_t kDilationH = slot(5);
}  // namespace conv2d_options
namespace depthwise_options {
inline constexpr uint16_t kPadding = slot(0);
inline constexpr uint16_t kStrideW = slot(1);
inline constexpr uint16_t kStrideH = slot(2);
inline constexpr uint16_t kDepthMultiplier = slot(3);
inline constexpr uint16_t kActivation = slot(4);
inline constexpr uint16_t kDilationW = slot(5);
inline constexpr uint16_t kDilationH = slot(6);
}  // namespace depthwise_options
namespace pool_options {
inline constexpr uint16_t kPadding = slot(0);
inline constexpr uint16_t kStrideW = slot(1);
inline constexpr uint16_t kStrideH = slot(2);
inline constexpr uint16_t kFilterW = slot(3);
inline constexpr uint16_t kFilterH = slot(4);
inline constexpr uint16_t kActivation = slot(5);
}  // namespace pool_options
namespace fully_connected_options {
inline constexpr uint16_t kActivation = slot(0);
inline constexpr uint16_t kWeightsFormat = slot(1);
inline constexpr uint16_t kKeepNumDims = slot(2);
}  // namespace fully_connected_options
namespace softmax_options {
inline constexpr uint16_t kBeta = slot(0);
}
namespace concatenation_options {
inline constexpr uint16_t kAxis = slot(0);
inline constexpr uint16_t kActivation = slot(1);
}  // namespace concatenation_options
namespace add_options {
inline constexpr uint16_t kActivation = slot(0);
}
namespace mul_options {
inline constexpr uint16_t kActivation = slot(0);
}
namespace resize_bilinear_options {
inline constexpr uint16_t kAlignCorners = slot(2);
inline constexpr uint16_t kHalfPixelCenters = slot(3);
}  // namespace resize_bilinear_options
namespace reshape_options {
inline constexpr uint16_t kNewShape = slot(0);
}
namespace reducer_options {
inline constexpr uint16_t kKeepDims = slot(0);
}

// Union tags of the builtin options.
enum OptionsType : uint8_t {
  kNoOptions = 0,
  kConv2DOptions = 1,
  kDepthwiseConv2DOptions = 2,
  kPool2DOptions = 5,
  kFullyConnectedOptions = 8,
  kSoftmaxOptions = 9,
  kConcatenationOptions = 10,
  kAddOptions = 11,
  kResizeBilinearOptions = 15,
  kReshapeOptions = 17,
  kMulOptions = 21,
  kPadOptions = 22,
  kReducerOptions = 27,
  kDequantizeOptions = 38,
};

enum TensorTypeCode : int8_t {
  kFloat32 = 0,
  kFloat16 = 1,
  kInt32 = 2,
  kUInt8 = 3,
  kInt64 = 4,
  kString = 5,
  kBool = 6,
  kInt16 = 7,
  kComplex64 = 8,
  kInt8 = 9,
  kFloat64 = 10,
};

enum Padding : int8_t { kPaddingSame = 0, kPaddingValid = 1 };

enum Activation : int8_t {
  kActNone = 0,
  kActRelu = 1,
  kActReluN1To1 = 2,
  kActRelu6 = 3,
  kActTanh = 4,
  kActSignBit = 5,
};

enum BuiltinOp : int32_t {
  kAdd = 0,
  kAveragePool2D = 1,
  kConcatenation = 2,
  kConv2D = 3,
  kDepthwiseConv2D = 4,
  kDequantize = 6,
  kFullyConnected = 9,
  kLogistic = 14,
  kMaxPool2D = 17,
  kMul = 18,
  kRelu = 19,
  kReluN1To1 = 20,
  kRelu6 = 21,
  kReshape = 22,
  kResizeBilinear = 23,
  kSoftmax = 25,
  kCustom = 32,
  kPad = 34,
  kMean = 40,
  kHardSwish = 117,
};

// Name of a builtin operator code for messages ("builtin operator 250" when unknown).
const char* builtinOpName(int32_t code);
const char* tensorTypeName(int8_t code);
const char* activationName(int8_t code);

}  // namespace nnrt::format
