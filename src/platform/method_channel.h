#pragma once

#include <QString>
#include <QVariant>
#include <functional>

// Named method channels between the module and the app that embeds it.
// A call carries one method name and at most one argument: none (invalid QVariant),
// a text (QString) or a text map (QVariantMap of QString values).

struct ChannelReply {
  enum class Kind { Value, Error, NotImplemented };

  Kind kind = Kind::Value;
  QVariant value;        // Kind::Value; invalid for "no value"
  QString errorCode;     // Kind::Error
  QString errorMessage;  // Kind::Error

  static ChannelReply success(const QVariant& value = {});
  static ChannelReply error(const QString& code, const QString& message);
  static ChannelReply notImplemented();

  bool isValue() const { return kind == Kind::Value; }
  // The reply is exactly the text "true" (a boolean true is not).
  bool isTextTrue() const;
  bool isTextFalse() const;
};

// The embedding app's side: implemented by the host (the desktop host, or a test double).
class HostApp {
 public:
  virtual ~HostApp() = default;
  // A call from the module. The host answers once through `reply`, at once or later, on the UI thread.
  virtual void onModuleCall(const QString& channel, const QString& method, const QVariant& argument,
                            std::function<void(const ChannelReply&)> reply) = 0;
};

// A handler of calls that the host makes into the module.
using MethodCallHandler = std::function<ChannelReply(const QString& method, const QVariant& argument)>;

namespace HostChannels {

void setHost(HostApp* host);  // not owned; nullptr: no host (every call answers "no handler")
HostApp* host();

// The host calls into the module here. Without a registered handler: NotImplemented.
// A handler that throws std::exception answers with an error carrying its text.
ChannelReply callFromHost(const QString& channel, const QString& method, const QVariant& argument);

}  // namespace HostChannels

class MethodChannel {
 public:
  explicit MethodChannel(const QString& name) : name_(name) {}

  const QString& name() const { return name_; }

  // Sends a call to the host. The reply always arrives later on the UI thread event loop,
  // never inside this call. Without a host, the reply is NotImplemented.
  void invokeMethod(const QString& method, const QVariant& argument = {},
                    std::function<void(const ChannelReply&)> onReply = {}) const;

  // Registers (or replaces, or with an empty handler removes) the handler of this channel.
  void setMethodCallHandler(MethodCallHandler handler) const;

 private:
  QString name_;
};
