#pragma once

#include <gtest/gtest.h>

#include <string>

#include "runtime/cpu_features.h"
#include "runtime/simd_kernels.h"

// The vision tests run the fast paths of every target this processor runs, one after the other
// in one process, and compare each with its portable twin.
namespace nnrt::testing {

// Runs `body` once per runnable target, taking it for that run (AVX-512 twice: with its own
// blocks and with this source's build of them); once on the portable twins when they are forced
// or no target fits.
template <class F>
void forEachTarget(F&& body) {
  const std::vector<SimdTarget> targets = portableOnly() ? std::vector<SimdTarget>{} : runnableTargets();
  if (targets.empty()) {
    SCOPED_TRACE("portable twins");
    body();
    return;
  }
  for (SimdTarget target : targets) {
    const TargetScope scope(target);
    for (const bool highway : {false, true}) {
      if (highway && targetName(target) != "avx512") continue;
      const Avx512HighwayScope blocks(highway);
      SCOPED_TRACE("target " + targetName(target) + (highway ? ", its blocks from the one source" : ""));
      body();
    }
  }
}

}  // namespace nnrt::testing
