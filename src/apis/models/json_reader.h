#pragma once

// Shared reading rules of the back-end models: a missing key and null are alike, texts
// default to "" and arrive without bidi controls, a number or true/false where a text is
// expected reads as the JSON text it arrived as, no other kind is converted, and any violation
// fails the whole reading.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "apis/http_answer.h"
#include "apis/models/json_decoding.h"
#include "apis/models/number_source.h"
#include "platform/base/result.h"

// Thrown by every fromJson; what() reads "<path>: <reason>", e.g. "data.vip5[1].account: expected a text, found whole number".
class JsonReadError : public std::runtime_error {
 public:
  JsonReadError(const std::string& path, const std::string& reason);

  const std::string& path() const { return path_; }
  const std::string& reason() const { return reason_; }

  // The same failure seen from one level further out.
  JsonReadError within(const std::string& outerKey) const;

 private:
  std::string path_;
  std::string reason_;
};

namespace json_reader {

enum class Need { Optional, Required };

// Throws unless `value` is a JSON object (fromJson called on something else).
void requireObject(const Json& value);

// The value under `key`, or nullptr when the key is missing or holds null.
const Json* find(const Json& object, const char* key);

// A text member as the models keep it. A number or true/false reads as its JSON text (50000 as
// "50000", 1.50 as "1.50", true as "true"): a back end that writes an amount or an identifier
// unquoted still means it as that text. An object or a list fails the reading.
QString readText(const Json& object, const char* key, Need need = Need::Optional);
// Missing or null gives `fallback`; a present "" stays "".
QString readText(const Json& object, const char* key, const QString& fallback);
bool readBool(const Json& object, const char* key, bool fallback);
// Missing or null stays undecided.
std::optional<bool> readOptionalBool(const Json& object, const char* key);
// Whole numbers only: 7 is accepted, 7.0 and "7" are not.
qint64 readInt(const Json& object, const char* key);
// Any JSON number.
double readReal(const Json& object, const char* key);
// Each element a text, read as readText reads a member.
QStringList readTextList(const Json& object, const char* key);
// Any JSON values, kept as they are.
QList<Json> readValueList(const Json& object, const char* key);

[[noreturn]] void failKind(const char* key, const char* expected, const Json& found);

// Missing or null gives an empty list; elements must be objects read by T::fromJson.
template <class T>
QList<T> readList(const Json& object, const char* key) {
  QList<T> list;
  const Json* value = find(object, key);
  if (!value) return list;
  if (!value->is_array()) failKind(key, "a list", *value);
  list.reserve(qsizetype(value->size()));
  for (std::size_t i = 0; i < value->size(); ++i) {
    const Json& element = (*value)[i];
    const std::string where = std::string(key) + "[" + std::to_string(i) + "]";
    if (!element.is_object()) throw JsonReadError(where, std::string("expected an object, found ") + kindName(element));
    try {
      list.append(T::fromJson(element));
    } catch (const JsonReadError& e) {
      throw e.within(where);
    }
  }
  return list;
}

// Missing or null reads as {} (every member takes its default) unless required.
template <class T>
T readRecord(const Json& object, const char* key, Need need = Need::Optional) {
  const Json* value = find(object, key);
  if (!value) {
    if (need == Need::Required) throw JsonReadError(key, "required member is missing or null");
    return T::fromJson(Json::object());
  }
  if (!value->is_object()) failKind(key, "an object", *value);
  try {
    return T::fromJson(*value);
  } catch (const JsonReadError& e) {
    throw e.within(key);
  }
}

// Optional text members given as a table of {key, member}: read each, or write each, in table order.
template <class D, std::size_t N>
void readTexts(const Json& object, D& data, const std::array<std::pair<const char*, QString D::*>, N>& members) {
  for (const auto& [key, member] : members) data.*member = readText(object, key);
}

template <class D, std::size_t N>
void writeTexts(Json& json, const D& data, const std::array<std::pair<const char*, QString D::*>, N>& members) {
  for (const auto& [key, member] : members) json[key] = (data.*member).toStdString();
}

}  // namespace json_reader

// Reads an answer body into T, given the body as decodeJsonObject reads it; never throws.
template <class T>
Result<T> decodeModel(const QByteArray& body, const Result<Json>& object) {
  if (!object.ok()) return Result<T>::failure(object.error());
  try {
    const json_reader::NumberSource source(body, object.value());
    return Result<T>(T::fromJson(object.value()));
  } catch (const std::exception& e) {
    return Result<T>::failure(QStringLiteral("Unreadable answer: ") + QString::fromUtf8(e.what()));
  }
}

// Decodes and reads an answer body into T; never throws.
template <class T>
Result<T> decodeModel(const QByteArray& body) {
  return decodeModel<T>(body, decodeJsonObject(body));
}

// The reading of a model as a call's course takes it (Course::read).
template <class T>
Result<T> readModelOf(const HttpAnswer& answer, const Result<Json>& object) {
  return decodeModel<T>(answer.body, object);
}
