#include "helpers/event_helper.h"

#include "platform/base/log.h"
#include "platform/method_channel.h"

namespace {
void send(const QString& eventName, const QString& payload) {
  MethodChannel(QStringLiteral("event")).invokeMethod(eventName, payload);
}
void logEvent(const QString& payload) {
  Log::write(QStringLiteral("LOG_EVENT"));
  Log::write(payload);
}
}  // namespace

QString EventHelper::jsonString(const QString& text) {
  QString out;
  out.reserve(text.size() + 2);
  out.append(QLatin1Char('"'));
  for (const QChar c : text) {
    switch (c.unicode()) {
      case '"': out.append(QLatin1String("\\\"")); break;
      case '\\': out.append(QLatin1String("\\\\")); break;
      case '\b': out.append(QLatin1String("\\b")); break;
      case '\f': out.append(QLatin1String("\\f")); break;
      case '\n': out.append(QLatin1String("\\n")); break;
      case '\r': out.append(QLatin1String("\\r")); break;
      case '\t': out.append(QLatin1String("\\t")); break;
      default:
        if (c.unicode() < 0x20)
          out.append(QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')));
        else
          out.append(c);
    }
  }
  out.append(QLatin1Char('"'));
  return out;
}

QString EventHelper::payload(const QList<EventKeyValue>& pairs) {
  QStringList objects;
  for (const EventKeyValue& p : pairs)
    objects.append(QLatin1Char('{') + jsonString(p.key) + QStringLiteral(": ") + jsonString(p.value) + QLatin1Char('}'));
  return QStringLiteral("{\"dataArray\": [") + objects.join(QLatin1Char(',')) + QStringLiteral("]}");
}

void EventHelper::registerEventOnly(const QString& eventName) {
  const QString text = payload({});
  send(eventName, text);
  logEvent(text);
}

void EventHelper::registerEvent(const QString& eventName, const QString& key, const QString& value) {
  QList<EventKeyValue> pairs;
  if (!key.isEmpty() && !value.isEmpty()) pairs.append(EventKeyValue(key, value));
  const QString text = payload(pairs);
  send(eventName, text);
  logEvent(text);
}

void EventHelper::registerEvents(const QString& eventName, const QList<EventKeyValue>& pairs) {
  const QString text = payload(pairs);
  logEvent(text);
  send(eventName, text);
}
