/*
 * Recognises runs of graph nodes that compute a residual block and packs their shape, weights and
 * clamp into one ResidualBlock that a kernel runs row by row. The matchers test every condition
 * before they write to the block, so a failed match leaves it untouched. A successful match sizes
 * the buffers for pixels; usePlanes, called afterwards, sizes them again for channel planes.
 * Matching does not set `kernels`, which must point at a kernel table before runResidualBlock is
 * called.
 */
#include "runtime/residual_block.h"

#include <algorithm>

#include "runtime/hand_kernel_support.h"
#include "runtime/simd_kernels.h"

namespace nnrt {

namespace f = format;

namespace {

using namespace hand;

// The block clamps once, after the addition, so a clamp fused into an earlier node would be lost;
// such nodes must be unbounded on both sides.
bool noActivation(const GraphNode& n) { return n.outMin == -INFINITY && n.outMax == INFINITY; }

// A folded tensor is never written in full, so its single reader must be the next step of the
// block and the model must not return it.
bool intermediate(const Graph& g, const std::vector<int>& consumers, int t) {
  return consumers[static_cast<size_t>(t)] == 1 && !g.tensors[static_cast<size_t>(t)].modelOutput;
}

size_t outWidth(const ResidualBlock& b) { return b.halving ? b.width / 2 : b.width; }

}  // namespace

namespace {

// Also the bounds check for the matchers: once it returns true they may index g.nodes up to first
// + count - 1.
bool allEngine(const Graph& g, size_t first, size_t count) {
  if (first + count > g.nodes.size()) return false;
  for (size_t i = first; i < first + count; ++i)
    if (g.nodes[i].lowering != Lowering::Xnn) return false;
  return true;
}

// One group means a dense filter, [out][1][1][in], which is the layout takeWeights indexes.
bool pointwiseOf(const GraphNode& pw, int input, size_t in, size_t out) {
  return pw.code == f::kConv2D && pw.inputs[0] == input && pw.kernelH == 1 && pw.kernelW == 1 && pw.strideH == 1 &&
         pw.strideW == 1 && !pw.padTop && !pw.padBottom && !pw.padLeft && !pw.padRight && pw.groups == 1 &&
         pw.groupInputChannels == in && pw.groupOutputChannels == out && noActivation(pw);
}

bool addOf(const GraphNode& add, int a, int b) {
  return add.code == f::kAdd && ((add.inputs[0] == a && add.inputs[1] == b) || (add.inputs[1] == a && add.inputs[0] == b));
}

// The activation after the addition, when it can be folded in: the count of nodes then.
size_t withTrailingActivation(const Graph& g, const std::vector<int>& consumers, size_t next, const GraphNode& add,
                              ResidualBlock& b) {
  // The addition's own clamp and output stand unless a following activation replaces them below.
  b.outMin = add.outMin;
  b.outMax = add.outMax;
  b.output = add.output;
  if (next >= g.nodes.size()) return 0;
  const GraphNode& act = g.nodes[next];
  // An addition that already clamps is left alone, since the block holds a single outMin and
  // outMax pair. Its output must be intermediate because the block then writes only the
  // activation's output.
  if (act.lowering != Lowering::Xnn || !isClampOp(act.code) || act.inputs[0] != add.output || !noActivation(add) ||
      !intermediate(g, consumers, add.output))
    return 0;
  b.outMin = act.outMin;
  b.outMax = act.outMax;
  b.output = act.output;
  return 1;
}

// Needs setShape first, for the padded counts. Channels are padded with zeros to whole vectors so
// that kernels can load weights without a mask: with 24 channels padded to 32, tap 1 of channel 0
// moves from index 24 to index 32.
void takeWeights(const Graph& g, const GraphNode& dw, const GraphNode& pw, ResidualBlock& b) {
  const size_t C = b.channels, CP = b.paddedChannels, OC = b.outChannels, WP = b.paddedOut;
  const std::vector<float>& dwf = g.tensors[static_cast<size_t>(dw.filter)].floats;  // [1][3][3][C]
  b.dwWeights.assign(9 * CP, 0.0f);
  for (size_t tap = 0; tap < 9; ++tap)
    for (size_t c = 0; c < C; ++c) b.dwWeights[tap * CP + c] = dwf[tap * C + c];
  b.dwBias.assign(CP, 0.0f);
  if (dw.bias >= 0) std::copy_n(g.tensors[static_cast<size_t>(dw.bias)].floats.begin(), C, b.dwBias.begin());
  const std::vector<float>& pwf = g.tensors[static_cast<size_t>(pw.filter)].floats;  // [OC][1][1][C]
  // Transposed from output-major to input-major: a kernel broadcasts one input channel and
  // multiplies it by a contiguous run of output weights.
  b.pwWeights.assign(C * WP, 0.0f);
  for (size_t o = 0; o < OC; ++o)
    for (size_t k = 0; k < C; ++k) b.pwWeights[k * WP + o] = pwf[o * C + k];
  b.pwBias.assign(WP, 0.0f);
  if (pw.bias >= 0) std::copy_n(g.tensors[static_cast<size_t>(pw.bias)].floats.begin(), OC, b.pwBias.begin());
  b.row.assign((b.halving ? b.width / 2 : b.width) * CP, 0.0f);
  b.zeros.assign(withSlack(b.width * C), 0.0f);
  b.pooled.assign(b.halving ? withSlack(b.width / 2 * OC) : 0, 0.0f);
}

void setShape(const GraphTensor& x, size_t outChannels, bool halving, ResidualBlock& b) {
  b.batch = x.dims[0];
  b.height = x.dims[1];
  b.width = x.dims[2];
  b.channels = x.dims[3];
  // Rounds up to whole vectors: with 16 lanes, 24 channels give 32 and 32 stay 32.
  b.paddedChannels = (b.channels + kLanes - 1) / kLanes * kLanes;
  b.outChannels = outChannels;
  b.paddedOut = (outChannels + kLanes - 1) / kLanes * kLanes;
  b.halving = halving;
}

// clamp(x + conv1x1(depthwise3x3(x))), stride 1, SAME.
size_t matchPlain(const Graph& g, size_t first, const std::vector<int>& consumers, ResidualBlock* block) {
  if (!allEngine(g, first, 3)) return 0;
  const GraphNode& dw = g.nodes[first];
  const GraphNode& pw = g.nodes[first + 1];
  const GraphNode& add = g.nodes[first + 2];
  if (dw.code != f::kDepthwiseConv2D) return 0;
  const int x = dw.inputs[0];
  const GraphTensor& xt = g.tensors[static_cast<size_t>(x)];
  if (xt.constant || xt.dims.size() != 4) return 0;
  const size_t C = xt.dims[3];
  // The AVX-512 pixel path has no case above kMaxVectors and would leave the output unwritten.
  if (C == 0 || C > kMaxVectors * kLanes) return 0;
  if (dw.kernelH != 3 || dw.kernelW != 3 || dw.strideH != 1 || dw.strideW != 1 || dw.dilationH != 1 ||
      dw.dilationW != 1 || dw.padTop != 1 || dw.padBottom != 1 || dw.padLeft != 1 || dw.padRight != 1 ||
      dw.depthMultiplier != 1 || !noActivation(dw))
    return 0;
  // Equal shapes on both sides rule out an addition that broadcasts.
  if (!pointwiseOf(pw, dw.output, C, C) || !addOf(add, x, pw.output) ||
      g.tensors[static_cast<size_t>(add.output)].dims != xt.dims || g.tensors[static_cast<size_t>(pw.output)].dims != xt.dims)
    return 0;
  if (!intermediate(g, consumers, dw.output) || !intermediate(g, consumers, pw.output)) return 0;
  ResidualBlock& b = *block;
  b.input = x;
  setShape(xt, C, false, b);
  takeWeights(g, dw, pw, b);
  return 3 + withTrailingActivation(g, consumers, first + 3, add, b);
}

// clamp(pad(maxpool2x2(x)) + conv1x1(depthwise3x3 stride 2(x))): the block that halves the
// picture, in either of the two orders a converter writes it; the PAD (zero channels after the
// input's) is there when the block widens.
size_t matchHalving(const Graph& g, size_t first, const std::vector<int>& consumers, ResidualBlock* block) {
  if (!allEngine(g, first, 4)) return 0;
  const GraphNode& dw = g.nodes[first];
  if (dw.code != f::kDepthwiseConv2D) return 0;
  const int x = dw.inputs[0];
  const GraphTensor& xt = g.tensors[static_cast<size_t>(x)];
  if (xt.constant || xt.dims.size() != 4) return 0;
  const size_t N = xt.dims[0], H = xt.dims[1], W = xt.dims[2], C = xt.dims[3];
  // Even sides let the pool and the depthwise halve the picture exactly, with padding only at the
  // bottom and right: for width 8 the last window starts at column 6 and reads 6, 7 and one
  // padding column.
  if (C == 0 || C > kMaxVectors * kLanes || H % 2 || W % 2) return 0;
  const Dims halved{N, H / 2, W / 2, C};
  if (dw.kernelH != 3 || dw.kernelW != 3 || dw.strideH != 2 || dw.strideW != 2 || dw.dilationH != 1 ||
      dw.dilationW != 1 || dw.padTop != 0 || dw.padLeft != 0 || dw.padBottom != 1 || dw.padRight != 1 ||
      dw.depthMultiplier != 1 || !noActivation(dw) || g.tensors[static_cast<size_t>(dw.output)].dims != halved)
    return 0;
  auto isPool = [&](const GraphNode& n) {
    return n.code == f::kMaxPool2D && n.inputs[0] == x && !n.identityPool && n.kernelH == 2 && n.kernelW == 2 &&
           n.strideH == 2 && n.strideW == 2 && !n.padTop && !n.padLeft && !n.padBottom && !n.padRight &&
           noActivation(n) && g.tensors[static_cast<size_t>(n.output)].dims == halved;
  };
  // DEPTHWISE, CONV, MAX_POOL, ADD or DEPTHWISE, MAX_POOL, CONV, PAD, ADD.
  const bool poolFirst = isPool(g.nodes[first + 1]);
  const GraphNode& pool = g.nodes[first + (poolFirst ? 1 : 2)];
  const GraphNode& pw = g.nodes[first + (poolFirst ? 2 : 1)];
  // When the second node is not the pool, the third has to be; this check settles both orders.
  if (!isPool(pool) || pw.code != f::kConv2D) return 0;
  const size_t OC = pw.groupOutputChannels;
  // The residual can only gain channels, which also keeps OC - C below from wrapping.
  if (OC < C || OC > kMaxVectors * kLanes || !pointwiseOf(pw, dw.output, C, OC)) return 0;
  int residual = pool.output;
  size_t next = first + 3;
  if (poolFirst) {
    // The PAD makes the block five nodes long, so the bounds are checked again before the addition
    // is read.
    if (!allEngine(g, first, 5)) return 0;
    const GraphNode& pad = g.nodes[first + 3];
    if (pad.code != f::kPad || pad.inputs[0] != pool.output) return 0;
    // Only the channel axis may grow, and only at its end: 24 channels widening to 48 need exactly
    // 24 after and 0 before.
    for (size_t i = 0; i < pad.prePadding.size(); ++i)
      if (pad.prePadding[i] != 0 || pad.postPadding[i] != (i == 3 ? OC - C : 0)) return 0;
    if (!intermediate(g, consumers, pad.output)) return 0;
    residual = pad.output;
    next = first + 4;
  } else if (OC != C) {
    return 0;
  }
  const GraphNode& add = g.nodes[next];
  const Dims out{N, H / 2, W / 2, OC};
  if (!addOf(add, residual, pw.output) || g.tensors[static_cast<size_t>(add.output)].dims != out ||
      g.tensors[static_cast<size_t>(pw.output)].dims != out || g.tensors[static_cast<size_t>(residual)].dims != out)
    return 0;
  if (!intermediate(g, consumers, dw.output) || !intermediate(g, consumers, pw.output) ||
      !intermediate(g, consumers, pool.output))
    return 0;
  ResidualBlock& b = *block;
  b.input = x;
  setShape(xt, OC, true, b);
  takeWeights(g, dw, pw, b);
  // Four nodes without the PAD, five with it, plus one for a folded activation.
  return next + 1 - first + withTrailingActivation(g, consumers, next + 1, add, b);
}

}  // namespace

size_t matchResidualBlock(const Graph& g, size_t first, const std::vector<int>& consumers, ResidualBlock* block) {
  if (const size_t count = matchPlain(g, first, consumers, block)) return count;
  return matchHalving(g, first, consumers, block);
}

void runResidualBlock(ResidualBlock& b, const float* x, float* y) { b.kernels->residualBlock(b, x, y); }

size_t planarFloats(const ResidualBlock& b) {
  return b.batch * (b.halving ? b.height / 2 : b.height) * b.outChannels * vectorsOf(outWidth(b)) * kLanes;
}

// Kernels use this as the step from one picture of a batch to the next, hence the division of
// planarFloats by the batch.
size_t pictureFloats(const ResidualBlock& b, bool input) {
  if (input) return b.height * (b.planarIn ? b.channels * vectorsOf(b.width) * kLanes : b.width * b.channels);
  return b.planarOut ? planarFloats(b) / b.batch : (b.halving ? b.height / 2 : b.height) * outWidth(b) * b.outChannels;
}

// Both counts must leave lanes idle: 24 to 48 runs on planes, 24 to 32 does not.
bool planesPay(const ResidualBlock& b) {
  // A halving block that widens to whole vectors does better on pixels, as do the blocks after it.
  return b.channels % kLanes != 0 && b.outChannels % kLanes != 0;
}

void usePlanes(ResidualBlock& b, bool planarIn, bool planarOut) {
  b.planes = true;
  b.planarIn = planarIn;
  b.planarOut = planarOut;
  const size_t rowFloats = b.channels * vectorsOf(b.width) * kLanes, outDS = vectorsOf(outWidth(b)) * kLanes;
  // Three slots suffice because planeWindow stores input row k in slot k % 3 and a window spans
  // three rows. Planar input is read in place and needs no ring.
  b.ring.assign(planarIn ? 0 : withSlack(3 * rowFloats), 0.0f);
  b.outRow.assign(planarOut ? 0 : withSlack(b.outChannels * outDS), 0.0f);
  b.row.assign(withSlack(b.channels * outDS), 0.0f);
  b.zeros.assign(withSlack(rowFloats), 0.0f);
  // The zero fill matters: the pooling writes only the input's channels, and those beyond must
  // read as zero when the block widens.
  b.pooled.assign(b.halving ? withSlack(b.outChannels * outDS) : 0, 0.0f);
}

}  // namespace nnrt
