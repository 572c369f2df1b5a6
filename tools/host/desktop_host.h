#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "platform/method_channel.h"

class Navigator;

// Plays the embedding app: answers the module's calls, sends it configuration messages
// and reports both directions on stdout.
class DesktopHost : public QObject, public HostApp {
  Q_OBJECT
 public:
  // The host's reply to a call: "true"/"false"/any text, "error" (an error answer)
  // or "none" (an answer without a value).
  struct Reply {
    enum class Kind { Text, Error, None };
    Kind kind = Kind::None;
    QString text;
    static Reply fromName(const QString& name);
    ChannelReply toChannelReply() const;
  };

  DesktopHost();
  ~DesktopHost() override;

  // A reply for `channel`, or for one method of it when `method` is given (it wins).
  void setReply(const QString& channel, const QString& method, const Reply& reply);
  // Replaces "dravik_url" in every configuration message that comes from a file.
  void setDravikUrlOverride(const QString& url) { dravikUrlOverride_ = url; }
  const QString& dravikUrlOverride() const { return dravikUrlOverride_; }

  // The host's own Dravik settings, the answer to the module's settings request (unset
  // members go out as null). A reply set for channel "init_channel" is sent instead.
  struct DravikSettings {
    std::optional<QString> dravikUrl;
    std::optional<QString> dravikTokenKey = QStringLiteral("sim-token-key");
    std::optional<QString> dravikXCsrfToken = QStringLiteral("sim-csrf-token");
  };
  void setDravikSettings(const DravikSettings& settings) { dravikSettings_ = settings; }
  const DravikSettings& dravikSettings() const { return dravikSettings_; }

  // The text of a configuration file as the host sends it (with the Dravik address override).
  QString configFromFileText(const QString& fileText) const;

  // Sends one configuration message and prints its answer; `done` gets whether it was accepted.
  // Until the splash has registered its handler, the message is offered again for a while.
  void sendConfig(const QString& jsonText, std::function<void(bool ok)> done = {});

  void watchRoutes(Navigator* navigator);

  void onModuleCall(const QString& channel, const QString& method, const QVariant& argument,
                    std::function<void(const ChannelReply&)> reply) override;

  // The text the host answers the Dravik settings request with.
  QString dravikSettingsText() const;

 private:
  void offerConfig(const QString& jsonText, int attemptsLeft, std::function<void(bool ok)> done);
  std::optional<Reply> replyFor(const QString& channel, const QString& method) const;
  static void printCaptureResult(const QVariant& argument, const ChannelReply& reply);

  QHash<QString, Reply> replies_;  // "channel" or "channel/method"
  QString dravikUrlOverride_;
  DravikSettings dravikSettings_;
};
