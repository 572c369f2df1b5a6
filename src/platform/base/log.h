#pragma once

#include <QString>
#include <functional>

// The module's console log: one entry per call, plain text with the fixed prefixes
// of the callers. Entries go to stderr unless a sink is installed (tests capture them).
namespace Log {

using Sink = std::function<void(const QString& entry)>;

void write(const QString& entry);

// Installs a sink and returns the previous one; an empty sink restores stderr.
Sink setSink(Sink sink);

}  // namespace Log
