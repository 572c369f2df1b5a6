// Square transposes of 32-bit lanes in registers, for the sources compiled once per target (the
// hand kernels turn rows of pixels into channel planes, the frame conversion turns pictures).
// Included after hwy/highway.h, once per target: the guard toggles with Highway's.
#if defined(NNRT_RUNTIME_SIMD_TRANSPOSE_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef NNRT_RUNTIME_SIMD_TRANSPOSE_INL_H_
#undef NNRT_RUNTIME_SIMD_TRANSPOSE_INL_H_
#else
#define NNRT_RUNTIME_SIMD_TRANSPOSE_INL_H_
#endif

#include <hwy/highway.h>

// The plain fallback has no fast paths, hence no transposes.
#if !(HWY_TARGET & (HWY_EMU128 | HWY_SCALAR))
HWY_BEFORE_NAMESPACE();
namespace nnrt {
namespace HWY_NAMESPACE {
namespace simd_transpose {

namespace hn = hwy::HWY_NAMESPACE;

// r[i] becomes what was lane i of r[0] to r[N - 1], N the lanes of a vector (4, 8 or 16): first
// 4 x 4 within each 128-bit block, then the blocks themselves.
template <class D, class V = hn::Vec<D>>
HWY_INLINE void transposeSquare(D d, V* r) {
  constexpr size_t N = hn::MaxLanes(D());
  static_assert(N == 4 || N == 8 || N == 16, "vectors of 4, 8 or 16 lanes");
  const hn::Repartition<uint64_t, D> d64;
  V t[N];
#pragma GCC unroll 16
  for (size_t i = 0; i < N; i += 2) {
    t[i] = hn::InterleaveLower(d, r[i], r[i + 1]);
    t[i + 1] = hn::InterleaveUpper(d, r[i], r[i + 1]);
  }
  // c[4g + k], block b: rows 4g to 4g + 3 of column 4b + k.
  V c[N];
#pragma GCC unroll 16
  for (size_t g = 0; g < N; g += 4) {
    const auto a0 = hn::BitCast(d64, t[g]), a1 = hn::BitCast(d64, t[g + 1]);
    const auto a2 = hn::BitCast(d64, t[g + 2]), a3 = hn::BitCast(d64, t[g + 3]);
    c[g] = hn::BitCast(d, hn::InterleaveLower(d64, a0, a2));
    c[g + 1] = hn::BitCast(d, hn::InterleaveUpper(d64, a0, a2));
    c[g + 2] = hn::BitCast(d, hn::InterleaveLower(d64, a1, a3));
    c[g + 3] = hn::BitCast(d, hn::InterleaveUpper(d64, a1, a3));
  }
  if constexpr (N == 4) {
#pragma GCC unroll 4
    for (size_t k = 0; k < 4; ++k) r[k] = c[k];
  } else if constexpr (N == 8) {
#pragma GCC unroll 4
    for (size_t k = 0; k < 4; ++k) {
      r[k] = hn::ConcatLowerLower(d, c[4 + k], c[k]);
      r[4 + k] = hn::ConcatUpperUpper(d, c[4 + k], c[k]);
    }
  } else {
    // Row 4b + k is block b of c[k], c[4 + k], c[8 + k] and c[12 + k], in that order.
#pragma GCC unroll 4
    for (size_t k = 0; k < 4; ++k) {
      const V p = hn::ConcatLowerLower(d, c[8 + k], c[k]);       // blocks 0, 1 of c[k] and c[8 + k]
      const V q = hn::ConcatLowerLower(d, c[12 + k], c[4 + k]);  // of c[4 + k] and c[12 + k]
      const V u = hn::ConcatUpperUpper(d, c[8 + k], c[k]);       // blocks 2, 3
      const V v = hn::ConcatUpperUpper(d, c[12 + k], c[4 + k]);
      r[k] = hn::OddEvenBlocks(hn::SwapAdjacentBlocks(q), p);
      r[4 + k] = hn::OddEvenBlocks(q, hn::SwapAdjacentBlocks(p));
      r[8 + k] = hn::OddEvenBlocks(hn::SwapAdjacentBlocks(v), u);
      r[12 + k] = hn::OddEvenBlocks(v, hn::SwapAdjacentBlocks(u));
    }
  }
}

}  // namespace simd_transpose
}  // namespace HWY_NAMESPACE
}  // namespace nnrt
HWY_AFTER_NAMESPACE();
#endif

#endif  // NNRT_RUNTIME_SIMD_TRANSPOSE_INL_H_
