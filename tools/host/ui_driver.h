#pragma once

#include <QString>

class QWidget;

// Finds and drives the widgets of the host window and of any other visible window,
// as a person at the screen would.
namespace UiDriver {

// The visible widget with this object name; when several are visible, the one on top at
// its own centre. nullptr when there is none.
QWidget* findVisible(QWidget* window, const QString& objectName);

// Whether a visible label, button or line edit shows a text containing `text`.
bool showsText(QWidget* window, const QString& text);

// A left click at the widget's centre.
void click(QWidget* widget);

// Focuses the widget (or the editor inside it) and types the text character by character;
// characters outside ASCII arrive as input-method commits, as from a phone keyboard.
void type(QWidget* widget, const QString& text);

}  // namespace UiDriver
