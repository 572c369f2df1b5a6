#include "platform/base/log.h"

#include <QByteArray>
#include <cstdio>
#include <mutex>

namespace {
std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}
Log::Sink& currentSink() {
  static Log::Sink sink;
  return sink;
}
}  // namespace

namespace Log {

void write(const QString& entry) {
  Sink sink;
  {
    std::lock_guard lock(sinkMutex());
    sink = currentSink();
  }
  if (sink) {
    sink(entry);
    return;
  }
  const QByteArray bytes = entry.toUtf8();
  std::fprintf(stderr, "%s\n", bytes.constData());
  std::fflush(stderr);
}

Sink setSink(Sink sink) {
  std::lock_guard lock(sinkMutex());
  Sink previous = std::move(currentSink());
  currentSink() = std::move(sink);
  return previous;
}

}  // namespace Log
