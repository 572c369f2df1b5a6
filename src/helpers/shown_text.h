#pragma once

#include <QString>

// Texts that come from a server, cut before they reach any layout: laying out a text of
// megabytes blocks the UI thread for seconds (minutes at 50 MB). No text the module shows
// on purpose comes near the limit.
namespace ShownText {

inline constexpr qsizetype kMaxLength = 500;

// `text` when it has at most `max` characters; else its beginning and "…", `max` in all,
// never ending inside a character written as two UTF-16 units.
inline QString cut(const QString& text, qsizetype max = kMaxLength) {
  if (text.size() <= max) return text;
  qsizetype keep = max - 1;
  if (keep > 0 && text.at(keep - 1).isHighSurrogate()) --keep;
  return text.left(keep) + QChar(0x2026);
}

}  // namespace ShownText
