#pragma once

#include <QString>

// What each text field of screens 4.1 and 4.2 accepts. A value the lead data prefills is cut to
// its field's length where it is stored, so that what the field shows is what is checked and
// sent (a field would show only the first characters of a longer value and refuse typing).
namespace StepFourFieldLimits {

inline constexpr int kDetailAddress = 70;
inline constexpr int kUserName = 50;
inline constexpr int kEmail = 35;
inline constexpr int kReferrer = 10;
inline constexpr int kSecurityAnswer = 35;

// The first `max` characters of `text`, never ending inside a character written as two UTF-16
// units.
inline QString cut(const QString& text, int max) {
  if (text.size() <= max) return text;
  qsizetype keep = max;
  if (keep > 0 && text.at(keep - 1).isHighSurrogate()) --keep;
  return text.left(keep);
}

}  // namespace StepFourFieldLimits
