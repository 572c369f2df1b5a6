/*
 * Turns a parsed model into a checked graph whose nodes carry resolved shapes, padding, clamp
 * bounds and the way each is to be run. Tensors are loaded first, then inputs are marked,
 * operators are read in file order, and outputs and unused results are checked last; each step
 * relies on marks left by the ones before. The tensor table is the shared state: a tensor holds a
 * value if it is constant, a model input or has a producer. Shapes are computed from the operators
 * and compared with the declared ones, never corrected. The first failure ends the build with a
 * message.
 */
#include "runtime/graph.h"

#include <xnnpack.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "runtime/half_float.h"

namespace nnrt {

namespace f = format;

namespace {

constexpr size_t kMaxRank = XNN_MAX_TENSOR_DIMS;
// Any tensor beyond this is taken for a damaged or hostile file rather than a model.
constexpr uint64_t kMaxTensorElements = uint64_t{1} << 26;
constexpr uint64_t kMaxTotalElements = uint64_t{1} << 27;
// XNNPACK may read up to XNN_EXTRA_BYTES past the end of a buffer, so float constants get this
// many spare zeros. Their vector is therefore longer than the tensor's element count; use
// `elements` for the real size.
constexpr size_t kPaddingFloats = XNN_EXTRA_BYTES / sizeof(float);

std::string dimsText(const Dims& d) {
  std::string s = "[";
  for (size_t i = 0; i < d.size(); ++i) s += (i ? "," : "") + std::to_string(d[i]);
  return s + "]";
}

// Holds references to the model, the graph and the error text, so all three must outlive it. It
// works on one graph once and does not clear it first.
class Builder {
 public:
  Builder(const ModelDef& model, Graph* graph, std::string* error) : m_(model), g_(*graph), error_(*error) {}

  bool run() {
    // The order matters: inputs must be marked before operators may read them, and checkOutputs
    // sets the modelOutput marks that the last check consults. The && chain stops at the first
    // step that fails.
    return readTensors() && markModelInputs() && readOperators() && checkOutputs() && checkEveryResultIsUsed();
  }

 private:
  // Returns false so that a caller can record the reason and leave in one statement.
  bool fail(const std::string& why) {
    error_ = why;
    return false;
  }

  // Needs the tensor table to be sized already; readTensors sets each name before its first
  // possible failure so that messages can show it.
  std::string tensorLabel(int t) const {
    const auto& name = g_.tensors[static_cast<size_t>(t)].name;
    return "tensor " + std::to_string(t) + (name.empty() ? "" : " '" + name + "'");
  }

  // Fills one GraphTensor per tensor of the file, at the same index, so file indices stay valid
  // throughout the graph.
  bool readTensors() {
    uint64_t total = 0;
    g_.tensors.resize(m_.tensors.size());
    for (size_t i = 0; i < m_.tensors.size(); ++i) {
      const TensorDef& td = m_.tensors[i];
      GraphTensor& t = g_.tensors[i];
      t.name = td.name;
      t.fileType = td.type;
      if (td.shape.size() > kMaxRank)
        return fail(tensorLabel(static_cast<int>(i)) + " has " + std::to_string(td.shape.size()) +
                    " dimensions; at most 6 are supported");
      uint64_t elements = 1;
      for (int32_t d : td.shape) {
        // Refusing zero here lets later steps divide by a dimension, such as the channel count or
        // the depth of a weight matrix, without checking again.
        if (d <= 0) return fail(tensorLabel(static_cast<int>(i)) + " has a dimension of " + std::to_string(d));
        // Cannot overflow: the product so far is at most 2^26 and a dimension is below 2^31, so
        // the result stays below 2^57 before the limit is tested.
        elements *= static_cast<uint64_t>(d);
        if (elements > kMaxTensorElements) return fail(tensorLabel(static_cast<int>(i)) + " is too large");
        t.dims.push_back(static_cast<size_t>(d));
      }
      t.elements = static_cast<size_t>(elements);
      total += elements;
      if (total > kMaxTotalElements) return fail("the model's tensors are too large altogether");

      const std::vector<uint8_t>* data = td.buffer < m_.buffers.size() ? &m_.buffers[td.buffer] : nullptr;
      // No bytes means the value comes from elsewhere: the tensor stays non-constant and must turn
      // out to be a model input or some operator's result before it is read.
      if (!data || data->empty()) continue;
      const size_t size = elementSize(td.type);
      if (size == 0)
        return fail(tensorLabel(static_cast<int>(i)) + " holds constants of type " + f::tensorTypeName(td.type) +
                    ", which is not supported");
      // The exact match is what keeps the copies below within both the source and the destination.
      if (data->size() != t.elements * size)
        return fail(tensorLabel(static_cast<int>(i)) + " of shape " + dimsText(t.dims) + " has " +
                    std::to_string(data->size()) + " bytes of data instead of " + std::to_string(t.elements * size));
      t.constant = true;
      // Float16 data is widened at once, but fileType keeps saying float16. Operators that ask for
      // float32 constants therefore refuse such a tensor until a Dequantize has passed it on.
      if (td.type == f::kFloat32) {
        t.floats.assign(t.elements + kPaddingFloats, 0.0f);
        std::memcpy(t.floats.data(), data->data(), data->size());
      } else if (td.type == f::kFloat16) {
        t.floats.assign(t.elements + kPaddingFloats, 0.0f);
        for (size_t e = 0; e < t.elements; ++e) {
          uint16_t h;
          // Copied by bytes because the buffer promises no alignment for 16-bit reads.
          std::memcpy(&h, data->data() + 2 * e, 2);
          t.floats[e] = halfToFloat(h);
        }
      } else if (td.type == f::kInt32) {
        t.ints.resize(t.elements);
        std::memcpy(t.ints.data(), data->data(), data->size());
      }
    }
    return true;
  }

