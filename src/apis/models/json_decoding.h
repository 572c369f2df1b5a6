#pragma once

// Strict decoding of JSON texts: valid UTF-8, exactly one value, nesting within a bound, no
// NUL byte; an error never quotes the text it read.

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <string>

#include "platform/base/result.h"

using Json = nlohmann::ordered_json;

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

namespace json_reader {

// "object", "list", "text", "true/false", "whole number", "real number" or "null".
const char* kindName(const Json& value);
// Compact text, non-ASCII written as itself.
std::string dumpCompact(const Json& value);

}  // namespace json_reader
