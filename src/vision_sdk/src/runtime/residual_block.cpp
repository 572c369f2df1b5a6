#include "runtime/residual_block.h"

#include <algorithm>

#include "runtime/cpu_features.h"
#include "runtime/hand_kernel_support.h"

namespace nnrt {

namespace f = format;

namespace {

using namespace hand;

bool noActivation(const GraphNode& n) { return n.outMin == -INFINITY && n.outMax == INFINITY; }

bool intermediate(const Graph& g, const std::vector<int>& consumers, int t) {
  return consumers[static_cast<size_t>(t)] == 1 && !g.tensors[static_cast<size_t>(t)].modelOutput;
}

#if NNRT_HAVE_AVX512_KERNELS
template <int NV>
__attribute__((target("avx512f"))) inline __mmask16 laneMask(int v, __mmask16 tail) {
  return v == NV - 1 ? tail : static_cast<__mmask16>(0xFFFF);
}

template <int NV, int P>
__attribute__((target("avx512f"))) void pointwiseTile(const ResidualBlock& b, const float* d, const float* x, float* y,
                                                      __mmask16 tail, __m512 lo, __m512 hi) {
  const size_t C = b.channels, CP = b.paddedChannels;
  __m512 acc[P][NV];
#pragma GCC unroll 8
  for (int v = 0; v < NV; ++v) {
    const __m512 bias = _mm512_loadu_ps(b.pwBias.data() + v * kLanes);
#pragma GCC unroll 8
    for (int p = 0; p < P; ++p) acc[p][v] = bias;
  }
  const float* w = b.pwWeights.data();
  for (size_t k = 0; k < C; ++k, w += CP) {
    __m512 wv[NV];
#pragma GCC unroll 8
    for (int v = 0; v < NV; ++v) wv[v] = _mm512_loadu_ps(w + v * kLanes);
#pragma GCC unroll 8
    for (int p = 0; p < P; ++p) {
      const __m512 s = _mm512_set1_ps(d[p * CP + k]);
#pragma GCC unroll 8
      for (int v = 0; v < NV; ++v) acc[p][v] = _mm512_fmadd_ps(s, wv[v], acc[p][v]);
    }
  }
#pragma GCC unroll 8
  for (int p = 0; p < P; ++p) {
#pragma GCC unroll 8
    for (int v = 0; v < NV; ++v) {
      const __mmask16 m = laneMask<NV>(v, tail);
      __m512 r = _mm512_add_ps(_mm512_maskz_loadu_ps(m, x + p * C + v * kLanes), acc[p][v]);
      r = _mm512_min_ps(_mm512_max_ps(r, lo), hi);
      _mm512_mask_storeu_ps(y + p * C + v * kLanes, m, r);
    }
  }
}

// Depthwise 3x3 of Q neighbouring pixels starting at column c, all with both neighbours inside
// the row, one slice of 16 channels at a time (channels are independent). Each input pixel of a
// row is loaded once and feeds the three outputs it touches; Q independent sums hide the latency
// of the multiply-adds.
template <int Q, bool kWhole>
__attribute__((target("avx512f"))) void depthwiseTile(const ResidualBlock& b, const float* const* rows, size_t c,
                                                      float* d, size_t v, __mmask16 m) {
  const size_t C = b.channels, CP = b.paddedChannels;
  __m512 acc[Q];
  const __m512 bias = _mm512_loadu_ps(b.dwBias.data() + v * kLanes);
#pragma GCC unroll 16
  for (int q = 0; q < Q; ++q) acc[q] = bias;
#pragma GCC unroll 3
  for (int dy = 0; dy < 3; ++dy) {
    const float* row = rows[dy] + (c - 1) * C + v * kLanes;
    const float* w = b.dwWeights.data() + static_cast<size_t>(dy * 3) * CP + v * kLanes;
    const __m512 w0 = _mm512_loadu_ps(w), w1 = _mm512_loadu_ps(w + CP), w2 = _mm512_loadu_ps(w + 2 * CP);
    const float* p = row;
#pragma GCC unroll 18
    for (int j = 0; j < Q + 2; ++j, p += C) {
      const __m512 in = kWhole ? _mm512_loadu_ps(p) : _mm512_maskz_loadu_ps(m, p);
      if (j < Q) acc[j] = _mm512_fmadd_ps(in, w0, acc[j]);
      if (j >= 1 && j <= Q) acc[j - 1] = _mm512_fmadd_ps(in, w1, acc[j - 1]);
      if (j >= 2) acc[j - 2] = _mm512_fmadd_ps(in, w2, acc[j - 2]);
    }
  }
#pragma GCC unroll 16
  for (int q = 0; q < Q; ++q) _mm512_storeu_ps(d + (c + q) * CP + v * kLanes, acc[q]);
}

template <int NV, int Q>
__attribute__((target("avx512f"))) void depthwiseTiles(const ResidualBlock& b, const float* const* rows, size_t c,
                                                       float* d, __mmask16 tail) {
  // Whole slices load without a mask; only the last slice of a channel count that is no multiple
  // of 16 needs one.
  for (int v = 0; v < NV; ++v) {
    if (laneMask<NV>(v, tail) == 0xFFFF) depthwiseTile<Q, true>(b, rows, c, d, static_cast<size_t>(v), 0xFFFF);
    else depthwiseTile<Q, false>(b, rows, c, d, static_cast<size_t>(v), tail);
  }
}

// One pixel of the depthwise part, for the first and last columns.
template <int NV>
__attribute__((target("avx512f"))) void depthwiseEdge(const ResidualBlock& b, const float* const* rows, size_t c,
                                                      float* d, __mmask16 tail) {
  const size_t W = b.width, C = b.channels, CP = b.paddedChannels;
  __m512 acc[NV];
#pragma GCC unroll 8
  for (int v = 0; v < NV; ++v) acc[v] = _mm512_loadu_ps(b.dwBias.data() + v * kLanes);
  for (int dy = 0; dy < 3; ++dy) {
    for (int dx = 0; dx < 3; ++dx) {
      const long cc = static_cast<long>(c) + dx - 1;
      if (cc < 0 || cc >= static_cast<long>(W)) continue;
      const float* p = rows[dy] + static_cast<size_t>(cc) * C;
      const float* w = b.dwWeights.data() + static_cast<size_t>(dy * 3 + dx) * CP;
#pragma GCC unroll 8
      for (int v = 0; v < NV; ++v)
        acc[v] = _mm512_fmadd_ps(_mm512_maskz_loadu_ps(laneMask<NV>(v, tail), p + v * kLanes),
                                 _mm512_loadu_ps(w + v * kLanes), acc[v]);
    }
  }
#pragma GCC unroll 8
  for (int v = 0; v < NV; ++v) _mm512_storeu_ps(d + c * CP + v * kLanes, acc[v]);
}

template <int NV>
__attribute__((target("avx512f"))) void runBlock(ResidualBlock& b, const float* x, float* y) {
  const size_t H = b.height, W = b.width, C = b.channels, CP = b.paddedChannels;
  const __mmask16 tail = C % kLanes ? static_cast<__mmask16>((1u << (C % kLanes)) - 1) : static_cast<__mmask16>(0xFFFF);
  const __m512 lo = _mm512_set1_ps(b.outMin), hi = _mm512_set1_ps(b.outMax);
  constexpr int P = tilePixels(NV);
  float* d = b.row.data();
  const size_t rowFloats = W * C;
  for (size_t n = 0; n < b.batch; ++n) {
    const float* xs = x + n * H * rowFloats;
    float* ys = y + n * H * rowFloats;
    for (size_t r = 0; r < H; ++r) {
      // Rows above and below the picture read the zero row: the padding.
      const float* rows[3];
      for (int dy = 0; dy < 3; ++dy) {
        const long rr = static_cast<long>(r) + dy - 1;
        rows[dy] = rr >= 0 && rr < static_cast<long>(H) ? xs + static_cast<size_t>(rr) * rowFloats : b.zeros.data();
      }
      // Depthwise 3x3 into the row buffer.
      depthwiseEdge<NV>(b, rows, 0, d, tail);
      if (W > 1) {
        size_t c = 1;
        for (; c + 14 < W; c += 14) depthwiseTiles<NV, 14>(b, rows, c, d, tail);
        for (; c + 4 < W; c += 4) depthwiseTiles<NV, 4>(b, rows, c, d, tail);
        for (; c + 1 < W; ++c) depthwiseTiles<NV, 1>(b, rows, c, d, tail);
        depthwiseEdge<NV>(b, rows, W - 1, d, tail);
      }
      // Pointwise, residual and clamp, straight into the output row.
      const float* xr = xs + r * rowFloats;
      float* yr = ys + r * rowFloats;
      size_t c = 0;
      for (; c + P <= W; c += P) pointwiseTile<NV, P>(b, d + c * CP, xr + c * C, yr + c * C, tail, lo, hi);
      for (; c < W; ++c) pointwiseTile<NV, 1>(b, d + c * CP, xr + c * C, yr + c * C, tail, lo, hi);
    }
  }
}

#endif  // NNRT_HAVE_AVX512_KERNELS

}  // namespace

bool residualBlocksAvailable() {
#if NNRT_HAVE_AVX512_KERNELS
  return avx512Allowed();
#else
  return false;
#endif
}

size_t matchResidualBlock(const Graph& g, size_t first, const std::vector<int>& consumers, ResidualBlock* block) {
  if (first + 3 > g.nodes.size()) return 0;
  const GraphNode& dw = g.nodes[first];
  const GraphNode& pw = g.nodes[first + 1];
  const GraphNode& add = g.nodes[first + 2];
  auto allXnn = [&](size_t count) {
    for (size_t i = first; i < first + count; ++i)
      if (g.nodes[i].lowering != Lowering::Xnn) return false;
    return true;
  };
  if (!allXnn(3) || dw.code != f::kDepthwiseConv2D || pw.code != f::kConv2D || add.code != f::kAdd) return 0;
  const int x = dw.inputs[0];
  const GraphTensor& xt = g.tensors[static_cast<size_t>(x)];
  if (xt.constant || xt.dims.size() != 4) return 0;
  const size_t C = xt.dims[3];
  if (C == 0 || C > kMaxVectors * kLanes) return 0;
  if (dw.kernelH != 3 || dw.kernelW != 3 || dw.strideH != 1 || dw.strideW != 1 || dw.dilationH != 1 ||
      dw.dilationW != 1 || dw.padTop != 1 || dw.padBottom != 1 || dw.padLeft != 1 || dw.padRight != 1 ||
      dw.depthMultiplier != 1 || !noActivation(dw))
    return 0;
  if (pw.inputs[0] != dw.output || pw.kernelH != 1 || pw.kernelW != 1 || pw.strideH != 1 || pw.strideW != 1 ||
      pw.padTop || pw.padBottom || pw.padLeft || pw.padRight || pw.groups != 1 || pw.groupInputChannels != C ||
      pw.groupOutputChannels != C || !noActivation(pw))
    return 0;
  const bool addTakesBoth = (add.inputs[0] == x && add.inputs[1] == pw.output) ||
                            (add.inputs[1] == x && add.inputs[0] == pw.output);
  if (!addTakesBoth || g.tensors[static_cast<size_t>(add.output)].dims != xt.dims ||
      g.tensors[static_cast<size_t>(pw.output)].dims != xt.dims)
    return 0;
  if (!intermediate(g, consumers, dw.output) || !intermediate(g, consumers, pw.output)) return 0;

  size_t count = 3;
  float lo = add.outMin, hi = add.outMax;
  int output = add.output;
  if (first + 3 < g.nodes.size()) {
    const GraphNode& act = g.nodes[first + 3];
    if (act.lowering == Lowering::Xnn && isClampOp(act.code) && act.inputs[0] == add.output && noActivation(add) &&
        intermediate(g, consumers, add.output)) {
      count = 4;
      lo = act.outMin;
      hi = act.outMax;
      output = act.output;
    }
  }

  ResidualBlock& b = *block;
  b.input = x;
  b.output = output;
  b.batch = xt.dims[0];
  b.height = xt.dims[1];
  b.width = xt.dims[2];
  b.channels = C;
  b.paddedChannels = (C + kLanes - 1) / kLanes * kLanes;
  b.outMin = lo;
  b.outMax = hi;
  const size_t CP = b.paddedChannels;
  const std::vector<float>& dwf = g.tensors[static_cast<size_t>(dw.filter)].floats;  // [1][3][3][C]
  b.dwWeights.assign(9 * CP, 0.0f);
  for (size_t tap = 0; tap < 9; ++tap)
    for (size_t c = 0; c < C; ++c) b.dwWeights[tap * CP + c] = dwf[tap * C + c];
  b.dwBias.assign(CP, 0.0f);
  if (dw.bias >= 0) std::copy_n(g.tensors[static_cast<size_t>(dw.bias)].floats.begin(), C, b.dwBias.begin());
  const std::vector<float>& pwf = g.tensors[static_cast<size_t>(pw.filter)].floats;  // [C out][1][1][C in]
  b.pwWeights.assign(C * CP, 0.0f);
  for (size_t o = 0; o < C; ++o)
    for (size_t k = 0; k < C; ++k) b.pwWeights[k * CP + o] = pwf[o * C + k];
  b.pwBias.assign(CP, 0.0f);
  if (pw.bias >= 0) std::copy_n(g.tensors[static_cast<size_t>(pw.bias)].floats.begin(), C, b.pwBias.begin());
  b.row.assign(b.width * CP, 0.0f);
  b.zeros.assign(b.width * C, 0.0f);
  return count;
}

void runResidualBlock(ResidualBlock& b, const float* x, float* y) {
#if NNRT_HAVE_AVX512_KERNELS
  hand::withVectorCount(b.paddedChannels / kLanes, [&](auto vectors) { runBlock<vectors()>(b, x, y); });
#else
  (void)b, (void)x, (void)y;
#endif
}

}  // namespace nnrt
