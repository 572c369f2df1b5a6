#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Which hand-written fast paths this process takes. The hand kernels and the frame conversions
// are one source compiled for several instruction sets (targets: AVX-512 and AVX2 on x86, NEON
// on aarch64); the best one the processor runs is chosen at run time. Each fast path has a
// portable twin that gives the same results (the engine's own operators, the plain conversion
// code), taken where no target fits and when forced: EKYC_VISION_PORTABLE=1 in the environment
// forces the twins, so that they are covered on every machine. EKYC_VISION_TARGET=avx2 (any
// compiled target the processor runs) makes the process take that target instead of its best.
namespace nnrt {

// One of Highway's target bits (HWY_AVX3, HWY_AVX2, HWY_NEON); 0 stands for the portable twins.
using SimdTarget = int64_t;

// The target the fast paths take now; 0 when the twins are forced or no target fits.
SimdTarget activeTarget();
inline bool fastPathsAllowed() { return activeTarget() != 0; }

// "avx512", "avx2", "neon"; "portable" for 0.
std::string targetName(SimdTarget target);
// Floats in one vector of the target (1 for the portable twins).
int targetLanes(SimdTarget target);

// The compiled targets this processor runs, best first.
std::vector<SimdTarget> runnableTargets();
// The runnable target of that name, if any.
std::optional<SimdTarget> findTarget(const std::string& name);

// Makes the process take `target` (one of runnableTargets()) from now on, as EKYC_VISION_TARGET
// does; false, and nothing changed, for any other.
bool useTarget(SimdTarget target);

// Takes `target` for its lifetime, then what was taken before; tests run every target in turn.
class TargetScope {
 public:
  explicit TargetScope(SimdTarget target);
  ~TargetScope();
  TargetScope(const TargetScope&) = delete;
  TargetScope& operator=(const TargetScope&) = delete;

 private:
  SimdTarget previous_;
};

// Forces the portable twins (true) or allows the fast paths again (false) for what is planned
// or run from now on; tests and benchmarks compare the two in one process.
void setPortableOnly(bool portable);
bool portableOnly();

// Sets the switch for its lifetime and then restores what was set before (the environment's
// choice included).
class PortableScope {
 public:
  explicit PortableScope(bool portable) : previous_(portableOnly()) { setPortableOnly(portable); }
  ~PortableScope() { setPortableOnly(previous_); }
  PortableScope(const PortableScope&) = delete;
  PortableScope& operator=(const PortableScope&) = delete;

 private:
  bool previous_;
};

}  // namespace nnrt
