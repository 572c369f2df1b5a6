#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <ostream>
#include <utility>
#include <vector>

#include "platform/method_channel.h"

// One usage event as the host received it: the name and its key/value pairs in order.
struct SeenEvent {
  QString name;
  std::vector<std::pair<QString, QString>> pairs;
  bool operator==(const SeenEvent&) const = default;
};
inline void PrintTo(const SeenEvent& e, std::ostream* os) {
  *os << e.name.toStdString() << '{';
  for (const auto& [k, v] : e.pairs) *os << k.toStdString() << '=' << v.toStdString() << ';';
  *os << '}';
}

// The embedding app: records the usage events and answers every call at once.
class EventRecordingHost : public HostApp {
 public:
  std::vector<SeenEvent> events;

  void onModuleCall(const QString& channel, const QString& method, const QVariant& argument,
                    std::function<void(const ChannelReply&)> reply) override {
    if (channel == QLatin1String("event")) {
      SeenEvent e{method, {}};
      const QJsonArray data =
          QJsonDocument::fromJson(argument.toString().toUtf8()).object().value(QStringLiteral("dataArray")).toArray();
      for (const QJsonValue& v : data) {
        const QJsonObject pair = v.toObject();
        for (auto it = pair.begin(); it != pair.end(); ++it) e.pairs.emplace_back(it.key(), it.value().toString());
      }
      events.push_back(e);
    }
    onOtherCall(channel, method, argument);
    if (reply) reply(ChannelReply::success());
  }
  QStringList eventNames() const {
    QStringList names;
    for (const SeenEvent& e : events) names << e.name;
    return names;
  }

 protected:
  virtual void onOtherCall(const QString&, const QString&, const QVariant&) {}
};
