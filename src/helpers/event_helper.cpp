/*
 * Turns usage events into JSON text, sends them to the host by method channel and writes a masked
 * copy to the log. The three register methods share the same payload builder, which the log also
 * uses, so both texts have the same shape. Masking works on a copy of the pairs, so it does not
 * alter what the host receives.
 */
#include "helpers/event_helper.h"

#include "platform/base/log.h"
#include "platform/base/log_mask.h"
#include "platform/method_channel.h"

namespace {
void send(const QString& eventName, const QString& payload) {
  MethodChannel(QStringLiteral("event")).invokeMethod(eventName, payload);
}
// The host gets the values as they are; the log masks the customer's data among them.
void logEvent(const QList<EventKeyValue>& pairs) {
  QList<EventKeyValue> shown;
  for (const EventKeyValue& p : pairs) shown.append({p.key, LogMask::forLog(p.key.toStdString(), p.value)});
  Log::write(QStringLiteral("LOG_EVENT"));
  Log::write(EventHelper::payload(shown));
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

// Each pair becomes an object of its own inside the array, so order and repeated keys survive. An
// empty list gives {"dataArray": []}.
QString EventHelper::payload(const QList<EventKeyValue>& pairs) {
  QStringList objects;
  for (const EventKeyValue& p : pairs)
    objects.append(QLatin1Char('{') + jsonString(p.key) + QStringLiteral(": ") + jsonString(p.value) + QLatin1Char('}'));
  return QStringLiteral("{\"dataArray\": [") + objects.join(QLatin1Char(',')) + QStringLiteral("]}");
}

void EventHelper::registerEventOnly(const QString& eventName) {
  send(eventName, payload({}));
  logEvent({});
}

void EventHelper::registerEvent(const QString& eventName, const QString& key, const QString& value) {
  QList<EventKeyValue> pairs;
  // An empty key or value drops the pair, not the event: the host still gets the event name with
  // an empty array.
  if (!key.isEmpty() && !value.isEmpty()) pairs.append(EventKeyValue(key, value));
  send(eventName, payload(pairs));
  logEvent(pairs);
}

void EventHelper::registerEvents(const QString& eventName, const QList<EventKeyValue>& pairs) {
  logEvent(pairs);
  send(eventName, payload(pairs));
}
