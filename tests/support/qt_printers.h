#pragma once

#include <QString>
#include <QStringList>
#include <ostream>

#include "platform/base/target_platform.h"

// Readable gtest failure messages for Qt texts (the default byte dump can crash on QString).
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '{';
  for (qsizetype i = 0; i < l.size(); ++i) *os << (i ? ", " : "") << '"' << l.at(i).toStdString() << '"';
  *os << '}';
}
inline void PrintTo(TargetPlatform p, std::ostream* os) {
  *os << (p == TargetPlatform::iOS ? "iOS" : p == TargetPlatform::Android ? "Android" : "other");
}
