#include "runtime/cpu_features.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace nnrt {

namespace {

bool portableRequested() {
  const char* value = std::getenv("EKYC_VISION_PORTABLE");
  return value && *value && std::strcmp(value, "0") != 0;
}

std::atomic<bool>& portableFlag() {
  static std::atomic<bool> flag{portableRequested()};
  return flag;
}

bool processorHasAvx512() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return has;
#else
  return false;
#endif
}

}  // namespace

bool avx512Allowed() { return !portableOnly() && processorHasAvx512(); }

void setPortableOnly(bool portable) { portableFlag().store(portable); }

bool portableOnly() { return portableFlag().load(); }

}  // namespace nnrt
