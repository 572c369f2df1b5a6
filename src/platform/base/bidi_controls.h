#pragma once

#include <QChar>
#include <QString>
#include <algorithm>

// The bidi embeddings, overrides and isolates (U+202A to U+202E, U+2066 to U+2069). In a shown
// text they reorder what follows them, so that a reversed number reads as another one; in the
// values this module receives they mean nothing, so they are dropped where a value arrives.
namespace BidiControls {

inline bool isControl(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// `text` without its bidi controls (the same text, not copied, when it holds none).
inline QString removed(const QString& text) {
  const auto first = std::find_if(text.cbegin(), text.cend(), isControl);
  if (first == text.cend()) return text;
  QString kept;
  kept.reserve(text.size());
  for (QChar c : text)
    if (!isControl(c)) kept.append(c);
  return kept;
}

}  // namespace BidiControls
