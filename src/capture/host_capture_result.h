#pragma once

#include <QString>
#include <functional>
#include <string>

#include "platform/method_channel.h"

// The capture result every host capture step hands to the host: one JSON text sent with
// "close_capture" on channel "close". Both texts of "capture" and of "liveness" and all three
// members of "data" are always present; answers are embedded as JSON values, null where the
// step has none. The card results order their members "capture", "liveness", "screen_id",
// "data"; the face result "capture", "screen_id", "liveness", "data".
namespace HostCaptureResult {

inline const QString kFrontScreenId = QStringLiteral("/capture_front_id");
inline const QString kBackScreenId = QStringLiteral("/capture_back_id");
inline const QString kLivenessScreenId = QStringLiteral("/capture_liveness");

// An answer as it is embedded: the compact text of a JSON value as received (compactJsonText),
// so that every member reaches the host unchanged; "null" for none.
using Answer = std::string;
inline const Answer kNoAnswer = "null";

// The documents, compact, members in their order, non-ASCII text as it is.
QString front(const QString& frontPath, const Answer& frontAnswer);
// The back result repeats the path and the answer of the last front result.
QString back(const QString& frontPath, const Answer& frontAnswer, const QString& backPath, const Answer& backAnswer);
QString liveness(const QString& videoPath, const QString& imagePath, const Answer& livenessAnswer);

// Takes the input focus from any field and sends the document without waiting; `onReply` runs
// whenever the host answers (an error or a missing handler included).
void send(const QString& document, std::function<void(const ChannelReply&)> onReply);

}  // namespace HostCaptureResult