  bool markModelInputs() {
    if (m_.inputs.empty()) return fail("the model has no input");
    if (m_.outputs.empty()) return fail("the model has no output");
    for (int32_t i : m_.inputs) {
      GraphTensor& t = g_.tensors[static_cast<size_t>(i)];
      // The mark doubles as the duplicate test, so it is set only after all checks on the tensor.
      if (t.modelInput) return fail(tensorLabel(i) + " is listed twice as a model input");
      if (t.constant) return fail("model input " + tensorLabel(i) + " holds constant data");
      if (t.fileType != f::kFloat32)
        return fail("model input " + tensorLabel(i) + " is of type " + f::tensorTypeName(t.fileType) +
                    "; only FLOAT32 is supported");
      t.modelInput = true;
      g_.inputs.push_back(i);
    }
    return true;
  }

  // Runs after the operators, when every producer is known. A constant is accepted as an output,
  // including one that a folded Dequantize has filled.
  bool checkOutputs() {
    for (int32_t o : m_.outputs) {
      GraphTensor& t = g_.tensors[static_cast<size_t>(o)];
      if (t.modelOutput) return fail(tensorLabel(o) + " is listed twice as a model output");
      // The engine cannot take one value as both an input and a result of the graph.
      if (t.modelInput) return fail("model output " + tensorLabel(o) + " is also a model input");
      if (t.fileType != f::kFloat32) return fail("model output " + tensorLabel(o) + " is not FLOAT32");
      if (!t.constant && !t.modelInput && t.producer < 0)
        return fail("model output " + tensorLabel(o) + " is never computed");
      t.modelOutput = true;
      g_.outputs.push_back(o);
    }
    return true;
  }

  // The engine aborts on a result that nothing reads, so such a graph is refused here.
  bool checkEveryResultIsUsed() {
    // Collects what the nodes read as data. Folded operators are not in the node list, so a
    // widened constant that nobody uses is not refused here.
    std::vector<bool> read(g_.tensors.size(), false);
    for (const GraphNode& n : g_.nodes)
      for (int t : n.inputs) read[static_cast<size_t>(t)] = true;
    for (const GraphNode& n : g_.nodes) {
      const GraphTensor& t = g_.tensors[static_cast<size_t>(n.output)];
      if (!read[static_cast<size_t>(n.output)] && !t.modelOutput)
        return fail("operator " + std::to_string(n.source) + " (" + f::builtinOpName(n.code) + ") computes " +
                    tensorLabel(n.output) + ", which nothing reads and which is no model output");
    }
    return true;
  }

  // A float32 tensor that holds a value by the time operator `op` runs.
  bool dataInput(const OperatorDef& od, size_t position, const std::string& what, int* out) {
    // A negative index stands for an input left out, so it is treated like a position past the
    // end.
    if (position >= od.inputs.size() || od.inputs[position] < 0)
      return fail(what + " lacks input " + std::to_string(position));
    const int t = od.inputs[position];
    const GraphTensor& gt = g_.tensors[static_cast<size_t>(t)];
    if (gt.fileType != f::kFloat32)
      return fail(what + " reads " + tensorLabel(t) + " of type " + f::tensorTypeName(gt.fileType) +
                  "; only FLOAT32 is supported");
    // Operators are read in file order and a producer is recorded only once its operator has been
    // accepted. This test therefore also refuses files whose operators are not in execution order,
    // and an operator that reads its own output.
    if (!gt.constant && !gt.modelInput && gt.producer < 0)
      return fail(what + " reads " + tensorLabel(t) + " before any operator has computed it");
    *out = t;
    return true;
  }

