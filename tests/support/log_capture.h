#pragma once

#include <QString>
#include <QStringList>

#include "platform/base/log.h"

// Collects the console log while it lives.
class LogCapture {
 public:
  LogCapture() {
    previous_ = Log::setSink([this](const QString& entry) { entries_.append(entry); });
  }
  ~LogCapture() { Log::setSink(previous_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const QStringList& entries() const { return entries_; }
  bool contains(const QString& entry) const { return entries_.contains(entry); }
  bool anyStartsWith(const QString& prefix) const {
    for (const QString& e : entries_)
      if (e.startsWith(prefix)) return true;
    return false;
  }
  // Every entry joined; to search for text inside multi-line entries.
  QString all() const { return entries_.join(QLatin1Char('\n')); }
  void clear() { entries_.clear(); }

 private:
  QStringList entries_;
  Log::Sink previous_;
};
