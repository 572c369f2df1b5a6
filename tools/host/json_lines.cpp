#include "json_lines.h"

#include <cstdio>
#include <utility>

namespace JsonLines {

namespace {

Sink& sinkSlot() {
  static Sink sink;
  return sink;
}

// Invalid UTF-8 from a misbehaving sender must not end the host.
std::string dumped(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

void printText(const std::string& text) {
  if (sinkSlot()) return sinkSlot()(text);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

Sink setSink(Sink sink) { return std::exchange(sinkSlot(), std::move(sink)); }

void print(const Json& line) { printText(dumped(line)); }

void printWithRaw(const Json& line, const std::string& name, const std::string& rawValue, const Json& after) {
  std::string text = dumped(line);
  text.pop_back();  // the closing brace
  if (text.size() > 1) text += ',';
  text += dumped(Json(name)) + ':' + rawValue;
  const std::string rest = dumped(after);
  text += rest.size() > 2 ? ',' + rest.substr(1) : std::string("}");
  printText(text);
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