  // For inputs that steer the shape, such as axes, paddings and sizes: their values must be known
  // while the graph is built, so a computed tensor is refused.
  bool constantInts(const OperatorDef& od, size_t position, const std::string& what, const GraphTensor** out) {
    if (position >= od.inputs.size() || od.inputs[position] < 0)
      return fail(what + " lacks input " + std::to_string(position));
    const GraphTensor& t = g_.tensors[static_cast<size_t>(od.inputs[position])];
    if (!t.constant || t.fileType != f::kInt32)
      return fail(what + " needs input " + std::to_string(position) + " as an INT32 constant");
    *out = &t;
    return true;
  }

  // Gives the tensor's index, or -1 for an optional input that is absent; the callers test a bias
  // with `>= 0` for this reason. An optional input that is present but of the wrong kind is still
  // an error.
  bool constantFloats(const OperatorDef& od, size_t position, bool optional, const std::string& what, int* out) {
    *out = -1;
    if (position >= od.inputs.size() || od.inputs[position] < 0) {
      if (optional) return true;
      return fail(what + " lacks input " + std::to_string(position));
    }
    const int t = od.inputs[position];
    const GraphTensor& gt = g_.tensors[static_cast<size_t>(t)];
    if (!gt.constant || gt.fileType != f::kFloat32)
      return fail(what + " needs input " + std::to_string(position) + " (" + tensorLabel(t) +
                  ") as a FLOAT32 constant");
    *out = t;
    return true;
  }

  // Expresses a fused activation as a clamp range. Infinite bounds on both sides mean no clamp,
  // which matchDirectConv tests for before it merges a following activation.
  bool activation(int8_t code, const std::string& what, GraphNode* n) {
    switch (code) {
      case f::kActNone: n->outMin = -INFINITY; n->outMax = INFINITY; return true;
      case f::kActRelu: n->outMin = 0.0f; n->outMax = INFINITY; return true;
      case f::kActReluN1To1: n->outMin = -1.0f; n->outMax = 1.0f; return true;
      case f::kActRelu6: n->outMin = 0.0f; n->outMax = 6.0f; return true;
      default: return fail(what + " has fused activation " + f::activationName(code) + ", which is not supported");
    }
  }

  const Dims& dimsOf(int t) const { return g_.tensors[static_cast<size_t>(t)].dims; }

  // Compares the whole shape, rank included: [1,8] and [1,1,1,8] do not match although they hold
  // the same number of values.
  bool expectShape(int output, const Dims& expected, const std::string& what) {
    if (dimsOf(output) != expected)
      return fail(what + " should give shape " + dimsText(expected) + ", but its output is declared " +
                  dimsText(dimsOf(output)));
    return true;
  }

  bool expectElements(int output, size_t elements, const std::string& what) {
    if (g_.tensors[static_cast<size_t>(output)].elements != elements)
      return fail(what + " gives " + std::to_string(elements) + " values, but its output holds " +
                  std::to_string(g_.tensors[static_cast<size_t>(output)].elements));
    return true;
  }

  bool expectRank(int t, size_t rank, const std::string& what) {
    if (dimsOf(t).size() != rank)
      return fail(what + " needs a " + std::to_string(rank) + "D " + tensorLabel(t) + ", got " + dimsText(dimsOf(t)));
    return true;
  }

  // Output size and padding along one axis, as the file format defines SAME and VALID.
  bool window(const std::string& what, int8_t padding, size_t in, int32_t kernel, int32_t stride, int32_t dilation,
              size_t* out, uint32_t* before, uint32_t* after) {
    // The upper limits also keep the effective window below 2^32, so the padding computed below
    // fits into 32 bits.
    if (kernel < 1 || stride < 1 || dilation < 1 || kernel > 65536 || stride > 65536 || dilation > 65536)
      return fail(what + " has a kernel, stride or dilation below 1 or absurdly large");
    // Pixels spanned by the dilated window: a kernel of 3 with dilation 2 covers (3 - 1) * 2 + 1 =
    // 5.
    const uint64_t effective = static_cast<uint64_t>(kernel - 1) * static_cast<uint64_t>(dilation) + 1;
    if (padding == f::kPaddingSame) {
      *out = (in + static_cast<size_t>(stride) - 1) / static_cast<size_t>(stride);
      // Signed, because a stride longer than the window can leave nothing to pad: input 4, kernel
      // 1 and stride 2 give 2 outputs and 2 + 1 - 4 = -1, taken as 0. Input 6, kernel 3 and stride
      // 2 give 3 outputs and 4 + 3 - 6 = 1, and an odd pixel goes after the input, not before.
      const int64_t needed = static_cast<int64_t>((*out - 1) * static_cast<size_t>(stride) + effective) -
                             static_cast<int64_t>(in);
      const uint32_t total = needed > 0 ? static_cast<uint32_t>(needed) : 0;
      *before = total / 2;
      *after = total - *before;
    } else if (padding == f::kPaddingValid) {
      // Must come before the subtraction, which is unsigned and would wrap. Input 5, kernel 3 and
      // stride 2 then give (5 - 3) / 2 + 1 = 2 outputs.
      if (in < effective) return fail(what + " has a window larger than its input");
      *out = (in - effective) / static_cast<size_t>(stride) + 1;
      *before = *after = 0;
    } else {
      return fail(what + " has an unknown padding mode " + std::to_string(padding));
    }
    return true;
  }

