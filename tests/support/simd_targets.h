#pragma once

#include <gtest/gtest.h>

#include <string>

#include "runtime/cpu_features.h"

// The vision tests run the fast paths of every target this processor runs, one after the other
// in one process, and compare each with its portable twin.
namespace nnrt::testing {

// Runs `body` once per runnable target, taking it for that run; once on the portable twins when
// they are forced or no target fits.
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
    SCOPED_TRACE("target " + targetName(target));
    body();
  }
}

}  // namespace nnrt::testing
