#pragma once

#include <QList>
#include <QString>
#include <functional>

class ModalOverlay;
class QWidget;

// A piece of body text; bold pieces stand out inside their paragraph.
struct AlertSpan {
  QString text;
  bool bold = false;
};

struct AlertButton {
  QString text;
  std::function<void()> onPressed;
  // The dialog closes first, then onPressed runs.
  bool closesDialog = true;
};

struct AlertDialogSpec {
  QString objectName = QStringLiteral("alert_dialog");  // buttons: "<objectName>_button_<index>"
  QString title = QStringLiteral("Thông báo");
  QList<QList<AlertSpan>> paragraphs;  // the scrollable body, one entry a paragraph
  QList<AlertButton> buttons;          // in order, at the end of the dialog
  bool barrierDismissible = true;      // a press outside closes it and runs nothing
};

// The modal alert dialog as a layer not opened yet (ModalOverlay::open; DialogHelper opens it
// for a page).
ModalOverlay* makeAlertDialog(const AlertDialogSpec& spec);

// One paragraph of plain text.
QList<AlertSpan> alertText(const QString& text);