  // Appends a node for each operator that needs to run. Positions in the node list and in the file
  // drift apart as soon as one operator is folded away, so `source` keeps the file's index for
  // messages while `producer` holds the node's.
  bool readOperators() {
    for (size_t i = 0; i < m_.operators.size(); ++i) {
      const OperatorDef& od = m_.operators[i];
      index_ = i;
      const std::string what = "operator " + std::to_string(i) + " (" + opName(od) + ")";
      if (od.outputs.size() != 1) return fail(what + " has " + std::to_string(od.outputs.size()) + " outputs");
      const int out = od.outputs[0];
      GraphTensor& ot = g_.tensors[static_cast<size_t>(out)];
      // Every tensor gets its value exactly once, so an operator may not overwrite a constant, a
      // model input or an earlier result.
      if (ot.constant || ot.modelInput || ot.producer >= 0)
        return fail(what + " writes " + tensorLabel(out) + ", which already holds a value");
      if (ot.fileType != f::kFloat32)
        return fail(what + " writes " + tensorLabel(out) + " of type " + f::tensorTypeName(ot.fileType) +
                    "; only FLOAT32 is supported");
      GraphNode n;
      n.code = od.builtinCode;
      n.source = static_cast<int>(i);
      n.output = out;
      n.params = od.params;
      // The producer is still unset here, so `prepare` sees the output as not yet computed.
      if (!prepare(od, what, &n)) return false;
      // The output has become a constant, so it needs no producer and later operators accept it as
      // it is.
      if (n.lowering == Lowering::Folded) continue;
      ot.producer = static_cast<int>(g_.nodes.size());
      g_.nodes.push_back(std::move(n));
    }
    return true;
  }

  static std::string opName(const OperatorDef& od) {
    if (od.builtinCode == f::kCustom) return "custom operator '" + od.customCode + "'";
    return f::builtinOpName(od.builtinCode);
  }

  // Chooses the check for the operator's code. Each prepare method fills in the node's inputs and
  // parameters and compares the output's declared size; returning false has already set the error.
  bool prepare(const OperatorDef& od, const std::string& what, GraphNode* n) {
    switch (od.builtinCode) {
      case f::kDequantize: return prepareDequantize(od, what, n);
      case f::kConv2D: return prepareConv(od, what, n, false);
      case f::kDepthwiseConv2D: return prepareConv(od, what, n, true);
      case f::kAveragePool2D:
      case f::kMaxPool2D: return preparePool(od, what, n);
      case f::kAdd:
      case f::kMul: return prepareBinary(od, what, n);
      case f::kRelu:
      case f::kRelu6:
      case f::kReluN1To1:
      case f::kLogistic:
      case f::kHardSwish: return prepareUnary(od, what, n);
      case f::kMean: return prepareMean(od, what, n);
      case f::kPad: return preparePad(od, what, n);
      case f::kReshape: return prepareReshape(od, what, n);
      case f::kConcatenation: return prepareConcat(od, what, n);
      case f::kFullyConnected: return prepareFullyConnected(od, what, n);
      case f::kSoftmax: return prepareSoftmax(od, what, n);
      case f::kResizeBilinear: return prepareResize(od, what, n);
      default: return fail("unsupported operator " + opName(od) + " (operator " + std::to_string(index_) + ")");
    }
  }

  // Weights stored as float16 become float32 constants of the output; nothing runs.
  bool prepareDequantize(const OperatorDef& od, const std::string& what, GraphNode* n) {
    // The output was checked to be float32 by readOperators, so only the input's type is left to
    // test.
    if (od.inputs.size() != 1 || od.inputs[0] < 0) return fail(what + " needs one input");
    GraphTensor& in = g_.tensors[static_cast<size_t>(od.inputs[0])];
    GraphTensor& out = g_.tensors[static_cast<size_t>(n->output)];
    if (!in.constant || (in.fileType != f::kFloat16 && in.fileType != f::kFloat32))
      return fail(what + " is only supported on FLOAT16 constants; its input is " +
                  (in.constant ? std::string(f::tensorTypeName(in.fileType)) + " data" : std::string("computed")));
    // Only the number of values is compared, not the shape; the output keeps its own declared
    // dimensions.
    if (in.elements != out.elements)
      return fail(what + " turns " + std::to_string(in.elements) + " values into " + std::to_string(out.elements));
    // readTensors has already widened the values, so this is a plain copy that brings the spare
    // zeros at the end along.
    out.floats = in.floats;
    out.constant = true;
    n->lowering = Lowering::Folded;
    return true;
  }

