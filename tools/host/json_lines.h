#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <nlohmann/json.hpp>

// The host's report on stdout: one JSON object a line, members in the order written. Lines are
// made and written on a thread of their own, in the order asked for, so that a large message of
// the module never holds up the host's UI thread.
namespace JsonLines {

using Json = nlohmann::ordered_json;

void print(const Json& line);
// Runs `write` after every line asked for before it, on the writing thread (at once while a sink
// is set); it makes its lines there, from values it holds by copy, and prints them.
void post(std::function<void()> write);
// Returns once every line asked for has been written (at exit).
void flush();
// `line` with the member `name` put in as `rawValue`, a JSON text taken as it is, after the
// members of `line` (numbers keep digits a parsed copy would round).
void printWithRaw(const Json& line, const std::string& name, const std::string& rawValue, const Json& after);
// Lines go to `sink` instead of stdout while one is set (tests); returns the previous sink.
using Sink = std::function<void(const std::string& line)>;
Sink setSink(Sink sink);

std::string utf8(const QString& text);
// A channel argument: none as null, a text as a text, a text map as an object.
Json fromVariant(const QVariant& value);

}  // namespace JsonLines
