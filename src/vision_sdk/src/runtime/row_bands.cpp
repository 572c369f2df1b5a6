#include "runtime/row_bands.h"

#include <unistd.h>

#include <cstdio>

namespace nnrt {

namespace {

// "1024K" or "1M" as /sys gives it; 0 when unreadable.
size_t sysfsCacheBytes() {
  std::FILE* f = std::fopen("/sys/devices/system/cpu/cpu0/cache/index2/size", "r");
  if (!f) return 0;
  unsigned long value = 0;
  char unit = 0;
  const int read = std::fscanf(f, "%lu%c", &value, &unit);
  std::fclose(f);
  if (read < 1) return 0;
  return value * (unit == 'M' ? 1024 * 1024 : unit == 'K' ? 1024 : 1);
}

}  // namespace

size_t levelTwoCacheBytes() {
  static const size_t bytes = [] {
    size_t b = 0;
#ifdef _SC_LEVEL2_CACHE_SIZE
    const long s = sysconf(_SC_LEVEL2_CACHE_SIZE);
    if (s > 0) b = static_cast<size_t>(s);
#endif
    if (!b) b = sysfsCacheBytes();
    return b ? b : size_t{256} * 1024;  // the smallest of the phones' cores
  }();
  return bytes;
}

}  // namespace nnrt
