#pragma once

#include <QString>
#include <algorithm>

#include "platform/base/bidi_controls.h"

// Texts that come from a server, cut before they reach any layout: laying out a text of
// megabytes blocks the UI thread for seconds (minutes at 50 MB). No text the module shows
// on purpose comes near the limit.
namespace ShownText {

inline constexpr qsizetype kMaxLength = 500;

// Values from the back end arrive without them (the models drop them); texts from the host's
// configuration and the like still may hold them.
inline bool isBidiControl(QChar c) { return BidiControls::isControl(c); }

// `text` without its bidi controls; when that is longer than `max` characters, its beginning
// and "…", `max` in all, never ending inside a character written as two UTF-16 units.
inline QString cut(const QString& text, qsizetype max = kMaxLength) {
  QString kept;
  const QString* source = &text;
  // Past the first `max` + 1 characters nothing is shown: a text of megabytes is neither
  // searched nor copied further.
  const auto end = text.cbegin() + qMin(text.size(), max + 1);
  const auto first = std::find_if(text.cbegin(), end, isBidiControl);
  if (first != end) {
    const qsizetype at = first - text.cbegin();
    kept = text.left(at);
    for (qsizetype i = at + 1; i < text.size() && kept.size() <= max; ++i)
      if (!isBidiControl(text.at(i))) kept.append(text.at(i));
    source = &kept;
  }
  if (source->size() <= max) return *source;
  qsizetype keep = max - 1;
  if (keep > 0 && source->at(keep - 1).isHighSurrogate()) --keep;
  return source->left(keep) + QChar(0x2026);
}

// Puts a text that may come from a server or from the host's configuration on `label` (a
// QLabel): cut, and read as plain text, so that "<b>" or "<img src=...>" in it is shown, never
// rendered. A template so that this header stays free of the UI toolkit.
template <typename Label>
void setPlain(Label* label, const QString& text) {
  label->setTextFormat(Qt::PlainText);
  label->setText(cut(text));
}

}  // namespace ShownText
