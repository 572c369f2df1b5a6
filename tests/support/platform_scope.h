#pragma once

#include "platform/base/target_platform.h"

// The phone platform the module behaves as, for the life of the scope.
class PlatformScope {
 public:
  explicit PlatformScope(TargetPlatform platform) : previous_(PlatformQuery::current()) {
    PlatformQuery::setCurrent(platform);
  }
  ~PlatformScope() { PlatformQuery::setCurrent(previous_); }
  PlatformScope(const PlatformScope&) = delete;
  PlatformScope& operator=(const PlatformScope&) = delete;

 private:
  TargetPlatform previous_;
};
