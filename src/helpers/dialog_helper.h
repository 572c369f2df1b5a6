#pragma once

#include <functional>

#include "platform/alert_dialog.h"

class ModalOverlay;
class QWidget;

// Dialogs and sheets over the page of `context`, as any answer's effect: through the answer
// guard, opened at once while that page is shown, on the person's return while it is covered,
// never once it has gone. Each returns the route, or nullptr when it is not open now: the page
// is covered (it opens once the person is back), or it has gone or there is no page stack (it
// is then deleted, and `onClosed` never runs). `onClosed` runs once when the route leaves the
// stack, however it closed.
class DialogHelper {
 public:
  DialogHelper() = delete;

  static ModalOverlay* showAlertDialog(QWidget* context, const AlertDialogSpec& spec,
                                       std::function<void()> onClosed = {});
  static ModalOverlay* showBottomSheet(QWidget* context, QWidget* content, std::function<void()> onClosed = {},
                                       bool enableDrag = true);
};
