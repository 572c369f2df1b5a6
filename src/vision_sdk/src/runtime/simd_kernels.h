#pragma once

#include "runtime/cpu_features.h"
#include "runtime/direct_conv.h"
#include "runtime/residual_block.h"

// The hand kernels compiled for one target (simd_kernels.cpp: one source, compiled for every
// target). An interpreter takes the set of the active target when it plans its steps and keeps
// it, so that a later change of target does not reach the steps already planned.
namespace nnrt {

struct SimdKernels {
  SimdTarget target = 0;
  void (*residualBlock)(ResidualBlock& block, const float* x, float* y) = nullptr;
  void (*directConv)(DirectConv& conv, const float* x, float* y) = nullptr;
  // Rows [from, to) of one picture of a step on planes (its input x and output y, or its rings).
  void (*blockRows)(ResidualBlock& block, const float* x, float* y, size_t from, size_t to) = nullptr;
  void (*convRows)(DirectConv& conv, const float* x, float* y, size_t from, size_t to) = nullptr;
};

// The kernels of the active target; null where the engine runs these operators itself.
const SimdKernels* simdKernels();

// On AVX-512 the residual and halving blocks written with its intrinsics (residual_block_avx512.cpp)
// run by default: they measured faster than this source's AVX-512 build of them. That build runs
// instead, for what is planned from then on, with setAvx512Highway(true) or
// EKYC_VISION_AVX512_KERNELS=highway in the environment (vision_bench --target avx512-highway).
void setAvx512Highway(bool highway);
bool avx512Highway();

class Avx512HighwayScope {
 public:
  explicit Avx512HighwayScope(bool highway) : previous_(avx512Highway()) { setAvx512Highway(highway); }
  ~Avx512HighwayScope() { setAvx512Highway(previous_); }
  Avx512HighwayScope(const Avx512HighwayScope&) = delete;
  Avx512HighwayScope& operator=(const Avx512HighwayScope&) = delete;

 private:
  bool previous_;
};

void runResidualBlockAvx512(ResidualBlock& block, const float* x, float* y);
void blockRowsAvx512(ResidualBlock& block, const float* x, float* y, size_t from, size_t to);

}  // namespace nnrt
