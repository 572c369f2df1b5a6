#pragma once

#include <QList>
#include <QString>

// One key/value pair of a usage event.
struct EventKeyValue {
  QString key;
  QString value;
  EventKeyValue(QString k, QString v) : key(std::move(k)), value(std::move(v)) {}
};

// Usage events to the host on channel "event": the event name is the method, the argument
// the text {"dataArray": [{"key": "value"},...]}. Fire and forget; failures are ignored.
class EventHelper {
 public:
  EventHelper() = delete;

  static void registerEventOnly(const QString& eventName);
  // Sends the pair only when key and value are both non-empty.
  static void registerEvent(const QString& eventName, const QString& key, const QString& value);
  static void registerEvents(const QString& eventName, const QList<EventKeyValue>& pairs);

  static QString payload(const QList<EventKeyValue>& pairs);
  // A JSON string literal: quote, reverse solidus and control characters escaped, the rest as is.
  static QString jsonString(const QString& text);
};