  // Handles both kinds of convolution, whose filters are laid out differently: [outputs, height,
  // width, inputs per group] for the plain one and [1, height, width, outputs] for the depthwise
  // one.
  bool prepareConv(const OperatorDef& od, const std::string& what, GraphNode* n, bool depthwise) {
    int in = -1;
    // The chain stops at the first failure, so both ranks are known to be 4 before any dimension
    // is indexed below.
    if (!dataInput(od, 0, what, &in) || !constantFloats(od, 1, false, what, &n->filter) ||
        !constantFloats(od, 2, true, what, &n->bias) || !expectRank(in, 4, what) ||
        !expectRank(n->filter, 4, what) || !activation(od.params.activation, what, n))
      return false;
    n->inputs = {in};
    const Dims& x = dimsOf(in);
    const Dims& w = dimsOf(n->filter);
    const OpParams& p = od.params;
    size_t outChannels;
    if (depthwise) {
      if (w[0] != 1) return fail(what + " needs a filter of shape [1,h,w,c], got " + dimsText(w));
      outChannels = w[3];
      if (outChannels % x[3] != 0)
        return fail(what + " has " + std::to_string(outChannels) + " filter channels for " + std::to_string(x[3]) +
                    " input channels");
      // Each input channel gives this many outputs: 32 filter channels on 16 input channels make a
      // multiplier of 2.
      n->depthMultiplier = static_cast<uint32_t>(outChannels / x[3]);
      n->groupInputChannels = x[3];
    } else {
      outChannels = w[0];
      // Both channel counts must divide evenly among the groups. Input 8 with filter depth 4 makes
      // 2 groups, so an odd number of outputs is refused.
      if (w[3] == 0 || x[3] % w[3] != 0 || outChannels % (x[3] / w[3]) != 0)
        return fail(what + " has filter " + dimsText(w) + " that does not fit input " + dimsText(x));
      n->groups = static_cast<uint32_t>(x[3] / w[3]);
      n->groupInputChannels = w[3];
      n->groupOutputChannels = outChannels / n->groups;
    }
    if (n->bias >= 0 && dimsOf(n->bias) != Dims{outChannels})
      return fail(what + " has bias " + dimsText(dimsOf(n->bias)) + " for " + std::to_string(outChannels) +
                  " output channels");
    size_t outH, outW;
    // Rows use dimension 1 and columns dimension 2, as images are stored [batch, height, width,
    // channels].
    if (!window(what, p.padding, x[1], static_cast<int32_t>(w[1]), p.strideH, p.dilationH, &outH, &n->padTop,
                &n->padBottom) ||
        !window(what, p.padding, x[2], static_cast<int32_t>(w[2]), p.strideW, p.dilationW, &outW, &n->padLeft,
                &n->padRight))
      return false;
    n->kernelH = static_cast<uint32_t>(w[1]);
    n->kernelW = static_cast<uint32_t>(w[2]);
    n->strideH = static_cast<uint32_t>(p.strideH);
    n->strideW = static_cast<uint32_t>(p.strideW);
    n->dilationH = static_cast<uint32_t>(p.dilationH);
    n->dilationW = static_cast<uint32_t>(p.dilationW);
    // One multiplication per output value and filter tap. A 16x16 output with 8 channels from a
    // 3x3 filter over 3 channels costs 16 * 16 * 8 * 9 * 3 = 55296; a depthwise output reads a
    // single input channel, hence the factor 1.
    n->multiplyAdds = static_cast<uint64_t>(x[0]) * outH * outW * outChannels * w[1] * w[2] *
                      (depthwise ? 1 : n->groupInputChannels);
    g_.multiplyAdds += n->multiplyAdds;
    return expectShape(n->output, Dims{x[0], outH, outW, outChannels}, what);
  }

