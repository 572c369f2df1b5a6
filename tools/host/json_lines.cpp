#include "json_lines.h"

#include <cstdio>
#include <utility>

namespace JsonLines {

namespace {
Sink& sinkSlot() {
  static Sink sink;
  return sink;
}
}  // namespace

Sink setSink(Sink sink) { return std::exchange(sinkSlot(), std::move(sink)); }

void print(const Json& line) {
  // Invalid UTF-8 from a misbehaving sender must not end the host.
  const std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (sinkSlot()) return sinkSlot()(text);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string utf8(const QString& text) { return text.toStdString(); }

Json fromVariant(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return nullptr;
  if (value.typeId() == QMetaType::QVariantMap) {
    Json object = Json::object();
    const QVariantMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) object[utf8(it.key())] = fromVariant(it.value());
    return object;
  }
  if (value.typeId() == QMetaType::QVariantList) {
    Json array = Json::array();
    for (const QVariant& item : value.toList()) array.push_back(fromVariant(item));
    return array;
  }
  if (value.typeId() == QMetaType::Bool) return value.toBool();
  return utf8(value.toString());
}

}  // namespace JsonLines
