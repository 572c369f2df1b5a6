#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The module's console log: one entry per call, plain text with the fixed prefixes of the
// callers. Every entry is written whole, in one place: control characters inside it (NUL,
// line breaks, escape sequences) are written escaped, so outside text can neither cut an
// entry short nor forge further lines. Entries go to stderr unless a sink is installed (tests
// capture them); the sink receives the entry as it would be written.
namespace Log {

using Sink = std::function<void(const QString& entry)>;

// An entry of one line.
void write(const QString& entry);
// An entry of several lines (a block such as "SET-CONFIG"): only the breaks between the
// given lines stay line breaks.
void writeLines(const QStringList& lines);

// The text as the log writes it: control characters as \n, \r, \t or \u00XX; the rest unchanged.
QString escaped(const QString& text);

// Installs a sink and returns the previous one; an empty sink restores stderr.
Sink setSink(Sink sink);

}  // namespace Log
