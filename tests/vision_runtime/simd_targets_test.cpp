#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "runtime/cpu_features.h"
#include "runtime/simd_kernels.h"
#include "runtime_test_support.h"

// Which target the fast paths take: the processor's best by default, the one EKYC_VISION_TARGET
// names, any runnable one for a scope, none when the portable twins are forced.
namespace nnrt {
namespace {

// Every target this build compiles that the processor runs, best first: a target left out of
// the build would otherwise go untested without a word.
std::vector<std::string> expectedTargets() {
#if defined(__aarch64__)
  return {"neon"};
#elif defined(__x86_64__)
  std::vector<std::string> names;
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512cd"))
    names.push_back("avx512");
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi2"))
    names.push_back("avx2");
  return names;
#else
  return {};
#endif
}

// The best target this build has for the processor the tests run on.
std::string expectedBest() {
  const std::vector<std::string> names = expectedTargets();
  return names.empty() ? "portable" : names.front();
}

// The target EKYC_VISION_TARGET names, when the processor runs it.
std::optional<std::string> askedTarget() {
  const char* asked = std::getenv("EKYC_VISION_TARGET");
  const std::optional<SimdTarget> t = asked && *asked ? findTarget(asked) : std::nullopt;
  return t ? std::optional<std::string>(targetName(*t)) : std::nullopt;
}

// On aarch64 (the phones, and CI's run under emulation) this is the test that fails when the NEON
// kernels are not the ones taken.
TEST(SimdTargets, TheBestTargetOrTheOneAskedForIsTaken) {
  const std::string expected = portableOnly() ? "portable" : askedTarget().value_or(expectedBest());
  EXPECT_EQ(targetName(activeTarget()), expected);
  const SimdKernels* kernels = simdKernels();
  EXPECT_EQ(kernels ? targetName(kernels->target) : "portable", expected);
  if (!portableOnly() && expected != "portable") {
    // The face model then runs its first convolution and blocks by hand, in passes over bands of
    // rows.
    InterpreterOptions options;
    options.profileSteps = true;
    std::string error;
    auto interpreter = Interpreter::create(readFile(faceModelPath()), options, &error);
    ASSERT_TRUE(interpreter && interpreter->allocateTensors(&error) && interpreter->invoke(&error)) << error;
    const std::string first = interpreter->stepTimes().front().label;
    EXPECT_EQ(first.rfind("in bands of ", 0), 0u) << first;
    EXPECT_NE(first.find(" by hand: convolution 5x5 to 24 x 128 x 128, "), std::string::npos) << first;
    EXPECT_NE(first.find("residual block 24 x 128 x 128"), std::string::npos) << first;
  }
}

TEST(SimdTargets, EveryRunnableTargetCanBeTakenForAScopeAndByName) {
  const std::vector<SimdTarget> targets = runnableTargets();
  std::vector<std::string> names, expected = expectedTargets();
  for (SimdTarget t : targets) names.push_back(targetName(t));
  // EKYC_VISION_TARGET leaves the one it names and those after it.
  const auto named = std::find(expected.begin(), expected.end(), askedTarget().value_or(""));
  if (named != expected.end()) expected.erase(expected.begin(), named);
  EXPECT_EQ(names, expected);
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
