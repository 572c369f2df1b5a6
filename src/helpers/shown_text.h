#pragma once

#include <QLabel>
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

// Puts a text that may come from a server or from the host's configuration on `label`: cut,
// and read as plain text, so that "<b>" or "<img src=...>" in it is shown, never rendered.
inline void setPlain(QLabel* label, const QString& text) {
  label->setTextFormat(Qt::PlainText);
  label->setText(cut(text));
}

}  // namespace ShownText
