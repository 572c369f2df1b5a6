#pragma once

#include <QLabel>
#include <QStringList>
#include <QWidget>
#include <string>

// The wrapping labels inside `area` that a person sees cut: shown lower than their text needs at
// the width they were given, so that their last lines are missing. One entry per such label
// (object name, start of its text, height shown and needed), one a line; empty when every label
// is whole.
inline std::string cutWrappingLabels(const QWidget* area) {
  QStringList cut;
  for (const QLabel* label : area->findChildren<QLabel*>()) {
    if (!label->isVisible() || !label->wordWrap() || label->text().isEmpty()) continue;
    const int needed = label->heightForWidth(label->width());
    if (label->height() < needed)
      cut << QStringLiteral("%1 \"%2\": %3 < %4")
                 .arg(label->objectName(), label->text().left(40))
                 .arg(label->height())
                 .arg(needed);
  }
  return cut.join(QLatin1Char('\n')).toStdString();
}

// Whether a label shows its text on one line at the width it was given.
inline bool isOneLine(const QLabel* label) {
  return label->heightForWidth(label->width()) <= label->heightForWidth(QWIDGETSIZE_MAX / 2);
}
