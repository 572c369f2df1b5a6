#pragma once

// What the log carries of a body: the members that `LogMask` names masked, and no more than a
// bounded head of it.

#include <QByteArray>
#include <QString>

#include "apis/models/json_decoding.h"
#include "platform/base/result.h"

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
