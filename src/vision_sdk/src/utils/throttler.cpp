#include "utils/throttler.h"

#include <chrono>

namespace vision {

Throttler::Throttler(int milliseconds)
    : milliseconds_(milliseconds), clock_([] {
        using namespace std::chrono;
        return static_cast<qint64>(duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch()).count());
      }) {}

void Throttler::run(const std::function<void()>& action) {
  const qint64 now = clock_();
  if (lastRun_ && now - *lastRun_ < milliseconds_) return;  // interval still open
  lastRun_ = now;
  action();
}

}  // namespace vision
