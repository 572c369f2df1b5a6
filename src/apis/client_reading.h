#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "apis/api_network.h"
#include "apis/http_answer.h"
#include "apis/models/response/base_response_model.h"

// The reading thread's part of the back-end clients' calls: every answer a call delivers is read
// there by the caller's course, the answers the client makes up itself included.
namespace ClientReading {

// The answer a call gives for a transfer that ended without one; nothing where it passes the
// failure on as such.
using MadeUp = std::optional<HttpAnswer> (*)(ApiNetwork::End end);

// What the reading thread makes of an outcome besides the caller's reading: the envelope the
// toasts of the JSON calls go by.
struct Reading {
  std::optional<Result<BaseResponseModel>> envelope;
};

// The answer the call delivers (the transfer's own, or the one `madeUp` gives), read by `course`,
// with its log line (`logBody`) and, when asked, its envelope.
std::function<Reading(ApiNetwork::Outcome&)> readingOf(AnswerCourse course, MadeUp madeUp, bool envelope, bool logBody);

// A call refused before sending that still gives `answer`: read where every answer is.
void giveMadeUp(const AnswerCourse& course, HttpAnswer answer);

// A call that fails before sending; `course` hears of it after the current call has returned.
void fail(const AnswerCourse& course, const QString& error);

}  // namespace ClientReading