  bool preparePool(const OperatorDef& od, const std::string& what, GraphNode* n) {
    int in = -1;
    if (!dataInput(od, 0, what, &in) || !expectRank(in, 4, what) || !activation(od.params.activation, what, n))
      return false;
    n->inputs = {in};
    const Dims& x = dimsOf(in);
    const OpParams& p = od.params;
    size_t outH, outW;
    // The window sizes come from the operator's parameters rather than from a filter tensor, and
    // pooling has no dilation, so 1 is passed.
    if (!window(what, p.padding, x[1], p.filterH, p.strideH, 1, &outH, &n->padTop, &n->padBottom) ||
        !window(what, p.padding, x[2], p.filterW, p.strideW, 1, &outW, &n->padLeft, &n->padRight))
      return false;
    // `window` has refused values below 1, so these casts cannot turn a negative number into a
    // huge one.
    n->kernelH = static_cast<uint32_t>(p.filterH);
    n->kernelW = static_cast<uint32_t>(p.filterW);
    n->strideH = static_cast<uint32_t>(p.strideH);
    n->strideW = static_cast<uint32_t>(p.strideW);
    if (n->kernelH == 1 && n->kernelW == 1) {
      // The engine refuses 1x1 pooling; with stride 1 it is just the activation.
      if (n->strideH != 1 || n->strideW != 1) return fail(what + " with a 1x1 window and stride above 1 is not supported");
      n->identityPool = true;
    }
    return expectShape(n->output, Dims{x[0], outH, outW, x[3]}, what);
  }

  // Either operand may be constant or computed, and their order is kept in the node's inputs.
  bool prepareBinary(const OperatorDef& od, const std::string& what, GraphNode* n) {
    int a = -1, b = -1;
    if (!dataInput(od, 0, what, &a) || !dataInput(od, 1, what, &b) || !activation(od.params.activation, what, n))
      return false;
    n->inputs = {a, b};
    const Dims& da = dimsOf(a);
    const Dims& db = dimsOf(b);
    const size_t rank = std::max(da.size(), db.size());
    Dims out(rank);
    for (size_t i = 0; i < rank; ++i) {
      // Shapes are aligned at their last axis and the shorter one is filled with ones in front:
      // [1,8,8,16] with [16] is treated as [1,8,8,16] with [1,1,1,16].
      const size_t x = i + da.size() >= rank ? da[i + da.size() - rank] : 1;
      const size_t y = i + db.size() >= rank ? db[i + db.size() - rank] : 1;
      if (x != y && x != 1 && y != 1)
        return fail(what + " cannot broadcast " + dimsText(da) + " with " + dimsText(db));
      // The sizes are equal or one of them is 1, so the larger is the broadcast size.
      out[i] = std::max(x, y);
    }
    return expectShape(n->output, out, what);
  }

  bool prepareUnary(const OperatorDef& od, const std::string& what, GraphNode* n) {
    int in = -1;
    if (!dataInput(od, 0, what, &in)) return false;
    n->inputs = {in};
    // Pure clamps are described by their bounds, as fused activations are; the other operators
    // handled here keep the node's default bounds.
    if (od.builtinCode == f::kRelu) { n->outMin = 0.0f; n->outMax = INFINITY; }
    if (od.builtinCode == f::kRelu6) { n->outMin = 0.0f; n->outMax = 6.0f; }
    if (od.builtinCode == f::kReluN1To1) { n->outMin = -1.0f; n->outMax = 1.0f; }
    return expectShape(n->output, dimsOf(in), what);
  }

  bool prepareMean(const OperatorDef& od, const std::string& what, GraphNode* n) {
    int in = -1;
    const GraphTensor* axes = nullptr;
    if (!dataInput(od, 0, what, &in) || !constantInts(od, 1, what, &axes)) return false;
    n->inputs = {in};
    const Dims& x = dimsOf(in);
    // A set, so that an axis named twice counts once and the axes come out in ascending order. The
    // comparison with {1, 2} below depends on that order.
    std::set<int> reduced;
    for (int32_t a : axes->ints) {
      const int rank = static_cast<int>(x.size());
      if (a < -rank || a >= rank) return fail(what + " reduces axis " + std::to_string(a) + " of " + dimsText(x));
      // Negative axes count from the end: with rank 4, -3 and -2 become 1 and 2.
      reduced.insert(a < 0 ? a + rank : a);
    }
    n->reduceAxes.assign(reduced.begin(), reduced.end());
    Dims out;
    // Averaging [1,7,7,32] over axes 1 and 2 gives [1,1,1,32] if dimensions are kept, [1,32]
    // otherwise.
    for (size_t i = 0; i < x.size(); ++i) {
      if (!reduced.count(static_cast<int>(i))) out.push_back(x[i]);
      else if (od.params.keepDims) out.push_back(1);
    }
    // Over height and width of an image the engine has a kernel; anything else is done by hand.
    n->lowering = (x.size() == 4 && n->reduceAxes == std::vector<int>{1, 2}) ? Lowering::Xnn : Lowering::HandMean;
    return expectShape(n->output, out, what);
  }

