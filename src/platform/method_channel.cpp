#include "platform/method_channel.h"

#include <QHash>
#include <QMetaObject>
#include <QCoreApplication>
#include <QTimer>
#include <exception>

namespace {
HostApp*& hostSlot() {
  static HostApp* host = nullptr;
  return host;
}
QHash<QString, MethodCallHandler>& handlers() {
  static QHash<QString, MethodCallHandler> map;
  return map;
}
void deliverLater(std::function<void(const ChannelReply&)> onReply, ChannelReply reply) {
  if (!onReply) return;
  QTimer::singleShot(0, QCoreApplication::instance(),
                     [onReply = std::move(onReply), reply = std::move(reply)] { onReply(reply); });
}
}  // namespace

ChannelReply ChannelReply::success(const QVariant& value) {
  ChannelReply r;
  r.kind = Kind::Value;
  r.value = value;
  return r;
}

ChannelReply ChannelReply::error(const QString& code, const QString& message) {
  ChannelReply r;
  r.kind = Kind::Error;
  r.errorCode = code;
  r.errorMessage = message;
  return r;
}

ChannelReply ChannelReply::notImplemented() {
  ChannelReply r;
  r.kind = Kind::NotImplemented;
  return r;
}

bool ChannelReply::isTextTrue() const {
  return kind == Kind::Value && value.typeId() == QMetaType::QString && value.toString() == QLatin1String("true");
}

bool ChannelReply::isTextFalse() const {
  return kind == Kind::Value && value.typeId() == QMetaType::QString && value.toString() == QLatin1String("false");
}

namespace HostChannels {

void setHost(HostApp* host) { hostSlot() = host; }
HostApp* host() { return hostSlot(); }

ChannelReply callFromHost(const QString& channel, const QString& method, const QVariant& argument) {
  const auto it = handlers().constFind(channel);
  if (it == handlers().constEnd() || !*it) return ChannelReply::notImplemented();
  const MethodCallHandler handler = *it;  // a handler may replace itself while running
  try {
    return handler(method, argument);
  } catch (const std::exception& e) {
    return ChannelReply::error(QStringLiteral("error"), QString::fromUtf8(e.what()));
  }
}

}  // namespace HostChannels

void MethodChannel::invokeMethod(const QString& method, const QVariant& argument,
                                 std::function<void(const ChannelReply&)> onReply) const {
  HostApp* host = hostSlot();
  if (!host) {
    deliverLater(std::move(onReply), ChannelReply::notImplemented());
    return;
  }
  host->onModuleCall(name_, method, argument, [onReply = std::move(onReply)](const ChannelReply& reply) {
    deliverLater(onReply, reply);
  });
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const {
  if (handler)
    handlers().insert(name_, std::move(handler));
  else
    handlers().remove(name_);
}
