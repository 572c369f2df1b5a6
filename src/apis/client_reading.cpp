/*
 * Gives a call's course its answer, whether the transfer brought it, it was made up after one
 * ended without an answer, or the call was refused before sending. The body is parsed once on the
 * reading thread, and the course reads it before `done` gets it.
 */
#include "apis/client_reading.h"

#include <memory>

#include "apis/models/json_reader.h"

namespace ClientReading {

using ApiNetwork::End;
using ApiNetwork::Outcome;

std::function<Reading(Outcome&)> readingOf(AnswerCourse course, MadeUp madeUp, bool envelope, bool logBody) {
  return [course = std::move(course), madeUp, envelope, logBody](Outcome& outcome) {
    Reading reading;
    if (outcome.end != End::Answer) {
      std::optional<HttpAnswer> made = madeUp ? madeUp(outcome.end) : std::nullopt;
      if (made) {
        outcome.answer = std::move(*made);
        course.read(outcome.answer, decodeJsonObject(outcome.answer.body));
      }
      // With no made-up answer the course reads nothing, and the outcome stays a failure.
      return reading;
    }
    HttpAnswer& answer = outcome.answer;
    Result<Json> parsed = decodeJsonObject(answer.body);
    if (envelope) reading.envelope = decodeModel<BaseResponseModel>(answer.body, parsed);
    course.read(answer, parsed);
    // Has to come last: it moves `parsed` away, which the envelope and the course still read
    // above.
    if (logBody) answer.logBody = logBodyOf(answer.body, std::move(parsed));
    return reading;
  };
}

void giveMadeUp(const AnswerCourse& course, HttpAnswer answer) {
  auto made = std::make_shared<HttpAnswer>(std::move(answer));
  ApiNetwork::awayFromUi([course, made] { course.read(*made, decodeJsonObject(made->body)); },
                         [course, made] { course.done(std::move(*made)); });
}

void fail(const AnswerCourse& course, const QString& error) {
  ApiNetwork::later([course, error] { course.done(Result<HttpAnswer>::failure(error)); });
}

}  // namespace ClientReading
