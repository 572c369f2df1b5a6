#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace vision {

// Receive side on the UI thread: any thread may send; the handler runs later on the UI
// thread's event loop, and only while the owner (a QObject of the UI thread) still exists.
template <typename T>
class UiPort : public std::enable_shared_from_this<UiPort<T>> {
 public:
  static std::shared_ptr<UiPort> create(QObject* owner, std::function<void(T)> handler) {
    return std::shared_ptr<UiPort>(new UiPort(owner, std::move(handler)));
  }

  void send(T message) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;  // nothing left to deliver to
    QMetaObject::invokeMethod(
        app, [self = this->shared_from_this(), message = std::move(message)]() mutable {
          if (self->owner_ && self->handler_) self->handler_(std::move(message));
        },
        Qt::QueuedConnection);
  }

 private:
  UiPort(QObject* owner, std::function<void(T)> handler) : owner_(owner), handler_(std::move(handler)) {}

  // Read and written on the UI thread only.
  QPointer<QObject> owner_;
  std::function<void(T)> handler_;
};

template <typename T>
using UiSendPort = std::shared_ptr<UiPort<T>>;

}  // namespace vision
