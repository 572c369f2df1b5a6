#include "screen_audit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTextDocumentFragment>
#include <algorithm>
#include <optional>

#include "platform/base/bidi_controls.h"

namespace {

QString nameOf(const QWidget* w) {
  return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

bool isRich(const QLabel* label) {
  return label->textFormat() == Qt::RichText ||
         (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// The text as a person reads it, and whether it is worth looking at.
std::optional<QString> shownText(const QWidget* w) {
  if (auto* label = qobject_cast<const QLabel*>(w))
    return isRich(label) ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
  if (auto* edit = qobject_cast<const QLineEdit*>(w)) return edit->text();
  return std::nullopt;
}

bool insideScrollArea(const QWidget* w, const QWidget* window) {
  for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
    if (qobject_cast<const QScrollArea*>(p)) return true;
  return false;
}

void audit(QWidget* window, QStringList& out) {
  QList<QWidget*> widgets = window->findChildren<QWidget*>();
  for (QWidget* w : widgets) {
    if (!w->isVisible() || w->width() <= 0 || w->height() <= 0) continue;
    const std::optional<QString> text = shownText(w);
    if (!text) continue;
    const QString name = nameOf(w);
    if (std::any_of(text->cbegin(), text->cend(), BidiControls::isControl))
      out << name + QStringLiteral(": shows a bidi control");
    if (auto* label = qobject_cast<QLabel*>(w); label && isRich(label) && label->text().contains(QLatin1String("<img")))
      out << name + QStringLiteral(": renders markup with a picture");
    const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    if (r.left() < 0 || r.right() >= window->width())
      out << name + QStringLiteral(": leaves the window at the side (%1 to %2)").arg(r.left()).arg(r.right());
    else if (!insideScrollArea(w, window) && (r.top() < 0 || r.bottom() >= window->height()))
      out << name + QStringLiteral(": leaves the window at the bottom (%1 to %2)").arg(r.top()).arg(r.bottom());
  }
}

}  // namespace

namespace ScreenAudit {

QStringList findings(QWidget* window) {
  QStringList out;
  if (window && window->isVisible()) audit(window, out);
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top != window && top->isVisible()) audit(top, out);
  out.removeDuplicates();
  return out;
}

}  // namespace ScreenAudit
