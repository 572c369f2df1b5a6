// Compiled once per target (Highway's foreach_target), so that the dispatch below tells which
// target the kernels of this build take on this processor.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "runtime/cpu_features.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace nnrt {
namespace HWY_NAMESPACE {
int64_t compiledTarget() { return HWY_TARGET; }
}  // namespace HWY_NAMESPACE
}  // namespace nnrt
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/cpu_features.h"

namespace nnrt {

HWY_EXPORT(compiledTarget);

namespace {

// Highway's plain fallback: no vector instructions worth a hand kernel, the twins do the work.
constexpr SimdTarget kPlain = HWY_EMU128 | HWY_SCALAR;

bool portableRequested() {
  const char* value = std::getenv("EKYC_VISION_PORTABLE");
  return value && *value && std::strcmp(value, "0") != 0;
}

std::atomic<bool>& portableFlag() {
  static std::atomic<bool> flag{portableRequested()};
  return flag;
}

// The target of the innermost TargetScope, 0 outside them.
std::atomic<SimdTarget> scopedTarget{0};

std::string lowered(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string namesOf(const std::vector<SimdTarget>& targets) {
  std::string names;
  for (SimdTarget t : targets) names += (names.empty() ? "" : ", ") + targetName(t);
  return names.empty() ? "none" : names;
}

// Highway's choice follows the supported targets only when told; asking for them (this version)
// also resets the choice to every target the processor has, the disabled ones included.
void rechoose() { hwy::GetChosenTarget().Update(hwy::SupportedTargets()); }

// The compiled targets the processor runs, as Highway sees them now.
std::vector<SimdTarget> detectedTargets() {
  std::vector<SimdTarget> targets;
  for (int64_t t : hwy::SupportedAndGeneratedTargets())
    if (!(t & kPlain)) targets.push_back(t);
  rechoose();
  return targets;  // Highway's order: the lowest bit, the best target, first
}

std::optional<SimdTarget> targetIn(const std::vector<SimdTarget>& targets, const std::string& name) {
  const std::string wanted = lowered(name) == "avx3" ? "avx512" : lowered(name);
  for (SimdTarget t : targets)
    if (targetName(t) == wanted) return t;
  return std::nullopt;
}

void restrictTo(SimdTarget target) {
  hwy::DisableTargets(target - 1);  // every better target: the lower bits
  rechoose();
}

// EKYC_VISION_TARGET, applied once, before the first dispatch.
void applyEnvironment() {
  static const bool applied = [] {
    const char* name = std::getenv("EKYC_VISION_TARGET");
    if (!name || !*name) return false;
    const std::vector<SimdTarget> targets = detectedTargets();
    const std::optional<SimdTarget> target = targetIn(targets, name);
    if (target) {
      restrictTo(*target);
      return true;
    }
    std::fprintf(stderr, "EKYC_VISION_TARGET=%s: this processor runs %s; the best of them is taken\n", name,
                 namesOf(targets).c_str());
    return false;
  }();
  (void)applied;
}

void mockTargets(SimdTarget target) {
  hwy::SetSupportedTargetsForTest(target ? target | kPlain : 0);
  rechoose();
}

}  // namespace

SimdTarget activeTarget() {
  if (portableOnly()) return 0;
  applyEnvironment();
  const SimdTarget target = HWY_DYNAMIC_DISPATCH(compiledTarget)();
  return (target & kPlain) ? 0 : target;
}

std::string targetName(SimdTarget target) {
  switch (target) {
    case 0: return "portable";
    case HWY_AVX3: return "avx512";
    case HWY_AVX2: return "avx2";
    case HWY_NEON: return "neon";
    default: return lowered(hwy::TargetName(target));
  }
}

int targetLanes(SimdTarget target) {
  switch (target) {
    case HWY_AVX3: return 16;
    case HWY_AVX2: return 8;
    case HWY_NEON: return 4;
    default: return 1;
  }
}

std::vector<SimdTarget> runnableTargets() {
  applyEnvironment();
  return detectedTargets();
}

std::optional<SimdTarget> findTarget(const std::string& name) { return targetIn(runnableTargets(), name); }

bool useTarget(SimdTarget target) {
  const std::vector<SimdTarget> runnable = runnableTargets();
  if (std::find(runnable.begin(), runnable.end(), target) == runnable.end()) return false;
  restrictTo(target);
  return true;
}

TargetScope::TargetScope(SimdTarget target) : previous_(scopedTarget.exchange(target)) { mockTargets(target); }

TargetScope::~TargetScope() {
  scopedTarget.store(previous_);
  mockTargets(previous_);
}

void setPortableOnly(bool portable) { portableFlag().store(portable); }

bool portableOnly() { return portableFlag().load(); }

}  // namespace nnrt

#endif  // HWY_ONCE
