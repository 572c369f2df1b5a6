#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "runtime/cpu_features.h"
#include "runtime/simd_kernels.h"
#include "runtime_test_support.h"

// Which target the fast paths take: the processor's best by default, the one EKYC_VISION_TARGET
// names, any runnable one for a scope, none when the portable twins are forced.
namespace nnrt {
namespace {

// The best target this build has for the processor the tests run on.
std::string expectedBest() {
#if defined(__aarch64__)
  return "neon";
#elif defined(__x86_64__)
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512cd"))
    return "avx512";
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi2"))
    return "avx2";
  return "portable";
#else
  return "portable";
#endif
}

// On aarch64 (the phones, and CI's run under emulation) this is the test that fails when the NEON
// kernels are not the ones taken.
TEST(SimdTargets, TheBestTargetOrTheOneAskedForIsTaken) {
  const char* asked = std::getenv("EKYC_VISION_TARGET");
  const std::optional<SimdTarget> named = asked && *asked ? findTarget(asked) : std::nullopt;
  const std::string expected = portableOnly() ? "portable" : named ? targetName(*named) : expectedBest();
  EXPECT_EQ(targetName(activeTarget()), expected);
  const SimdKernels* kernels = simdKernels();
  EXPECT_EQ(kernels ? targetName(kernels->target) : "portable", expected);
  if (!portableOnly() && expected != "portable") {
    // The face model then runs its first convolution and blocks by hand.
    InterpreterOptions options;
    options.profileSteps = true;
    std::string error;
    auto interpreter = Interpreter::create(readFile(faceModelPath()), options, &error);
    ASSERT_TRUE(interpreter && interpreter->allocateTensors(&error) && interpreter->invoke(&error)) << error;
    EXPECT_EQ(interpreter->stepTimes().front().label, "convolution 5x5 to 24 x 128 x 128 by hand, to planes");
  }
}

TEST(SimdTargets, EveryRunnableTargetCanBeTakenForAScopeAndByName) {
  const std::vector<SimdTarget> targets = runnableTargets();
  if (!portableOnly()) {
    EXPECT_EQ(targets.empty(), expectedBest() == "portable");
  }
  const SimdTarget before = activeTarget();
  for (SimdTarget t : targets) {
    EXPECT_EQ(findTarget(targetName(t)), t);
    EXPECT_EQ(targetLanes(t) * 4, targetName(t) == "avx512" ? 64 : targetName(t) == "avx2" ? 32 : 16);
    {
      const TargetScope scope(t);
      EXPECT_EQ(activeTarget(), portableOnly() ? 0 : t);
      const PortableScope portable(true);
      EXPECT_EQ(activeTarget(), 0);
      EXPECT_EQ(simdKernels(), nullptr);
    }
    EXPECT_EQ(activeTarget(), before);
  }
  EXPECT_EQ(findTarget("sse4"), std::nullopt);
  EXPECT_EQ(findTarget(""), std::nullopt);
  EXPECT_EQ(targetName(0), "portable");
  EXPECT_FALSE(useTarget(0));
  EXPECT_EQ(activeTarget(), before);
}

}  // namespace
}  // namespace nnrt
