#include "shell/close_request.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>

#include "helpers/answer_guard.h"
#include "helpers/navigator_helper.h"
#include "platform/base/log.h"
#include "platform/base/target_platform.h"
#include "platform/method_channel.h"
#include "platform/navigator.h"
#include "platform/window_closer.h"

namespace CloseRequest {

namespace {

void leave(const QPointer<QWidget>& page, const std::function<void(bool)>& done) {
  // A page that is gone is not replaced: the person is elsewhere by now.
  AnswerGuard::run(
      page,
      [page, done] {
        NavigatorHelper::pushReplacementNamed(page, QStringLiteral("/"));
        if (done) done(true);
      },
      [done] {
        if (done) done(false);
      });
}

}  // namespace

void takeFocusFromFields() {
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
}

void run(QWidget* page, std::function<void()> afterUnfocus, std::function<void(bool)> done) {
  takeFocusFromFields();
  if (afterUnfocus) afterUnfocus();
  QPointer<QWidget> guard(page);
  if (!PlatformQuery::isIOS()) {
    WindowCloser::requestClose();
    leave(guard, done);
    return;
  }
  MethodChannel(QStringLiteral("close"))
      .invokeMethod(QStringLiteral("close"), QVariantMap{{QStringLiteral("data"), QStringLiteral("EKyc Closing")}},
                    [guard, done = std::move(done)](const ChannelReply& reply) {
                      if (!reply.isValue()) {
                        if (done) done(false);
                        return;
                      }
                      if (reply.isTextTrue()) WindowCloser::requestClose();
                      leave(guard, done);
                    });
}

bool handleSystemBack(QWidget* page, std::function<void()> onBackPressed) {
  Navigator* navigator = Navigator::of(page);
  const Navigator::RouteId route = navigator ? navigator->routeIdOf(page) : 0;
  if (!route) return false;
  QPointer<QWidget> guard(page);
  navigator->setBackHandler(route, [guard, onBackPressed = std::move(onBackPressed)] {
    if (!guard) return false;
    Log::write(QStringLiteral("ON WILL POP"));
    QTimer::singleShot(0, guard, onBackPressed);
    return true;
  });
  return true;
}

bool leaveOnSystemBackWhenAlone(QWidget* page, std::function<void()> leave) {
  Navigator* navigator = Navigator::of(page);
  const Navigator::RouteId route = navigator ? navigator->routeIdOf(page) : 0;
  if (!route) return false;
  QPointer<QWidget> guard(page);
  navigator->setBackHandler(route, [guard, navigator = QPointer<Navigator>(navigator), leave = std::move(leave)] {
    if (!guard || !navigator || !navigator->isFirstPage(guard)) return false;
    // Not inside the page stack's own back action: the way out replaces this page. Only if the
    // page is still the one shown then: a back icon pressed in the same turn may have replaced it.
    QTimer::singleShot(0, guard, [guard, leave] {
      if (Navigator::isCurrent(guard)) leave();
    });
    return true;
  });
  return true;
}

}  // namespace CloseRequest
