/*
 * Turns log text into whole entries and hands each to the installed sink, or to stderr when there
 * is none. Both ways in escape their text first and then meet in writeEntry. That function guards
 * the sink with one mutex and the writing to stderr with another.
 */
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

bool isControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

void writeEntry(const QString& entry) {
  Log::Sink sink;
  {
    // The sink is copied out and called with the mutex released, so a sink that calls setSink does
    // not deadlock.
    std::lock_guard lock(sinkMutex());
    sink = currentSink();
  }
  if (sink) {
    sink(entry);
    return;
  }
  // One write per entry, so that entries from several threads never interleave.
  const QByteArray bytes = entry.toUtf8() + '\n';
  static std::mutex writeMutex;
  std::lock_guard lock(writeMutex);
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
  std::fflush(stderr);
}

}  // namespace

namespace Log {

QString escaped(const QString& text) {
  bool plain = true;
  for (const QChar c : text)
    if (isControl(c.unicode())) plain = false;
  if (plain) return text;
  QString out;
  out.reserve(text.size() + 16);
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (!isControl(u)) {
      out += c;
    } else if (u == '\n') {
      out += QLatin1String("\\n");
    } else if (u == '\r') {
      out += QLatin1String("\\r");
    } else if (u == '\t') {
      out += QLatin1String("\\t");
    } else {
      out += QStringLiteral("\\u%1").arg(static_cast<int>(u), 4, 16, QLatin1Char('0'));
    }
  }
  return out;
}

void write(const QString& entry) { writeEntry(escaped(entry)); }

void writeLines(const QStringList& lines) {
  QStringList written;
  written.reserve(lines.size());
  for (const QString& line : lines) written.append(escaped(line));
  writeEntry(written.join(QLatin1Char('\n')));
}

Sink setSink(Sink sink) {
  std::lock_guard lock(sinkMutex());
  Sink previous = std::move(currentSink());
  currentSink() = std::move(sink);
  // Handed back so that the caller can install it again later.
  return previous;
}

}  // namespace Log
