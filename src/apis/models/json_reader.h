#pragma once

// Shared reading rules of the back-end models: a missing key and null are alike, texts
// default to "" and arrive without bidi controls, a number or true/false where a text is
// expected reads as the JSON text it arrived as, no other kind is converted, and any violation
// fails the whole reading.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <array>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

#include "apis/http_answer.h"
#include "platform/base/result.h"

using Json = nlohmann::ordered_json;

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

const char* kindName(const Json& value);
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

// Compact text, non-ASCII written as itself.
std::string dumpCompact(const Json& value);

// The text of a JSON number as it arrived. A parsed number keeps its value only (1.50 becomes
// 1.5, -0 becomes 0, a number too long for a double loses digits), so while a NumberSource
// lives on this thread the text is taken from its body; elsewhere it is the number written anew.
std::string numberText(const Json& number);

// Lends `body`, whose parsed value is `root`, to the readers on this thread while a model reads
// it (decodeModel), so that numbers read as texts keep their digits. The numbers' places are
// looked up only when a reader asks for one, which is rare.
class NumberSource {
 public:
  NumberSource(const QByteArray& body, const Json& root);
  ~NumberSource();
  NumberSource(const NumberSource&) = delete;
  NumberSource& operator=(const NumberSource&) = delete;

  // The source text of a number inside `root`, or nullptr when it is not one of them.
  const std::string* textOf(const Json& number) const;
  static const NumberSource* current();

 private:
  const QByteArray& body_;
  const Json& root_;
  const NumberSource* outer_;
  mutable std::optional<std::unordered_map<const Json*, std::string>> texts_;
};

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

// True when the bytes as a whole are well-formed UTF-8 (no overlongs, surrogates or code points above U+10FFFF).
bool isValidUtf8(const QByteArray& bytes);

// Body of an answer as one JSON object: valid UTF-8, exactly one JSON value, an object.
Result<Json> decodeJsonObject(const QByteArray& body);
// The same strict reading for another text (the host's configuration); `subject` begins the error.
Result<Json> decodeJsonObject(const QByteArray& text, const QString& subject);
// The same for a value of any kind (an answer handed on as it is).
Result<Json> decodeJsonValue(const QByteArray& body);
// A value of any kind read by the same rules, as the text it came in without the blanks between
// its tokens (and without a leading byte order mark): numbers keep their digits and texts their
// escapes, where a parsed value would turn 123456789012345678901234567890 into 1.2345678901234568e+29.
Result<std::string> compactJsonText(const QByteArray& body);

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

// A body for the log with the members that `LogMask` names masked at any depth: the secrets,
// card read-outs and the customer's personal data as "***", the phone, identity, customer,
// account and card numbers but for their last three characters ("***678"). A body that cannot
// be read as JSON could hold a secret in any form, so it is replaced as a whole by
// "<non-JSON body, N bytes>"; an empty body stays "".
QString maskSecretsForLog(const QByteArray& jsonText);

// How much of a body a log line carries.
inline constexpr qsizetype kLogBodyChars = 2000;
// A body as a log line carries it: masked as above, and no more than its first kLogBodyChars
// characters, followed by the size of the whole. `parsed` is the body already read as JSON (one
// object, say), or why it could not be.
QString logBodyOf(const QByteArray& body);
QString logBodyOf(const QByteArray& body, Result<Json> parsed);
// A server text as a log line carries it: its first kLogBodyChars characters, never half of
// one, and "…" when there was more.
QString logHead(const QString& text);

inline constexpr const char* kLogMask = "***";