  bool preparePad(const OperatorDef& od, const std::string& what, GraphNode* n) {
    int in = -1;
    const GraphTensor* pads = nullptr;
    if (!dataInput(od, 0, what, &in) || !constantInts(od, 1, what, &pads)) return false;
    n->inputs = {in};
    const Dims& x = dimsOf(in);
    // One row of (before, after) per axis; this shape also guarantees that the pairs read below
    // exist.
    if (pads->dims != Dims{x.size(), 2})
      return fail(what + " needs paddings of shape [" + std::to_string(x.size()) + ",2], got " + dimsText(pads->dims));
    Dims out(x.size());
    // Sized for the highest rank the engine knows, with zeros for the axes this tensor does not
    // have.
    n->prePadding.assign(XNN_MAX_TENSOR_DIMS, 0);
    n->postPadding.assign(XNN_MAX_TENSOR_DIMS, 0);
    for (size_t i = 0; i < x.size(); ++i) {
      const int32_t before = pads->ints[2 * i];
      const int32_t after = pads->ints[2 * i + 1];
      // The limit of 2^20 on either side bounds the growth of each axis; the result must still
      // equal the declared shape.
      if (before < 0 || after < 0 || before > (1 << 20) || after > (1 << 20))
        return fail(what + " has a negative or absurd padding");
      n->prePadding[i] = static_cast<size_t>(before);
      n->postPadding[i] = static_cast<size_t>(after);
      out[i] = x[i] + n->prePadding[i] + n->postPadding[i];
    }
    return expectShape(n->output, out, what);
  }

  // Only the number of values has to agree, so [1,4,4,8] may become [1,128].
  bool prepareReshape(const OperatorDef& od, const std::string& what, GraphNode* n) {
    int in = -1;
    if (!dataInput(od, 0, what, &in)) return false;
    n->inputs = {in};
    // The declared output shape is the result; the shape input only has to agree in size.
    return expectElements(n->output, g_.tensors[static_cast<size_t>(in)].elements, what);
  }

  bool prepareConcat(const OperatorDef& od, const std::string& what, GraphNode* n) {
    if (od.inputs.empty()) return fail(what + " has no inputs");
    if (!activation(od.params.activation, what, n)) return false;
    // Every input is resolved before any shape is looked at. The same tensor may appear more than
    // once and is then joined as often.
    for (size_t i = 0; i < od.inputs.size(); ++i) {
      int t = -1;
      if (!dataInput(od, i, what, &t)) return false;
      n->inputs.push_back(t);
    }
    const Dims& first = dimsOf(n->inputs[0]);
    const int rank = static_cast<int>(first.size());
    int axis = od.params.axis;
    // A tensor without dimensions is refused here as well, since no axis lies within rank 0.
    if (axis < -rank || axis >= rank) return fail(what + " has axis " + std::to_string(axis) + " for rank " + std::to_string(rank));
    if (axis < 0) axis += rank;
    n->concatAxis = axis;
    Dims out = first;
    // Starts at zero because the loop adds the first input too: [1,8,8,16] and [1,8,8,32] along
    // axis 3 give 16 + 32 = 48.
    out[static_cast<size_t>(axis)] = 0;
    for (int t : n->inputs) {
      const Dims& d = dimsOf(t);
      if (d.size() != first.size()) return fail(what + " joins tensors of different rank");
      // All axes except the joined one must match the first input exactly; nothing is broadcast.
      for (int k = 0; k < rank; ++k)
        if (k != axis && d[static_cast<size_t>(k)] != first[static_cast<size_t>(k)])
          return fail(what + " joins " + dimsText(first) + " with " + dimsText(d) + " along axis " + std::to_string(axis));
      out[static_cast<size_t>(axis)] += d[static_cast<size_t>(axis)];
    }
    n->lowering = Lowering::HandConcat;
    return expectShape(n->output, out, what);
  }

