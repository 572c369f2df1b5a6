#include "apis/models/json_decoding.h"

namespace json_reader {

const char* kindName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::object: return "object";
    case Json::value_t::array: return "list";
    case Json::value_t::string: return "text";
    case Json::value_t::boolean: return "true/false";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "whole number";
    case Json::value_t::number_float: return "real number";
    default: return "unknown value";
  }
}

std::string dumpCompact(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace json_reader

bool isValidUtf8(const QByteArray& bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
  const auto* end = p + bytes.size();
  while (p < end) {
    const unsigned char lead = *p;
    if (lead < 0x80) {
      ++p;
      continue;
    }
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;   // overlong
      if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;   // overlong
      if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
      return false;
    }
    if (end - p < length) return false;
    if (p[1] < low || p[1] > high) return false;
    for (int i = 2; i < length; ++i)
      if (p[i] < 0x80 || p[i] > 0xBF) return false;
    p += length;
  }
  return true;
}

namespace {

// Copying and writing a parsed value recurse once per level; a hostile body nested deeper than any
// real answer is refused before parsing so that nothing later can run out of stack.
constexpr int kMaxNesting = 256;

bool nestingWithinLimit(const QByteArray& text) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxNesting) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

Result<Json> parseJsonValue(const QByteArray& body, const QString& subject) {
  if (body.isEmpty()) return Result<Json>::failure(subject + QStringLiteral(" is empty"));
  if (!isValidUtf8(body)) return Result<Json>::failure(subject + QStringLiteral(" is not valid UTF-8"));
  if (!nestingWithinLimit(body)) return Result<Json>::failure(subject + QStringLiteral(" is nested too deeply"));
  // The parser takes a NUL byte for the end of the text and would ignore whatever follows it.
  if (body.contains('\0')) return Result<Json>::failure(subject + QStringLiteral(" is not JSON: NUL byte"));
  try {
    return Result<Json>(Json::parse(body.constData(), body.constData() + body.size()));
  } catch (const std::exception& e) {
    // The parser quotes the text it was reading when it failed ("last read: '...'"): part of
    // the body, a customer's name or a credential perhaps. The error goes to the log without it.
    QString reason = QString::fromUtf8(e.what());
    const qsizetype quote = reason.indexOf(QLatin1String("; last read:"));
    if (quote >= 0) reason.truncate(quote);
    return Result<Json>::failure(subject + QStringLiteral(" is not JSON: ") + reason);
  }
}

}  // namespace

Result<Json> decodeJsonObject(const QByteArray& body) { return decodeJsonObject(body, QStringLiteral("Answer body")); }

Result<Json> decodeJsonValue(const QByteArray& body) { return parseJsonValue(body, QStringLiteral("Answer body")); }

Result<std::string> compactJsonText(const QByteArray& body) {
  const Result<Json> parsed = parseJsonValue(body, QStringLiteral("Answer body"));
  if (!parsed.ok()) return Result<std::string>::failure(parsed.error());
  // The text is valid JSON now: outside its texts, only blanks lie between the tokens.
  std::string text;
  text.reserve(static_cast<size_t>(body.size()));
  bool inString = false;
  bool escaped = false;
  for (qsizetype i = body.startsWith("\xEF\xBB\xBF") ? 3 : 0; i < body.size(); ++i) {
    const char c = body.at(i);
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      continue;
    } else if (c == '"') {
      inString = true;
    }
    text += c;
  }
  return text;
}

Result<Json> decodeJsonObject(const QByteArray& text, const QString& subject) {
  Result<Json> value = parseJsonValue(text, subject);
  if (!value.ok()) return value;
  if (!value.value().is_object())
    return Result<Json>::failure(subject + QStringLiteral(" is not a JSON object but ") +
                                 QString::fromLatin1(json_reader::kindName(value.value())));
  return value;
}
