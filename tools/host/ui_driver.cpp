#include "ui_driver.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QWindow>

namespace {

QList<QWidget*> visibleWindows(QWidget* window) {
  QList<QWidget*> windows;
  if (window && window->isVisible()) windows.append(window);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != window && w->isVisible()) windows.append(w);
  return windows;
}

QPoint centreInWindow(QWidget* widget) { return widget->mapTo(widget->window(), widget->rect().center()); }

bool isEditor(QWidget* w) {
  return qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
         qobject_cast<QAbstractSpinBox*>(w);
}

QWidget* editorIn(QWidget* widget) {
  if (isEditor(widget)) return widget;
  if (QWidget* proxy = widget->focusProxy()) return proxy;
  for (QWidget* child : widget->findChildren<QWidget*>())
    if (isEditor(child) && child->isVisible()) return child;
  return widget;
}

// The editor in `widget`, focused as by a tap, in an active window.
QWidget* focusEditor(QWidget* widget) {
  QWidget* editor = editorIn(widget);
  if (QWidget* top = editor->window()) {
    top->activateWindow();
    QApplication::setActiveWindow(top);
  }
  editor->setFocus(Qt::MouseFocusReason);
  QCoreApplication::processEvents();
  return editor;
}

QString plain(const QString& text) {
  return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

QString shownText(QWidget* w) {
  if (auto* label = qobject_cast<QLabel*>(w)) return plain(label->text());
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
  return {};
}

Qt::Key keyOf(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<Qt::Key>(Qt::Key_0 + (c - '0'));
  if (c >= 'a' && c <= 'z') return static_cast<Qt::Key>(Qt::Key_A + (c - 'a'));
  if (c >= 'A' && c <= 'Z') return static_cast<Qt::Key>(Qt::Key_A + (c - 'A'));
  if (c == ' ') return Qt::Key_Space;
  return Qt::Key_unknown;
}

}  // namespace

namespace UiDriver {

QWidget* findVisible(QWidget* window, const QString& objectName) {
  QWidget* fallback = nullptr;
  for (QWidget* top : visibleWindows(window)) {
    QList<QWidget*> candidates = top->findChildren<QWidget*>(objectName);
    if (top->objectName() == objectName) candidates.prepend(top);
    // Later children lie above earlier ones, so the last visible candidate is the best guess.
    for (auto it = candidates.crbegin(); it != candidates.crend(); ++it) {
      QWidget* w = *it;
      if (!w->isVisible()) continue;
      if (isReachable(w)) return w;
      if (!fallback) fallback = w;
    }
  }
  return fallback;
}

bool showsText(QWidget* window, const QString& text) {
  for (QWidget* top : visibleWindows(window)) {
    QList<QWidget*> widgets = top->findChildren<QWidget*>();
    widgets.prepend(top);
    for (QWidget* w : widgets)
      if (w->isVisible() && shownText(w).contains(text)) return true;
  }
  return false;
}

void scrollIntoView(QWidget* widget) {
  for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
    auto* area = qobject_cast<QScrollArea*>(w);
    if (!area || !area->widget() || !area->widget()->isAncestorOf(widget)) continue;
    const QPoint centre = widget->mapTo(area->viewport(), widget->rect().center());
    if (area->viewport()->rect().contains(centre)) continue;
    const QPoint inContent = widget->mapTo(area->widget(), widget->rect().center());
    area->ensureVisible(inContent.x(), inContent.y(), widget->width() / 2, widget->height() / 2);
  }
  QCoreApplication::processEvents();
}

QWidget* tapTarget(QWidget* widget) {
  QWidget* top = widget->window();
  QWidget* hit = top->childAt(centreInWindow(widget));
  return hit ? hit : top;
}

bool isReachable(QWidget* widget) {
  QWidget* hit = tapTarget(widget);
  return hit == widget || widget->isAncestorOf(hit);
}

void tap(QWidget* widget) {
  scrollIntoView(widget);
  QWidget* top = widget->window();
  const QPoint at = centreInWindow(widget);
  if (QWindow* screen = top->windowHandle()) {
    // Through the window, as the platform delivers a touch: Qt picks the receiver at the point.
    QTest::mouseClick(screen, Qt::LeftButton, Qt::NoModifier, at);
    return;
  }
  QWidget* hit = tapTarget(widget);
  QTest::mouseClick(hit, Qt::LeftButton, Qt::NoModifier, hit->mapFrom(top, at));
}

void type(QWidget* widget, const QString& text) {
  QWidget* editor = focusEditor(widget);
  for (char32_t c : text.toUcs4()) {
    // The focus may move on by itself (code boxes that pass it to the next box).
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : editor;
    const QString ch = QString::fromUcs4(&c, 1);
    if (c < 0x80) {
      QTest::sendKeyEvent(QTest::Click, target, keyOf(c), ch, Qt::NoModifier);
    } else {
      QInputMethodEvent commit;
      commit.setCommitString(ch);
      QCoreApplication::sendEvent(target, &commit);
    }
    QCoreApplication::processEvents();
  }
}

std::optional<Qt::Key> keyNamed(const QString& name) {
  if (name == QLatin1String("Backspace")) return Qt::Key_Backspace;
  if (name == QLatin1String("Enter")) return Qt::Key_Return;
  if (name == QLatin1String("Escape")) return Qt::Key_Escape;
  return std::nullopt;
}

void pressKey(QWidget* widget, QWidget* window, Qt::Key key) {
  QWidget* target = widget ? focusEditor(widget) : QApplication::focusWidget();
  if (!target) target = window;
  if (!target) return;
  QTest::keyClick(target, key);
  QCoreApplication::processEvents();
}

void paste(QWidget* widget, const QString& text) {
  QWidget* editor = focusEditor(widget);
  QApplication::clipboard()->setText(text);
  const QKeyCombination shortcut = QKeySequence(QKeySequence::Paste)[0];
  QTest::keyClick(editor, shortcut.key(), shortcut.keyboardModifiers());
  QCoreApplication::processEvents();
}

QWidget* lastVisibleNamed(QWidget* root, const QString& objectName) {
  QWidget* found = nullptr;
  for (QWidget* w : root->findChildren<QWidget*>(objectName))
    if (w->isVisible()) found = w;
  return found;
}

void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center()); }

void typeKeys(QWidget* editor, const QString& text) {
  for (const QChar ch : text) QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

void commitText(QWidget* editor, const QString& text) {
  QInputMethodEvent commit;
  commit.setCommitString(text);
  QCoreApplication::sendEvent(editor, &commit);
}

}  // namespace UiDriver
