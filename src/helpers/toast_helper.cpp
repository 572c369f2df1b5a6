#include "helpers/toast_helper.h"

#include <QColor>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include "helpers/answer_guard.h"
#include "helpers/app_func.h"
#include "helpers/dialog_helper.h"
#include "platform/base/shown_text.h"
#include "platform/fonts.h"
#include "platform/modal_overlay.h"
#include "platform/navigator.h"

namespace {

ToastHelper::Observer& observerSlot() {
  static ToastHelper::Observer observer;
  return observer;
}

QString rgba(unsigned argb) {
  const QColor c = QColor::fromRgba(argb);
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// The area, 100 px high unless the message needs more, inset 30 left and right and 50 from the
// bottom, with the box centred in it.
QWidget* buildToastContent(const QString& message, bool error, int areaWidth) {
  auto* area = new QWidget;
  area->setObjectName(QStringLiteral("toast_area"));
  auto* layout = new QVBoxLayout(area);
  layout->setContentsMargins(30, 0, 30, 50);
  layout->setSpacing(0);
  layout->addStretch(1);
  auto* box = new QLabel;
  ShownText::setPlain(box, message);
  box->setObjectName(QStringLiteral("toast_message"));
  box->setWordWrap(true);
  box->setAlignment(Qt::AlignCenter);
  const QFont font = Fonts::font(QStringLiteral("svn_gilroy"), 15);
  box->setFont(font);
  box->setStyleSheet(QStringLiteral("QLabel { background-color: %1; border-radius: 10px; padding: 14px 16px;"
                                    " color: white; }")
                         .arg(rgba(error ? ToastHelper::kErrorColour : ToastHelper::kPlainColour)));
  // A wrapped label would take its narrowest width; the box takes the text's width up to the area's.
  const int natural = QFontMetrics(font).horizontalAdvance(message) + 2 * 16 + 2;
  box->setFixedWidth(std::min(natural, areaWidth - 2 * 30));
  // The whole message shows: a box taller than the 100 px makes the area taller.
  box->ensurePolished();  // its padding counts
  area->setFixedHeight(50 + std::max(100, box->heightForWidth(box->width())));
  layout->addWidget(box, 0, Qt::AlignHCenter);
  layout->addStretch(1);
  return area;
}

int toastWidth(QWidget* context) {
  Navigator* nav = Navigator::of(context);
  return nav && nav->width() > 0 ? nav->width() : 390;
}

void showToastNow(QPointer<QWidget> context, const QString& message, bool error, int timeoutMs,
                  std::function<void()> callback) {
  if (observerSlot()) observerSlot()(message, error, timeoutMs);
  auto onClosed = [context, callback = std::move(callback)] {
    if (Navigator::isLive(context) && callback) callback();
  };
  QPointer<ModalOverlay> sheet =
      DialogHelper::showBottomSheet(context, buildToastContent(message, error, toastWidth(context)), onClosed);
  if (!sheet) {
    // No page stack to show it on: the callback still follows the display time.
    AppFunc::setTimeout(context.data(), onClosed, timeoutMs);
    return;
  }
  sheet->setObjectName(QStringLiteral("toast"));
  // Closes only this toast's own sheet, and only while it is open.
  AppFunc::setTimeout(sheet.data(), [sheet] {
    if (sheet) sheet->close();
  }, timeoutMs);
}

void showToast(QWidget* context, const QString& text, bool error, int timeoutMs, std::function<void()> callback) {
  // Toasts show server messages; the strip holds a few lines at most.
  const QString message = ShownText::cut(text);
  // On the page the person is on, as any answer's effect (AnswerGuard): a toast for a covered
  // page waits for their return and never stands over the page that covers it; for a page
  // that has gone it shows nowhere.
  QPointer<QWidget> guard(context);
  AnswerGuard::run(context, [guard, message, error, timeoutMs, callback = std::move(callback)] {
    if (guard) showToastNow(guard, message, error, timeoutMs, callback);
  });
}

}  // namespace

void ToastHelper::show(QWidget* context, const QString& message, bool error, int timeoutMs) {
  showToast(context, message, error, timeoutMs, {});
}

void ToastHelper::showError(QWidget* context, const QString& message) { showToast(context, message, true, 2500, {}); }

void ToastHelper::showErrorWithCallback(QWidget* context, const QString& message, std::function<void()> callback,
                                        int timeoutMs) {
  showToast(context, message, true, timeoutMs, std::move(callback));
}

void ToastHelper::setObserver(Observer observer) { observerSlot() = std::move(observer); }
