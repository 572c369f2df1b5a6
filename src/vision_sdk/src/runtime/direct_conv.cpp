/*
 * Recognises a convolution over few input channels, taking a following clamp with it where
 * possible, and lays out weights, bias and tap offsets for a SIMD kernel. matchDirectConv fills
 * the DirectConv that the other functions read, so it comes first. givePlanes may then switch the
 * result to channel planes, within the limits planesPossible checks. runDirectConv only hands over
 * to the kernel table, which must be set by then because matchDirectConv does not set it.
 */
#include "runtime/direct_conv.h"

#include <algorithm>

#include "runtime/hand_kernel_support.h"
#include "runtime/simd_kernels.h"

namespace nnrt {

namespace f = format;

namespace {

using namespace hand;

constexpr size_t kMaxInputChannels = 4;
constexpr size_t kMaxPlaneStride = 2;
constexpr size_t kMaxPlaneKernelRows = 16;

}  // namespace

size_t matchDirectConv(const Graph& g, size_t first, const std::vector<int>& consumers, DirectConv* conv) {
  const GraphNode& n = g.nodes[first];
  if (n.code != f::kConv2D || n.lowering != Lowering::Xnn || n.groups != 1 || n.dilationH != 1 || n.dilationW != 1)
    return 0;
  const GraphTensor& x = g.tensors[static_cast<size_t>(n.inputs[0])];
  const GraphTensor& out = g.tensors[static_cast<size_t>(n.output)];
  if (x.constant || x.dims.size() != 4 || out.dims.size() != 4) return 0;
  const size_t inC = x.dims[3], outC = out.dims[3];
  if (inC > kMaxInputChannels || n.kernelH * n.kernelW < 2 || outC == 0 || outC > kMaxVectors * kLanes) return 0;

  size_t count = 1;
  float lo = n.outMin, hi = n.outMax;
  int output = n.output;
  if (first + 1 < g.nodes.size()) {
    const GraphNode& act = g.nodes[first + 1];
    // The clamp is absorbed only if the convolution has no bounds of its own and nothing else
    // needs the unclamped values, since those are then never stored.
    if (act.lowering == Lowering::Xnn && isClampOp(act.code) && act.inputs[0] == n.output && n.outMin == -INFINITY &&
        n.outMax == INFINITY && consumers[static_cast<size_t>(n.output)] == 1 && !out.modelOutput) {
      count = 2;
      lo = act.outMin;
      hi = act.outMax;
      output = act.output;
    }
  }
  DirectConv& c = *conv;
  c.input = n.inputs[0];
  c.output = output;
  c.batch = x.dims[0];
  c.inH = x.dims[1];
  c.inW = x.dims[2];
  c.inC = inC;
  c.outH = out.dims[1];
  c.outW = out.dims[2];
  c.outC = outC;
  // Rounded up to whole vectors: with 16 lanes, 24 output channels give 32.
  c.paddedOut = (outC + kLanes - 1) / kLanes * kLanes;
  c.kernelH = n.kernelH;
  c.kernelW = n.kernelW;
  c.strideH = n.strideH;
  c.strideW = n.strideW;
  c.padTop = n.padTop;
  c.padLeft = n.padLeft;
  c.taps = c.kernelH * c.kernelW * inC;
  c.outMin = lo;
  c.outMax = hi;
  const std::vector<float>& w = g.tensors[static_cast<size_t>(n.filter)].floats;  // [outC][kh][kw][inC]
  c.weights.assign(c.taps * c.paddedOut, 0.0f);
  // Turns the filter round so that the weights of all outputs for one tap lie side by side; the
  // padding columns stay zero.
  for (size_t o = 0; o < outC; ++o)
    for (size_t t = 0; t < c.taps; ++t) c.weights[t * c.paddedOut + o] = w[o * c.taps + t];
  c.bias.assign(c.paddedOut, 0.0f);
  if (n.bias >= 0)
    for (size_t o = 0; o < outC; ++o) c.bias[o] = g.tensors[static_cast<size_t>(n.bias)].floats[o];
  c.offsets.clear();
  for (size_t ky = 0; ky < c.kernelH; ++ky)
    for (size_t kx = 0; kx < c.kernelW; ++kx)
      for (size_t ch = 0; ch < inC; ++ch) c.offsets.push_back(static_cast<ptrdiff_t>((ky * c.inW + kx) * inC + ch));
  c.identity.resize(c.taps);
  for (size_t t = 0; t < c.taps; ++t) c.identity[t] = static_cast<ptrdiff_t>(t);
  c.window.assign(withSlack(c.taps), 0.0f);
  return count;
}

void runDirectConv(DirectConv& c, const float* x, float* y) { c.kernels->directConv(c, x, y); }

bool planesPossible(const DirectConv& c) {
  // The left padding limit keeps the lowest tap shift at -kLanes or above, so a load never starts
  // before the zeros that lead each plane.
  return c.strideW >= 1 && c.strideW <= kMaxPlaneStride && c.padLeft <= kLanes * c.strideW &&
         c.kernelH <= kMaxPlaneKernelRows;
}

size_t planarOutputFloats(const DirectConv& c) { return c.batch * c.outH * c.outC * vectorsOf(c.outW) * kLanes; }

void givePlanes(DirectConv& c) {
  const size_t S = c.strideW, K = c.inC * S;
  const size_t DS = vectorsOf(c.outW) * kLanes;
  // Tap column kx reads plane remainder (kx - padLeft) mod S, shifted by (kx - padLeft) / S
  // rounded down.
  const long s = static_cast<long>(S);
  // Plain division rounds towards zero, so negative distances are rounded down by hand. With
  // padLeft 1 and stride 2, column 0 gets shift -1 and remainder 1, column 2 gets shift 0 and
  // remainder 1.
  auto shiftOf = [&](size_t kx) {
    const long d = static_cast<long>(kx) - static_cast<long>(c.padLeft);
    return d >= 0 ? d / s : -((-d + s - 1) / s);
  };
  auto remainderOf = [&](size_t kx) {
    return static_cast<size_t>(static_cast<long>(kx) - static_cast<long>(c.padLeft) - shiftOf(kx) * s);
  };
  // The last tap column starts furthest right, so a plane must hold a full padded output row
  // beyond that shift.
  const size_t reach = DS + static_cast<size_t>(std::max(0L, shiftOf(c.kernelW - 1)));
  c.planeFloats = kLanes + std::max(vectorsOf((c.inW + S - 1) / S) * kLanes, vectorsOf(reach) * kLanes);
  c.tapRows.clear();
  c.planeOffsets.clear();
  for (size_t ky = 0; ky < c.kernelH; ++ky)
    for (size_t kx = 0; kx < c.kernelW; ++kx)
      for (size_t ch = 0; ch < c.inC; ++ch) {
        // Same tap order as the weights: row, column, channel.
        c.tapRows.push_back(static_cast<int>(ky));
        c.planeOffsets.push_back(static_cast<ptrdiff_t>((ch * S + remainderOf(kx)) * c.planeFloats + kLanes) +
                                 shiftOf(kx));
      }
  c.ring.assign(withSlack((c.kernelH + 1) * K * c.planeFloats), 0.0f);
  c.planarOut = true;
}

}  // namespace nnrt
