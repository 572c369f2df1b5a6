#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/tflite_format.h"

// What the hand kernels share: the layout of their buffers and the activations they fold in.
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

}  // namespace nnrt::hand
