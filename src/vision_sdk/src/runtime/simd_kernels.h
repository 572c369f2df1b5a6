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

}  // namespace nnrt
