#pragma once

#include <QString>
#include <Qt>
#include <optional>

class QWidget;

// Finds and drives the widgets of the host window and of any other visible window,
// as a person at the screen would.
namespace UiDriver {

// The visible widget with this object name; when several are visible, the one on top at
// its own centre. nullptr when there is none.
QWidget* findVisible(QWidget* window, const QString& objectName);

// Whether a visible label, button or line edit shows a text containing `text`.
bool showsText(QWidget* window, const QString& text);

// A tap where a person's finger on the widget's centre would land, once the page is scrolled so
// that the centre is in view: the press and release go to the window at that point, so whatever
// lies on top there takes them (a dialog, a sheet, a toast or the loading veil over the page; the
// widget itself only when nothing covers it).
void tap(QWidget* widget);

// Scrolls as a person would before a tap: each scroll area around the widget, innermost first,
// brings the widget's centre into its viewport.
void scrollIntoView(QWidget* widget);

// The widget that a tap on `widget` reaches: `widget` or a child of it when nothing covers its
// centre, else what covers it.
QWidget* tapTarget(QWidget* widget);

// Whether a tap on `widget` reaches it (or a child of it).
bool isReachable(QWidget* widget);

// Focuses the widget (or the editor inside it) and types the text character by character;
// characters outside ASCII arrive as input-method commits, as from a phone keyboard.
void type(QWidget* widget, const QString& text);

// The keys a script may press, by name: "Backspace", "Enter", "Escape".
std::optional<Qt::Key> keyNamed(const QString& name);

// Presses and releases `key` in `widget` (or the editor inside it) after focusing it; without a
// widget, in the widget that has the keyboard focus (else the window).
void pressKey(QWidget* widget, QWidget* window, Qt::Key key);

// Puts `text` on the clipboard and pastes it into the widget (or the editor inside it) with the
// paste shortcut, as a person pasting a copied code would.
void paste(QWidget* widget, const QString& text);

// The visible widget of this name under `root` that comes last in its children, the one on top
// where pages stack; nullptr when none is visible. Unlike findVisible, it does not ask what a
// tap would reach.
QWidget* lastVisibleNamed(QWidget* root, const QString& objectName);

// A press and release at the widget's centre, sent to the widget itself whatever lies on top
// of it (a test that is about the widget, not about what covers it).
void click(QWidget* widget);

// Key events one character at a time, each carrying its character and no key code, into
// `editor` as it is (no focus change); safe for Vietnamese, as a hardware keyboard's text.
void typeKeys(QWidget* editor, const QString& text);

// An input method's commit of `text` at the caret of `editor`, as a phone keyboard gives a
// whole word or an emoji.
void commitText(QWidget* editor, const QString& text);

}  // namespace UiDriver
