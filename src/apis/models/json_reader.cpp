/*
 * Reads typed members out of parsed JSON objects for the models' fromJson functions. The readers
 * look their key up through find, then check the kind of what they got and either convert it or
 * throw JsonReadError. The error starts with the innermost key and gains its outer path through
 * within as it leaves readList and readRecord, until decodeModel turns it into a failed Result.
 */
#include "apis/models/json_reader.h"

#include "platform/base/bidi_controls.h"

#include <limits>

JsonReadError::JsonReadError(const std::string& path, const std::string& reason)
    : std::runtime_error(path.empty() ? reason : path + ": " + reason), path_(path), reason_(reason) {}

// Builds the path from the inside out: "account" within "vip5[1]" gives "vip5[1].account", and
// that within "data" gives "data.vip5[1].account". A path starting with "[" is joined without a
// dot. An empty path, as requireObject throws it, becomes the outer key alone.
JsonReadError JsonReadError::within(const std::string& outerKey) const {
  if (path_.empty()) return JsonReadError(outerKey, reason_);
  return JsonReadError(path_.front() == '[' ? outerKey + path_ : outerKey + "." + path_, reason_);
}

namespace json_reader {

namespace {

// A text as the models keep it: whatever is shown, checked or sent again starts from here, so a
// bidi control never reorders what a person reads nor travels on unseen.
QString receivedText(const Json& text) {
  return BidiControls::removed(QString::fromStdString(text.get_ref<const std::string&>()));
}

// What stands where a text is expected: a text, or a number or true/false as its JSON text.
QString readAsText(const Json& value, const std::string& where) {
  if (value.is_string()) return receivedText(value);
  if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  // NumberSource keys its texts by the address of the value, so this has to be the element inside
  // the parsed root. A copy would not be found there, and 1.50 would read as 1.5.
  if (value.is_number()) return QString::fromStdString(numberText(value));
  throw JsonReadError(where, std::string("expected a text, found ") + kindName(value));
}

}  // namespace

void requireObject(const Json& value) {
  if (!value.is_object()) throw JsonReadError("", std::string("expected an object, found ") + kindName(value));
}

const Json* find(const Json& object, const char* key) {
  requireObject(object);
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  // Points into `object`, so it is good only while that object lives and gains or loses no
  // members.
  return &*it;
}

void failKind(const char* key, const char* expected, const Json& found) {
  throw JsonReadError(key, std::string("expected ") + expected + ", found " + kindName(found));
}

QString readText(const Json& object, const char* key, Need need) {
  const Json* value = find(object, key);
  if (!value) {
    if (need == Need::Required) throw JsonReadError(key, "required member is missing or null");
    return QString();
  }
  return readAsText(*value, key);
}

QString readText(const Json& object, const char* key, const QString& fallback) {
  const Json* value = find(object, key);
  if (!value) return fallback;
  return readAsText(*value, key);
}

bool readBool(const Json& object, const char* key, bool fallback) {
  return readOptionalBool(object, key).value_or(fallback);
}

std::optional<bool> readOptionalBool(const Json& object, const char* key) {
  const Json* value = find(object, key);
  if (!value) return std::nullopt;
  if (!value->is_boolean()) failKind(key, "true/false", *value);
  return value->get<bool>();
}

qint64 readInt(const Json& object, const char* key) {
  const Json* value = find(object, key);
  if (!value) return 0;
  // is_number_integer also holds for unsigned values, so this test comes first. Otherwise
  // 9223372036854775808, one above the largest qint64, would turn negative instead of failing.
  if (value->is_number_unsigned()) {
    const auto number = value->get<std::uint64_t>();
    if (number > std::uint64_t(std::numeric_limits<qint64>::max()))
      throw JsonReadError(key, "whole number out of range");
    return qint64(number);
  }
  if (!value->is_number_integer()) failKind(key, "a whole number", *value);
  return value->get<std::int64_t>();
}

double readReal(const Json& object, const char* key) {
  const Json* value = find(object, key);
  if (!value) return 0.0;
  if (!value->is_number()) failKind(key, "a number", *value);
  // Whole numbers convert too, but beyond 2^53 a double may round them: 9007199254740993 reads as
  // 9007199254740992.
  return value->get<double>();
}

QStringList readTextList(const Json& object, const char* key) {
  QStringList list;
  const Json* value = find(object, key);
  if (!value) return list;
  if (!value->is_array()) failKind(key, "a list", *value);
  // A null element is not skipped as a null member is: it fails the reading, with its position in
  // the path, such as "key[2]".
  for (std::size_t i = 0; i < value->size(); ++i)
    list.append(readAsText((*value)[i], std::string(key) + "[" + std::to_string(i) + "]"));
  return list;
}

QList<Json> readValueList(const Json& object, const char* key) {
  QList<Json> list;
  const Json* value = find(object, key);
  if (!value) return list;
  if (!value->is_array()) failKind(key, "a list", *value);
  for (const Json& element : *value) list.append(element);
  return list;
}

}  // namespace json_reader
