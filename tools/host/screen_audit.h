#pragma once

#include <QStringList>

class QWidget;

// What a person must never see on a screen of the module, checked over every visible widget of
// the visible windows: a text holding a bidi control (it reads reversed), a label rendering
// markup with a picture in it (server markup, never the module's own), and a label, button or
// field that leaves its window (past a side, or past the bottom outside a scrolling page).
namespace ScreenAudit {

// One line per finding: the widget's object name (its class when unnamed) and what is wrong.
QStringList findings(QWidget* window);

}  // namespace ScreenAudit
