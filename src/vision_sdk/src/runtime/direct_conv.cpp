#include "runtime/direct_conv.h"

#include <algorithm>

#include "runtime/cpu_features.h"
#include "runtime/hand_kernel_support.h"

namespace nnrt {

namespace f = format;

namespace {

using namespace hand;

constexpr size_t kMaxInputChannels = 4;
constexpr size_t kMaxPlaneStride = 2;
constexpr size_t kMaxSplitVectors = kMaxInputChannels * kMaxPlaneStride;
constexpr size_t kMaxPlaneKernelRows = 16;

#if NNRT_HAVE_AVX512_KERNELS

// P output pixels: tap t of pixel p is src[p][offsets[t]].
template <int NV, int P>
__attribute__((target("avx512f"))) void convTile(const DirectConv& c, const float* const* src, const ptrdiff_t* offsets,
                                                 float* y, __mmask16 tail, __m512 lo, __m512 hi) {
  __m512 acc[P][NV];
#pragma GCC unroll 8
  for (int v = 0; v < NV; ++v) {
    const __m512 bias = _mm512_loadu_ps(c.bias.data() + v * kLanes);
#pragma GCC unroll 8
    for (int p = 0; p < P; ++p) acc[p][v] = bias;
  }
  const float* w = c.weights.data();
  for (size_t t = 0; t < c.taps; ++t, w += c.paddedOut) {
    __m512 wv[NV];
#pragma GCC unroll 8
    for (int v = 0; v < NV; ++v) wv[v] = _mm512_loadu_ps(w + v * kLanes);
    const ptrdiff_t o = offsets[t];
#pragma GCC unroll 8
    for (int p = 0; p < P; ++p) {
      const __m512 s = _mm512_set1_ps(src[p][o]);
#pragma GCC unroll 8
      for (int v = 0; v < NV; ++v) acc[p][v] = _mm512_fmadd_ps(s, wv[v], acc[p][v]);
    }
  }
#pragma GCC unroll 8
  for (int p = 0; p < P; ++p) {
#pragma GCC unroll 8
    for (int v = 0; v < NV; ++v) {
      const __mmask16 m = v == NV - 1 ? tail : static_cast<__mmask16>(0xFFFF);
      _mm512_mask_storeu_ps(y + p * c.outC + v * kLanes, m, _mm512_min_ps(_mm512_max_ps(acc[p][v], lo), hi));
    }
  }
}

// A pixel whose window leaves the picture reads a copy of it with zeros outside.
template <int NV>
__attribute__((target("avx512f"))) void edgePixel(DirectConv& c, const float* image, long iy0, long ox, float* y,
                                                  __mmask16 tail, __m512 lo, __m512 hi) {
  const long inH = static_cast<long>(c.inH), inW = static_cast<long>(c.inW), inC = static_cast<long>(c.inC);
  const long ix0 = ox * static_cast<long>(c.strideW) - static_cast<long>(c.padLeft);
  float* wnd = c.window.data();
  for (long ky = 0; ky < static_cast<long>(c.kernelH); ++ky)
    for (long kx = 0; kx < static_cast<long>(c.kernelW); ++kx) {
      const long iy = iy0 + ky, ix = ix0 + kx;
      const bool inside = iy >= 0 && iy < inH && ix >= 0 && ix < inW;
      for (long ch = 0; ch < inC; ++ch) *wnd++ = inside ? image[(iy * inW + ix) * inC + ch] : 0.0f;
    }
  const float* src[1] = {c.window.data()};
  convTile<NV, 1>(c, src, c.identity.data(), y + ox * static_cast<long>(c.outC), tail, lo, hi);
}

template <int NV>
__attribute__((target("avx512f"))) void runConv(DirectConv& c, const float* x, float* y) {
  constexpr int P = tilePixels(NV);
  const __mmask16 tail =
      c.outC % kLanes ? static_cast<__mmask16>((1u << (c.outC % kLanes)) - 1) : static_cast<__mmask16>(0xFFFF);
  const __m512 lo = _mm512_set1_ps(c.outMin), hi = _mm512_set1_ps(c.outMax);
  const long inH = static_cast<long>(c.inH), inW = static_cast<long>(c.inW);
  const long kh = static_cast<long>(c.kernelH), kw = static_cast<long>(c.kernelW);
  const ptrdiff_t pixelStep = static_cast<ptrdiff_t>(c.strideW * c.inC);
  // Columns whose window lies inside the picture.
  long firstInside = 0;
  while (firstInside < static_cast<long>(c.outW) &&
         firstInside * static_cast<long>(c.strideW) - static_cast<long>(c.padLeft) < 0)
    ++firstInside;
  long endInside = firstInside;
  while (endInside < static_cast<long>(c.outW) &&
         endInside * static_cast<long>(c.strideW) - static_cast<long>(c.padLeft) + kw <= inW)
    ++endInside;
  for (size_t n = 0; n < c.batch; ++n) {
    const float* image = x + n * c.inH * c.inW * c.inC;
    for (size_t oy = 0; oy < c.outH; ++oy) {
      float* yr = y + ((n * c.outH + oy) * c.outW) * c.outC;
      const long iy0 = static_cast<long>(oy * c.strideH) - static_cast<long>(c.padTop);
      const bool rowInside = iy0 >= 0 && iy0 + kh <= inH;
      if (!rowInside) {
        for (long ox = 0; ox < static_cast<long>(c.outW); ++ox) edgePixel<NV>(c, image, iy0, ox, yr, tail, lo, hi);
        continue;
      }
      for (long ox = 0; ox < firstInside; ++ox) edgePixel<NV>(c, image, iy0, ox, yr, tail, lo, hi);
      const float* origin = image + (iy0 * inW - static_cast<long>(c.padLeft)) * static_cast<long>(c.inC);
      long ox = firstInside;
      for (; ox + P <= endInside; ox += P) {
        const float* src[P];
        for (int p = 0; p < P; ++p) src[p] = origin + (ox + p) * pixelStep;
        convTile<NV, P>(c, src, c.offsets.data(), yr + ox * static_cast<long>(c.outC), tail, lo, hi);
      }
      for (; ox < endInside; ++ox) {
        const float* src[1] = {origin + ox * pixelStep};
        convTile<NV, 1>(c, src, c.offsets.data(), yr + ox * static_cast<long>(c.outC), tail, lo, hi);
      }
      for (ox = endInside; ox < static_cast<long>(c.outW); ++ox) edgePixel<NV>(c, image, iy0, ox, yr, tail, lo, hi);
    }
  }
}

// An input row of pixels split into planes, one per channel and column remainder r of the
// stride S: column ix lands in plane (channel, ix % S) at 16 + ix / S. Groups of 16 S pixels are
// loaded as inC S vectors and each plane vector picks its lanes from pairs of them.
__attribute__((target("avx512f"))) void splitRow(const DirectConv& c, const float* row, float* planes) {
  const size_t S = c.strideW, K = c.inC * S, pairs = (K + 1) / 2, floats = c.inW * c.inC;
  const __m512 zero = _mm512_setzero_ps();
  for (size_t x0 = 0; x0 < c.inW; x0 += kLanes * S) {
    const size_t at = x0 * c.inC;
    __m512 v[kMaxSplitVectors];
    for (size_t i = 0; i < 2 * pairs; ++i) {
      const size_t from = at + i * kLanes;
      v[i] = from >= floats ? zero : _mm512_maskz_loadu_ps(firstLanes(floats - from), row + from);
    }
    for (size_t o = 0; o < K; ++o) {
      __m512 r = zero;
      for (size_t q = 0; q < pairs; ++q) {
        const size_t k = o * pairs + q;
        const __m512i idx = _mm512_loadu_si512(c.splitIndices.data() + k * kLanes);
        r = _mm512_mask_mov_ps(r, c.splitMasks[k], _mm512_permutex2var_ps(v[2 * q], idx, v[2 * q + 1]));
      }
      _mm512_storeu_ps(planes + o * c.planeFloats + kLanes + x0 / S, r);
    }
  }
}

// O output channels from o0 by P vectors of output pixels from j0, every tap one load per vector
// from the split rows; lanes past the width are stored as zeros. Kept out of line, with the clamp
// made only at the end, so that the 24 sums and the loaded vectors have all the registers.
template <int O, int P>
__attribute__((target("avx512f"), noinline)) void planeTile(const DirectConv& c, const float* const* rows, size_t o0,
                                                            size_t j0, float* y, size_t DS, size_t lastVector,
                                                            __mmask16 tail) {
  __m512 acc[O][P];
  startSums<O, P>(acc, c.bias.data() + o0);
  const float* w = c.weights.data() + o0;
  for (size_t t = 0; t < c.taps; ++t, w += c.paddedOut)
    addProducts<O, P>(acc, w, rows[c.tapRows[t]] + c.planeOffsets[t] + j0 * kLanes);
  const __m512 lo = _mm512_set1_ps(c.outMin), hi = _mm512_set1_ps(c.outMax);
#pragma GCC unroll 8
  for (int o = 0; o < O; ++o)
#pragma GCC unroll 4
    for (int p = 0; p < P; ++p) {
      __m512 r = _mm512_min_ps(_mm512_max_ps(acc[o][p], lo), hi);
      if (j0 + static_cast<size_t>(p) == lastVector) r = _mm512_maskz_mov_ps(tail, r);
      _mm512_storeu_ps(y + (o0 + static_cast<size_t>(o)) * DS + (j0 + static_cast<size_t>(p)) * kLanes, r);
    }
}

template <int P>
__attribute__((target("avx512f"))) void planeColumns(const DirectConv& c, const float* const* rows, size_t j0, float* y,
                                                     size_t DS, __mmask16 tail) {
  constexpr int O = 24 / P;
  const size_t last = vectorsOf(c.outW) - 1;
  size_t o = 0;
  for (; o + O <= c.outC; o += O) planeTile<O, P>(c, rows, o, j0, y, DS, last, tail);
  for (; o < c.outC; ++o) planeTile<1, P>(c, rows, o, j0, y, DS, last, tail);
}

__attribute__((target("avx512f"))) void runPlanarConv(DirectConv& c, const float* x, float* y) {
  const size_t vectors = vectorsOf(c.outW), DS = vectors * kLanes;
  const size_t slot = c.inC * c.strideW * c.planeFloats, kh = c.kernelH;
  const __mmask16 tail = c.outW % kLanes ? firstLanes(c.outW % kLanes) : static_cast<__mmask16>(0xFFFF);
  float* ring = lineAligned(c.ring);
  const float* zeros = ring + kh * slot;
  const float* rows[kMaxPlaneKernelRows];
  for (size_t n = 0; n < c.batch; ++n) {
    const float* image = x + n * c.inH * c.inW * c.inC;
    long next = 0;  // the next input row to split
    for (size_t oy = 0; oy < c.outH; ++oy) {
      const long iy0 = static_cast<long>(oy * c.strideH) - static_cast<long>(c.padTop);
      next = std::max(next, iy0);
      for (size_t ky = 0; ky < kh; ++ky) {
        const long iy = iy0 + static_cast<long>(ky);
        if (iy < 0 || iy >= static_cast<long>(c.inH)) {
          rows[ky] = zeros;
          continue;
        }
        for (; next <= iy; ++next)
          splitRow(c, image + static_cast<size_t>(next) * c.inW * c.inC, ring + static_cast<size_t>(next) % kh * slot);
        rows[ky] = ring + static_cast<size_t>(iy) % kh * slot;
      }
      float* yr = y + (n * c.outH + oy) * c.outC * DS;
      size_t j = 0;
      for (; j + 4 <= vectors; j += 4) planeColumns<4>(c, rows, j, yr, DS, tail);
      for (; j + 2 <= vectors; j += 2) planeColumns<2>(c, rows, j, yr, DS, tail);
      for (; j < vectors; ++j) planeColumns<1>(c, rows, j, yr, DS, tail);
    }
  }
}

#endif  // NNRT_HAVE_AVX512_KERNELS

}  // namespace

size_t matchDirectConv(const Graph& g, size_t first, const std::vector<int>& consumers, DirectConv* conv) {
#if NNRT_HAVE_AVX512_KERNELS
  if (!avx512Allowed()) return 0;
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
  c.window.assign(c.taps, 0.0f);
  return count;
#else
  (void)g, (void)first, (void)consumers, (void)conv;
  return 0;
#endif
}

void runDirectConv(DirectConv& c, const float* x, float* y) {
#if NNRT_HAVE_AVX512_KERNELS
  if (c.planarOut) return runPlanarConv(c, x, y);
  hand::withVectorCount(c.paddedOut / kLanes, [&](auto vectors) { runConv<vectors()>(c, x, y); });
#else
  (void)c, (void)x, (void)y;
#endif
}

bool planesPossible(const DirectConv& c) {
  return c.strideW >= 1 && c.strideW <= kMaxPlaneStride && c.padLeft <= kLanes * c.strideW &&
         c.kernelH <= kMaxPlaneKernelRows;
}

size_t planarOutputFloats(const DirectConv& c) { return c.batch * c.outH * c.outC * vectorsOf(c.outW) * kLanes; }

void givePlanes(DirectConv& c) {
  const size_t S = c.strideW, K = c.inC * S, pairs = (K + 1) / 2;
  const size_t DS = vectorsOf(c.outW) * kLanes;
  // Tap column kx reads plane remainder (kx - padLeft) mod S, shifted by (kx - padLeft) / S
  // rounded down.
  const long s = static_cast<long>(S);
  auto shiftOf = [&](size_t kx) {
    const long d = static_cast<long>(kx) - static_cast<long>(c.padLeft);
    return d >= 0 ? d / s : -((-d + s - 1) / s);
  };
  auto remainderOf = [&](size_t kx) {
    return static_cast<size_t>(static_cast<long>(kx) - static_cast<long>(c.padLeft) - shiftOf(kx) * s);
  };
  const size_t reach = DS + static_cast<size_t>(std::max(0L, shiftOf(c.kernelW - 1)));
  c.planeFloats = kLanes + std::max(vectorsOf((c.inW + S - 1) / S) * kLanes, vectorsOf(reach) * kLanes);
  c.tapRows.clear();
  c.planeOffsets.clear();
  for (size_t ky = 0; ky < c.kernelH; ++ky)
    for (size_t kx = 0; kx < c.kernelW; ++kx)
      for (size_t ch = 0; ch < c.inC; ++ch) {
        c.tapRows.push_back(static_cast<int>(ky));
        c.planeOffsets.push_back(static_cast<ptrdiff_t>((ch * S + remainderOf(kx)) * c.planeFloats + kLanes) +
                                 shiftOf(kx));
      }
  // Plane (ch, r) lane l is float (S l + r) inC + ch of the group: vector g / 16 of pair g / 32.
  c.splitIndices.assign(K * pairs * kLanes, 0);
  c.splitMasks.assign(K * pairs, 0);
  for (size_t ch = 0; ch < c.inC; ++ch)
    for (size_t r = 0; r < S; ++r)
      for (size_t l = 0; l < kLanes; ++l) {
        const size_t g = (S * l + r) * c.inC + ch, k = (ch * S + r) * pairs + g / (2 * kLanes);
        c.splitIndices[k * kLanes + l] = static_cast<int32_t>(g % (2 * kLanes));
        c.splitMasks[k] = static_cast<uint16_t>(c.splitMasks[k] | (1u << l));
      }
  c.ring.assign((c.kernelH + 1) * K * c.planeFloats + kLineFloats, 0.0f);
  c.planarOut = true;
}

}  // namespace nnrt
