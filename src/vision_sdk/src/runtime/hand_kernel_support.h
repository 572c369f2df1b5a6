#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "runtime/tflite_format.h"

// What the hand kernels share: the layout of their buffers, the activations they fold in, and the
// step from a run-time vector count to the kernel compiled for it.
#if defined(__x86_64__)
// GCC 12 warns inside its own min/max intrinsics (an undefined vector it starts from).
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#define NNRT_HAVE_AVX512_KERNELS 1
#endif

namespace nnrt::hand {

constexpr size_t kLanes = 16;
constexpr size_t kMaxVectors = 8;  // up to 128 channels keep the sums in registers

inline bool isClampOp(int32_t code) {
  return code == format::kRelu || code == format::kRelu6 || code == format::kReluN1To1;
}

inline size_t vectorsOf(size_t floats) { return (floats + kLanes - 1) / kLanes; }

// Vectors load fastest from whole cache lines: the kernels' buffers are used from a line boundary
// on, with at least a line of slack before and after, since the shifted loads at the edges of a
// row (and the masked loads of processors that have none) read floats beyond it and drop them.
constexpr size_t kLineFloats = 16;
inline size_t withSlack(size_t floats) { return floats + 3 * kLineFloats; }
inline float* lineAligned(std::vector<float>& v) {
  const uintptr_t p = reinterpret_cast<uintptr_t>(v.data() + kLineFloats);
  return reinterpret_cast<float*>((p + 63) & ~static_cast<uintptr_t>(63));
}

// Pixels per tile, so that tile sums, one row of weights and a broadcast fit 32 registers.
constexpr int tilePixels(int vectors) { return vectors <= 3 ? 8 : vectors <= 4 ? 6 : vectors <= 6 ? 4 : vectors <= 7 ? 3 : 2; }

#if defined(__x86_64__)
__attribute__((target("avx512f"))) inline __mmask16 firstLanes(size_t n) {
  return n >= kLanes ? static_cast<__mmask16>(0xFFFF) : static_cast<__mmask16>((1u << n) - 1);
}

// Sums of O channels by P vectors of pixels on channel planes: each starts at its channel's bias
// and takes w[o] x in[p], the weight broadcast over the pixels.
template <int O, int P>
__attribute__((target("avx512f"))) inline void startSums(__m512 (&acc)[O][P], const float* bias) {
#pragma GCC unroll 8
  for (int o = 0; o < O; ++o) {
    const __m512 b = _mm512_set1_ps(bias[o]);
#pragma GCC unroll 4
    for (int p = 0; p < P; ++p) acc[o][p] = b;
  }
}

template <int O, int P>
__attribute__((target("avx512f"))) inline void addProducts(__m512 (&acc)[O][P], const float* w, const float* in) {
  __m512 v[P];
#pragma GCC unroll 4
  for (int p = 0; p < P; ++p) v[p] = _mm512_loadu_ps(in + static_cast<size_t>(p) * kLanes);
#pragma GCC unroll 8
  for (int o = 0; o < O; ++o) {
    const __m512 s = _mm512_set1_ps(w[o]);
#pragma GCC unroll 4
    for (int p = 0; p < P; ++p) acc[o][p] = _mm512_fmadd_ps(s, v[p], acc[o][p]);
  }
}
#endif

// Calls f(std::integral_constant<int, n>) for 1 <= n <= kMaxVectors; nothing otherwise.
template <class F>
void withVectorCount(size_t n, F&& f) {
  switch (n) {
    case 1: f(std::integral_constant<int, 1>{}); break;
    case 2: f(std::integral_constant<int, 2>{}); break;
    case 3: f(std::integral_constant<int, 3>{}); break;
    case 4: f(std::integral_constant<int, 4>{}); break;
    case 5: f(std::integral_constant<int, 5>{}); break;
    case 6: f(std::integral_constant<int, 6>{}); break;
    case 7: f(std::integral_constant<int, 7>{}); break;
    case 8: f(std::integral_constant<int, 8>{}); break;
    default: break;
  }
}

}  // namespace nnrt::hand
