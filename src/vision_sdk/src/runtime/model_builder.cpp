/*
 * Turns a ModelDef into .tflite flatbuffer bytes, and assembles such a ModelDef piece by piece.
 * The writer works from the leaves up, because a flatbuffer vector, string or child table must be
 * finished before the table that refers to it is started: buffers, tensors, operator codes and
 * operators come first, the root last. The builder appends to its model's vectors and hands out
 * tensor indices, which the caller passes on as inputs of later operators.
 */
#include "runtime/model_builder.h"

#include <flatbuffers/flatbuffers.h>

#include <algorithm>
#include <cstring>

#include "runtime/half_float.h"

namespace nnrt {

namespace {

namespace fb = flatbuffers;
namespace f = format;

using TableOffset = fb::Offset<fb::Table>;

// Writes the options table that belongs to `code`, stores its kind in `type` and returns its
// offset. The last argument of AddElement is the field's default: a value equal to it is left out
// of the file, so it has to agree with what the reader assumes for a missing field. A dilation of
// 1 is left out, for example, while a stride of 1 is written because its default is 0.
fb::uoffset_t writeOptions(fb::FlatBufferBuilder& b, int32_t code, const OpParams& p, uint8_t* type) {
  auto start = [&](uint8_t t) {
    *type = t;
    return b.StartTable();
  };
  switch (code) {
    case f::kConv2D: {
      namespace s = f::conv2d_options;
      auto t = start(f::kConv2DOptions);
      b.AddElement<int8_t>(s::kPadding, p.padding, 0);
      b.AddElement<int32_t>(s::kStrideW, p.strideW, 0);
      b.AddElement<int32_t>(s::kStrideH, p.strideH, 0);
      b.AddElement<int8_t>(s::kActivation, p.activation, 0);
      b.AddElement<int32_t>(s::kDilationW, p.dilationW, 1);
      b.AddElement<int32_t>(s::kDilationH, p.dilationH, 1);
      return b.EndTable(t);
    }
    case f::kDepthwiseConv2D: {
      namespace s = f::depthwise_options;
      auto t = start(f::kDepthwiseConv2DOptions);
      b.AddElement<int8_t>(s::kPadding, p.padding, 0);
      b.AddElement<int32_t>(s::kStrideW, p.strideW, 0);
      b.AddElement<int32_t>(s::kStrideH, p.strideH, 0);
      b.AddElement<int32_t>(s::kDepthMultiplier, p.depthMultiplier, 0);
      b.AddElement<int8_t>(s::kActivation, p.activation, 0);
      b.AddElement<int32_t>(s::kDilationW, p.dilationW, 1);
      b.AddElement<int32_t>(s::kDilationH, p.dilationH, 1);
      return b.EndTable(t);
    }
    case f::kAveragePool2D:
    case f::kMaxPool2D: {
      namespace s = f::pool_options;
      auto t = start(f::kPool2DOptions);
      b.AddElement<int8_t>(s::kPadding, p.padding, 0);
      b.AddElement<int32_t>(s::kStrideW, p.strideW, 0);
      b.AddElement<int32_t>(s::kStrideH, p.strideH, 0);
      b.AddElement<int32_t>(s::kFilterW, p.filterW, 0);
      b.AddElement<int32_t>(s::kFilterH, p.filterH, 0);
      b.AddElement<int8_t>(s::kActivation, p.activation, 0);
      return b.EndTable(t);
    }
    case f::kFullyConnected: {
      auto t = start(f::kFullyConnectedOptions);
      b.AddElement<int8_t>(f::fully_connected_options::kActivation, p.activation, 0);
      b.AddElement<uint8_t>(f::fully_connected_options::kKeepNumDims, p.keepNumDims ? 1 : 0, 0);
      return b.EndTable(t);
    }
    case f::kSoftmax: {
      auto t = start(f::kSoftmaxOptions);
      b.AddElement<float>(f::softmax_options::kBeta, p.beta, 0.0f);
      return b.EndTable(t);
    }
    case f::kConcatenation: {
      auto t = start(f::kConcatenationOptions);
      b.AddElement<int32_t>(f::concatenation_options::kAxis, p.axis, 0);
      b.AddElement<int8_t>(f::concatenation_options::kActivation, p.activation, 0);
      return b.EndTable(t);
    }
    case f::kAdd: {
      auto t = start(f::kAddOptions);
      b.AddElement<int8_t>(f::add_options::kActivation, p.activation, 0);
      return b.EndTable(t);
    }
    case f::kMul: {
      auto t = start(f::kMulOptions);
      b.AddElement<int8_t>(f::mul_options::kActivation, p.activation, 0);
      return b.EndTable(t);
    }
    case f::kResizeBilinear: {
      auto t = start(f::kResizeBilinearOptions);
      b.AddElement<uint8_t>(f::resize_bilinear_options::kAlignCorners, p.alignCorners ? 1 : 0, 0);
      b.AddElement<uint8_t>(f::resize_bilinear_options::kHalfPixelCenters, p.halfPixelCenters ? 1 : 0, 0);
      return b.EndTable(t);
    }
    case f::kReshape: {
      // The vector has to exist before the table starts, since the builder cannot nest one object
      // inside another that is still open.
      auto shape = b.CreateVector(p.newShape);
      auto t = start(f::kReshapeOptions);
      b.AddOffset(f::reshape_options::kNewShape, shape);
      return b.EndTable(t);
    }
    case f::kMean: {
      auto t = start(f::kReducerOptions);
      b.AddElement<uint8_t>(f::reducer_options::kKeepDims, p.keepDims ? 1 : 0, 0);
      return b.EndTable(t);
    }
    case f::kPad: {
      // This table has no fields; only its kind is recorded, and the reader does not look at
      // options of this operator.
      auto t = start(f::kPadOptions);
      return b.EndTable(t);
    }
    // Offset 0 tells writeModel that there is no table to attach.
    default: *type = f::kNoOptions; return 0;
  }
}

}  // namespace

std::vector<uint8_t> writeModel(const ModelDef& m) {
  fb::FlatBufferBuilder b(4096);

  // Buffers are written in their order in the model, because tensors refer to them by position.
  std::vector<TableOffset> buffers;
  for (const auto& data : m.buffers) {
    fb::Offset<fb::Vector<uint8_t>> bytes;
    if (!data.empty()) {
      // A byte vector would otherwise be aligned for its 32-bit length only. The request has to
      // come right before the vector is created, with the same length.
      b.ForceVectorAlignment(data.size(), 1, 16);
      bytes = b.CreateVector(data);
    }
    auto t = b.StartTable();
    // An empty buffer still gets a table, just without data, so that the positions of the buffers
    // after it do not shift.
    if (!data.empty()) b.AddOffset(f::buffer::kData, bytes);
    buffers.push_back(TableOffset(b.EndTable(t)));
  }

  std::vector<TableOffset> tensors;
  for (const auto& td : m.tensors) {
    auto shape = b.CreateVector(td.shape);
    auto name = b.CreateString(td.name);
    auto t = b.StartTable();
    b.AddOffset(f::tensor::kShape, shape);
    b.AddElement<int8_t>(f::tensor::kType, td.type, 0);
    b.AddElement<uint32_t>(f::tensor::kBuffer, td.buffer, 0);
    b.AddOffset(f::tensor::kName, name);
    tensors.push_back(TableOffset(b.EndTable(t)));
  }

  // Operator codes, one per distinct operator.
  std::vector<std::pair<int32_t, std::string>> codes;
  // Position in `codes` for each operator, in operator order. The operators CONV_2D, ADD, CONV_2D
  // give two codes and the indices 0, 1, 0.
  std::vector<uint32_t> codeOfOp;
  for (const auto& op : m.operators) {
    std::pair<int32_t, std::string> key{op.builtinCode, op.customCode};
    auto it = std::find(codes.begin(), codes.end(), key);
    // For a new key `it` is the end, so the index equals the present size, which is the place the
    // push below fills. It is computed before that push because growing the vector invalidates
    // `it`.
    codeOfOp.push_back(static_cast<uint32_t>(it - codes.begin()));
    if (it == codes.end()) codes.push_back(key);
  }
  std::vector<TableOffset> codeTables;
  for (const auto& [code, custom] : codes) {
    fb::Offset<fb::String> customName;
    if (!custom.empty()) customName = b.CreateString(custom);
    auto t = b.StartTable();
    // The old field has 8 bits, so larger codes are capped there and stored in full in
    // kBuiltinCode. Code 130 is written as 127 and 130, code 3 as 3 and 3; the reader takes the
    // larger of the two.
    b.AddElement<int8_t>(f::operator_code::kDeprecatedBuiltinCode, static_cast<int8_t>(std::min(code, 127)), 0);
    if (!custom.empty()) b.AddOffset(f::operator_code::kCustomCode, customName);
    b.AddElement<int32_t>(f::operator_code::kVersion, 1, 1);
    b.AddElement<int32_t>(f::operator_code::kBuiltinCode, code, 0);
    codeTables.push_back(TableOffset(b.EndTable(t)));
  }

  std::vector<TableOffset> ops;
  for (size_t i = 0; i < m.operators.size(); ++i) {
    const OperatorDef& op = m.operators[i];
    auto inputs = b.CreateVector(op.inputs);
    auto outputs = b.CreateVector(op.outputs);
    uint8_t optionsType = f::kNoOptions;
    // Written before the operator's own table starts, as are the two index vectors above.
    const fb::uoffset_t options = writeOptions(b, op.builtinCode, op.params, &optionsType);
    auto t = b.StartTable();
    b.AddElement<uint32_t>(f::op::kOpcodeIndex, codeOfOp[i], 0);
    b.AddOffset(f::op::kInputs, inputs);
    b.AddOffset(f::op::kOutputs, outputs);
    // Without options both fields stay out, and the reader then keeps the defaults of OpParams.
    if (options) {
      b.AddElement<uint8_t>(f::op::kBuiltinOptionsType, optionsType, 0);
      b.AddOffset(f::op::kBuiltinOptions, fb::Offset<void>(options));
    }
    ops.push_back(TableOffset(b.EndTable(t)));
  }

  auto tensorVector = b.CreateVector(tensors);
  auto inputVector = b.CreateVector(m.inputs);
  auto outputVector = b.CreateVector(m.outputs);
  auto opVector = b.CreateVector(ops);
  auto subgraphName = b.CreateString("main");
  auto sg = b.StartTable();
  b.AddOffset(f::subgraph::kTensors, tensorVector);
  b.AddOffset(f::subgraph::kInputs, inputVector);
  b.AddOffset(f::subgraph::kOutputs, outputVector);
  b.AddOffset(f::subgraph::kOperators, opVector);
  b.AddOffset(f::subgraph::kName, subgraphName);
  // There is exactly one subgraph, and the reader loads only the first one.
  std::vector<TableOffset> subgraphs{TableOffset(b.EndTable(sg))};

  auto codeVector = b.CreateVector(codeTables);
  auto subgraphVector = b.CreateVector(subgraphs);
  auto description = b.CreateString(m.description);
  auto bufferVector = b.CreateVector(buffers);
  auto root = b.StartTable();
  b.AddElement<uint32_t>(f::model::kVersion, f::kSchemaVersion, 0);
  b.AddOffset(f::model::kOperatorCodes, codeVector);
  b.AddOffset(f::model::kSubgraphs, subgraphVector);
  b.AddOffset(f::model::kDescription, description);
  b.AddOffset(f::model::kBuffers, bufferVector);
  // Finishing adds the root offset and the file identifier that readModel checks before anything
  // else in the content.
  b.Finish(fb::Offset<fb::Table>(b.EndTable(root)), f::kFileIdentifier);
  // The builder owns its memory and releases it on return, so the bytes are copied out.
  return std::vector<uint8_t>(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
}

// Reserves buffer 0 as the empty one, which TensorDef uses to say "no data". The first buffer with
// content therefore gets index 1.
ModelBuilder::ModelBuilder() { model_.buffers.emplace_back(); }

// Empty data shares buffer 0 instead of adding another entry.
uint32_t ModelBuilder::addBuffer(std::vector<uint8_t> bytes) {
  if (bytes.empty()) return 0;
  model_.buffers.push_back(std::move(bytes));
  return static_cast<uint32_t>(model_.buffers.size() - 1);
}

int ModelBuilder::addTensorDef(TensorDef t) {
  model_.tensors.push_back(std::move(t));
  return static_cast<int>(model_.tensors.size() - 1);
}

// An input is an ordinary tensor that is also listed in the model's inputs, so the order of these
// calls is the order of the inputs.
int ModelBuilder::addInput(const std::string& name, const std::vector<int32_t>& shape) {
  const int t = addTensor(name, shape);
  model_.inputs.push_back(t);
  return t;
}

int ModelBuilder::addTensor(const std::string& name, const std::vector<int32_t>& shape) {
  return addTensorDef(TensorDef{name, f::kFloat32, shape, 0});
}

// The caller passes as many values as `shape` has elements. With `asFloat16` this adds two tensors
// and one operator: the stored halves under the name with "_fp16", and the DEQUANTIZE output under
// the plain name, whose index is returned. That operator is appended right here and so precedes
// the operators added later that use the constant.
int ModelBuilder::addConstant(const std::string& name, const std::vector<int32_t>& shape,
                              const std::vector<float>& values, bool asFloat16) {
  if (!asFloat16) {
    std::vector<uint8_t> bytes(values.size() * sizeof(float));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return addTensorDef(TensorDef{name, f::kFloat32, shape, addBuffer(std::move(bytes))});
  }
  std::vector<uint8_t> bytes(values.size() * 2);
  for (size_t i = 0; i < values.size(); ++i) {
    const uint16_t h = floatToHalf(values[i]);
    std::memcpy(bytes.data() + 2 * i, &h, 2);
  }
  const int half = addTensorDef(TensorDef{name + "_fp16", f::kFloat16, shape, addBuffer(std::move(bytes))});
  return addOperator(f::kDequantize, {half}, shape, {}, name);
}

int ModelBuilder::addIntConstant(const std::string& name, const std::vector<int32_t>& shape,
                                 const std::vector<int32_t>& values) {
  std::vector<uint8_t> bytes(values.size() * sizeof(int32_t));
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return addTensorDef(TensorDef{name, f::kInt32, shape, addBuffer(std::move(bytes))});
}

// Type, shape and bytes are taken as given and not compared, which is what lets a test describe an
// inconsistent tensor.
int ModelBuilder::addRawTensor(const std::string& name, int8_t type, const std::vector<int32_t>& shape,
                               const std::vector<uint8_t>& bytes) {
  return addTensorDef(TensorDef{name, type, shape, addBuffer(bytes)});
}

int ModelBuilder::addOperator(int32_t builtinCode, const std::vector<int>& inputs,
                              const std::vector<int32_t>& outputShape, const OpParams& params,
                              const std::string& outputName) {
  // The default name carries the index the tensor is about to get: with 5 tensors present it is
  // "t5".
  const int out = addTensor(outputName.empty() ? "t" + std::to_string(model_.tensors.size()) : outputName, outputShape);
  OperatorDef op;
  op.builtinCode = builtinCode;
  // Indices are copied unchanged, so -1 can stand for an optional input that is left out.
  op.inputs.assign(inputs.begin(), inputs.end());
  op.outputs = {out};
  op.params = params;
  model_.operators.push_back(std::move(op));
  return out;
}

}  // namespace nnrt
