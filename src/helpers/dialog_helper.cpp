/*
 * Opens dialogs and sheets through the answer guard, which decides whether the finished overlay
 * opens now, opens later or is deleted.
 */
#include "helpers/dialog_helper.h"

#include <QPointer>

#include "helpers/answer_guard.h"
#include "platform/bottom_sheet.h"
#include "platform/modal_overlay.h"
#include "platform/navigator.h"

namespace {

ModalOverlay* openFor(QWidget* context, ModalOverlay* overlay, std::function<void()> onClosed) {
  // A held effect can run long after this call, when overlay or page may be destroyed; the weak
  // pointers then read as null.
  QPointer<ModalOverlay> self(overlay);
  QPointer<QWidget> page(context);
  AnswerGuard::run(
      context,
      [self, page, onClosed = std::move(onClosed)] {
        if (self) self->open(page ? Navigator::of(page) : nullptr, onClosed);
      },
      [self] {
        if (self) self->deleteLater();
      });
  // For a shown page the guard has already run the effect, so the open state can be read here.
  return self && self->isOpen() ? overlay : nullptr;
}

}  // namespace

ModalOverlay* DialogHelper::showAlertDialog(QWidget* context, const AlertDialogSpec& spec,
                                            std::function<void()> onClosed) {
  return openFor(context, makeAlertDialog(spec), std::move(onClosed));
}

ModalOverlay* DialogHelper::showBottomSheet(QWidget* context, QWidget* content, std::function<void()> onClosed,
                                            bool enableDrag) {
  return openFor(context, BottomSheet::make(content, enableDrag), std::move(onClosed));
}