  // Multiplies by a weight matrix of shape [units, depth]. The input may have any rank, as long as
  // its values divide into rows of `depth`.
  bool prepareFullyConnected(const OperatorDef& od, const std::string& what, GraphNode* n) {
    int in = -1;
    if (!dataInput(od, 0, what, &in) || !constantFloats(od, 1, false, what, &n->filter) ||
        !constantFloats(od, 2, true, what, &n->bias) || !expectRank(n->filter, 2, what) ||
        !activation(od.params.activation, what, n))
      return false;
    n->inputs = {in};
    const Dims& x = dimsOf(in);
    const Dims& w = dimsOf(n->filter);
    const size_t units = w[0], depth = w[1];
    const size_t elements = g_.tensors[static_cast<size_t>(in)].elements;
    if (elements % depth != 0)
      return fail(what + " has weights " + dimsText(w) + " that do not fit input " + dimsText(x));
    if (n->bias >= 0 && dimsOf(n->bias) != Dims{units})
      return fail(what + " has bias " + dimsText(dimsOf(n->bias)) + " for " + std::to_string(units) + " units");
    // There are elements / depth rows, each costing depth * units multiplications, so the depth
    // cancels out.
    n->multiplyAdds = static_cast<uint64_t>(elements) * units;
    g_.multiplyAdds += n->multiplyAdds;
    if (od.params.keepNumDims) {
      // The test for an empty shape must come first, because back() needs an element.
      if (x.empty() || x.back() != depth) return fail(what + " keeps the input's dimensions but its last one is not " + std::to_string(depth));
      Dims out = x;
      out.back() = units;
      return expectShape(n->output, out, what);
    }
    // Tells the engine to flatten the input into rows itself. An input of [2,4,8] with depth 16
    // holds 64 values and gives 4 rows, whatever its own dimensions.
    n->flags = XNN_FLAG_TENSORFLOW_RESHAPE_2D;
    return expectShape(n->output, Dims{elements / depth, units}, what);
  }

  bool prepareSoftmax(const OperatorDef& od, const std::string& what, GraphNode* n) {
    int in = -1;
    if (!dataInput(od, 0, what, &in)) return false;
    n->inputs = {in};
    if (dimsOf(in).empty()) return fail(what + " needs at least one dimension");
    // Refuses infinities as well as NaN.
    if (!std::isfinite(od.params.beta)) return fail(what + " has a beta that is not a number");
    // The engine's softmax has no beta; others than 1 are done by hand.
    n->lowering = od.params.beta == 1.0f ? Lowering::Xnn : Lowering::HandSoftmax;
    return expectShape(n->output, dimsOf(in), what);
  }

  bool prepareResize(const OperatorDef& od, const std::string& what, GraphNode* n) {
    int in = -1;
    const GraphTensor* size = nullptr;
    if (!dataInput(od, 0, what, &in) || !constantInts(od, 1, what, &size) || !expectRank(in, 4, what)) return false;
    n->inputs = {in};
    // The count is tested first, so both values exist when they are read. Height comes before
    // width.
    if (size->elements != 2 || size->ints[0] < 1 || size->ints[1] < 1 || size->ints[0] > 65536 || size->ints[1] > 65536)
      return fail(what + " needs a size of two positive values");
    if (od.params.alignCorners && od.params.halfPixelCenters)
      return fail(what + " has both align_corners and half_pixel_centers set");
    n->newHeight = static_cast<size_t>(size->ints[0]);
    n->newWidth = static_cast<size_t>(size->ints[1]);
    // The engine samples at half-pixel centres when no flag is given; with neither option set in
    // the file, the legacy mode is asked for explicitly.
    n->flags = od.params.alignCorners ? XNN_FLAG_ALIGN_CORNERS
                                      : (od.params.halfPixelCenters ? 0 : XNN_FLAG_TENSORFLOW_LEGACY_MODE);
    const Dims& x = dimsOf(in);
    return expectShape(n->output, Dims{x[0], n->newHeight, n->newWidth, x[3]}, what);
  }

  const ModelDef& m_;
  // Position in the file of the operator being read, kept for the message about an unsupported
  // one.
  size_t index_ = 0;
  Graph& g_;
  std::string& error_;
};

}  // namespace

TensorType tensorTypeOf(int8_t fileType) {
  switch (fileType) {
    case f::kFloat32: return TensorType::Float32;
    case f::kFloat16: return TensorType::Float16;
    case f::kInt32: return TensorType::Int32;
    case f::kUInt8: return TensorType::UInt8;
    case f::kInt8: return TensorType::Int8;
    case f::kInt64: return TensorType::Int64;
    case f::kBool: return TensorType::Bool;
    default: return TensorType::Other;
  }
}

// Bytes per value for the types whose constants can be loaded, 0 for all others. A type with size
// 0 is still allowed on a tensor that carries no data, so this is no test of whether a type is
// known.
size_t elementSize(int8_t fileType) {
  switch (fileType) {
    case f::kFloat32:
    case f::kInt32: return 4;
    case f::kFloat16: return 2;
    default: return 0;
  }
}

// Clears the graph first, so one that was used before can be passed again. On false, `error` holds
// the reason and the graph is only partly filled and must not be used; on success `error` is left
// untouched.
bool buildGraph(const ModelDef& model, Graph* graph, std::string* error) {
  *graph = Graph{};
  return Builder(model, graph, error).run();
}

}  // namespace nnrt
