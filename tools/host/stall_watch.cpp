#include "stall_watch.h"

#include <time.h>

namespace {

// CPU time the calling thread has used, in microseconds.
qint64 threadCpuUs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return qint64(t.tv_sec) * 1'000'000 + t.tv_nsec / 1000;
}

}  // namespace

StallWatch::StallWatch(int reportAboveMs, std::function<JsonLines::Json()> where, QObject* parent)
    : QObject(parent), reportAboveMs_(reportAboveMs), where_(std::move(where)) {
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(kTickMs);
  connect(&timer_, &QTimer::timeout, this, &StallWatch::onTick);
  clock_.start();
  lastCpuUs_ = threadCpuUs();
  timer_.start();
}

void StallWatch::onTick() {
  const qint64 now = clock_.elapsed();
  const qint64 cpu = threadCpuUs();
  Stall stall;
  stall.ms = int(now - lastMs_) - kTickMs;
  stall.cpuMs = int((cpu - lastCpuUs_) / 1000);
  lastMs_ = now;
  lastCpuUs_ = cpu;
  const bool longest = stall.ms > longest_.ms;
  const bool busiest = stall.cpuMs > busiest_.cpuMs;
  const bool reported = stall.ms > reportAboveMs_;
  if (!longest && !busiest && !reported) return;
  stall.where = where_ ? where_() : JsonLines::Json::object();
  if (longest) longest_ = stall;
  if (busiest) busiest_ = stall;
  if (reported) JsonLines::print(line("stall", stall));
}

JsonLines::Json StallWatch::line(const char* type, const Stall& stall) {
  JsonLines::Json out;
  out["type"] = type;
  out["ms"] = stall.ms;
  out["cpu_ms"] = stall.cpuMs;
  for (const auto& [key, value] : stall.where.items()) out[key] = value;
  return out;
}

JsonLines::Json StallWatch::longestLine() const { return line("longest_stall", longest_); }
JsonLines::Json StallWatch::busiestLine() const { return line("busiest_stall", busiest_); }
