#include "apis/models/json_reader.h"

#include "platform/base/bidi_controls.h"
#include "platform/base/log_mask.h"

#include <limits>
#include <vector>

JsonReadError::JsonReadError(const std::string& path, const std::string& reason)
    : std::runtime_error(path.empty() ? reason : path + ": " + reason), path_(path), reason_(reason) {}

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
  if (value.is_number()) return QString::fromStdString(numberText(value));
  throw JsonReadError(where, std::string("expected a text, found ") + kindName(value));
}

thread_local const NumberSource* currentNumberSource = nullptr;

// Where each number of a JSON text stands, in the order of the text: for each, the keys and
// list positions that lead to it from the top.
class NumberPlaces final : public nlohmann::json_sax<Json> {
 public:
  struct Step {
    bool inObject;
    std::string key;
    std::size_t index = 0;
  };
  using Place = std::vector<Step>;

  std::vector<Place> places;

  bool null() override { return next(); }
  bool boolean(bool) override { return next(); }
  bool number_integer(number_integer_t) override { return number(); }
  bool number_unsigned(number_unsigned_t) override { return number(); }
  bool number_float(number_float_t, const string_t&) override { return number(); }
  bool string(string_t&) override { return next(); }
  bool binary(binary_t&) override { return next(); }
  bool start_object(std::size_t) override {
    steps_.push_back({true, {}, 0});
    return true;
  }
  bool key(string_t& key) override {
    steps_.back().key = key;
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override {
    steps_.push_back({false, {}, 0});
    return true;
  }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool number() {
    places.push_back(steps_);
    return next();
  }
  bool close() {
    steps_.pop_back();
    return next();
  }
  // A value has ended: a list moves on to its next position.
  bool next() {
    if (!steps_.empty() && !steps_.back().inObject) ++steps_.back().index;
    return true;
  }

  Place steps_;
};

// The number tokens of a JSON text, in order. The text is valid JSON: outside its texts a
// number is the only token that starts with "-" or a digit.
std::vector<std::string> numberTokens(const QByteArray& text) {
  std::vector<std::string> tokens;
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  auto inNumber = [&](char c) { return isDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; };
  bool inString = false;
  bool escaped = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char c = text.at(i);
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '-' || isDigit(c)) {
      const qsizetype start = i;
      while (i + 1 < text.size() && inNumber(text.at(i + 1))) ++i;
      tokens.emplace_back(text.constData() + start, std::size_t(i - start + 1));
    }
  }
  return tokens;
}

const Json* nodeAt(const Json& root, const NumberPlaces::Place& place) {
  const Json* node = &root;
  for (const NumberPlaces::Step& step : place) {
    if (step.inObject) {
      if (!node->is_object()) return nullptr;
      const auto it = node->find(step.key);
      if (it == node->end()) return nullptr;
      node = &*it;
    } else {
      if (!node->is_array() || step.index >= node->size()) return nullptr;
      node = &(*node)[step.index];
    }
  }
  return node;
}

}  // namespace

std::string numberText(const Json& number) {
  const std::string written = number.dump();
  // A whole number is written with the digits it came with; only zero may have come as -0.
  if ((number.is_number_integer() || number.is_number_unsigned()) && written != "0") return written;
  if (const NumberSource* source = NumberSource::current())
    if (const std::string* text = source->textOf(number)) return *text;
  return written;
}

NumberSource::NumberSource(const QByteArray& body, const Json& root)
    : body_(body), root_(root), outer_(currentNumberSource) {
  currentNumberSource = this;
}

NumberSource::~NumberSource() { currentNumberSource = outer_; }

const NumberSource* NumberSource::current() { return currentNumberSource; }

const std::string* NumberSource::textOf(const Json& number) const {
  if (!texts_) {
    texts_.emplace();
    NumberPlaces places;
    const bool parsed = Json::sax_parse(body_.constData(), body_.constData() + body_.size(), &places);
    const std::vector<std::string> tokens = numberTokens(body_);
    if (parsed && places.places.size() == tokens.size()) {
      // A key given twice keeps its last value, as in the parsed value.
      for (std::size_t i = 0; i < tokens.size(); ++i)
        if (const Json* node = nodeAt(root_, places.places[i]); node && node->is_number()) (*texts_)[node] = tokens[i];
    }
  }
  const auto it = texts_->find(&number);
  return it == texts_->end() ? nullptr : &it->second;
}

void requireObject(const Json& value) {
  if (!value.is_object()) throw JsonReadError("", std::string("expected an object, found ") + kindName(value));
}

const Json* find(const Json& object, const char* key) {
  requireObject(object);
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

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
  return value->get<double>();
}

QStringList readTextList(const Json& object, const char* key) {
  QStringList list;
  const Json* value = find(object, key);
  if (!value) return list;
  if (!value->is_array()) failKind(key, "a list", *value);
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

Result<Json> parseJsonValue(const QByteArray& body, const QString& subject = QStringLiteral("Answer body")) {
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

Json maskedButLastThree(const Json& value) {
  if (!value.is_string() && !value.is_number()) return kLogMask;
  return LogMask::keepLastThree(value.is_string() ? value.get<std::string>() : value.dump());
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

namespace {

QString maskedText(const QByteArray& jsonText, Result<Json> parsed) {
  if (jsonText.isEmpty()) return QString();
  if (!parsed.ok()) return QStringLiteral("<non-JSON body, %1 bytes>").arg(jsonText.size());
  Json& root = parsed.value();
  std::vector<Json*> pending{&root};
  while (!pending.empty()) {
    Json* node = pending.back();
    pending.pop_back();
    if (node->is_object()) {
      for (auto it = node->begin(); it != node->end(); ++it) {
        const LogMask::Kind kind = LogMask::forKey(it.key());
        if (kind == LogMask::Kind::Hidden) *it = kLogMask;
        else if (kind == LogMask::Kind::LastThree) *it = maskedButLastThree(*it);
        else if (it->is_structured()) pending.push_back(&*it);
      }
    } else if (node->is_array()) {
      for (Json& element : *node)
        if (element.is_structured()) pending.push_back(&element);
    }
  }
  return QString::fromStdString(json_reader::dumpCompact(root));
}

}  // namespace

QString maskSecretsForLog(const QByteArray& jsonText) {
  if (jsonText.isEmpty()) return QString();
  return maskedText(jsonText, parseJsonValue(jsonText));
}

QString logBodyOf(const QByteArray& body) {
  if (body.isEmpty()) return QString();
  return logBodyOf(body, parseJsonValue(body));
}

QString logBodyOf(const QByteArray& body, Result<Json> parsed) {
  // Not one object: perhaps JSON of another kind, which the log shows too.
  if (!parsed.ok() && !body.isEmpty()) parsed = parseJsonValue(body);
  const QString text = maskedText(body, std::move(parsed));
  if (text.size() <= kLogBodyChars) return text;
  return logHead(text) + QStringLiteral(" (%1 bytes in all)").arg(body.size());
}

QString logHead(const QString& text) {
  if (text.size() <= kLogBodyChars) return text;
  qsizetype cut = kLogBodyChars;
  if (text.at(cut - 1).isHighSurrogate()) --cut;
  return text.left(cut) + QStringLiteral("…");
}
