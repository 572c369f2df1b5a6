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

// Opens the modal alert dialog as a route over the page of `context`; `onClosed` runs once
// when it leaves the stack however it closed. nullptr without a navigator, or when the person
// has left the page of `context` (see ModalOverlay::open).
ModalOverlay* showAlertDialog(QWidget* context, const AlertDialogSpec& spec, std::function<void()> onClosed = {});

// One paragraph of plain text.
QList<AlertSpan> alertText(const QString& text);
