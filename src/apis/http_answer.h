#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <any>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/base/result.h"

// Ordered header list: raw headers go out in this order.
using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// What every request and upload of the back-end clients delivers.
struct HttpAnswer {
  HttpAnswer() = default;
  HttpAnswer(int status, HeaderList headerList, QByteArray bytes)
      : statusCode(status), headers(std::move(headerList)), body(std::move(bytes)) {}

  int statusCode = 0;
  HeaderList headers;
  QByteArray body;
  // Made from the body away from the UI thread as the answer arrived: the body as the log shows
  // it (masked, its head only), and what the caller's reader made of it (nothing for an answer
  // the client made up itself, a time-out say).
  QString logBody;
  std::any read;
};

// What a caller makes of an answer's body away from the UI thread (its model, say); `parsed` is
// the body read as one JSON object, or why it is none.
using AnswerRead = std::function<std::any(const QByteArray& body, const Result<nlohmann::ordered_json>& parsed)>;

// A call's continuation: `read` on the reading thread, then `done` on the UI thread with the
// answer, whose `read` member holds what `read` gave.
struct AnswerCourse {
  using Done = std::function<void(Result<HttpAnswer>)>;

  AnswerRead read;
  Done done;

  AnswerCourse() = default;
  AnswerCourse(AnswerRead r, Done d) : read(std::move(r)), done(std::move(d)) {}
  template <class F, class = std::enable_if_t<std::is_invocable_v<F&, Result<HttpAnswer>> &&
                                              !std::is_same_v<std::decay_t<F>, AnswerCourse>>>
  AnswerCourse(F f) : done(std::move(f)) {}
};

// What `read` gave, taken out of the answer; nothing when the answer holds none of that type.
template <class T>
std::optional<T> takeRead(HttpAnswer& answer) {
  if (T* value = std::any_cast<T>(&answer.read)) return std::move(*value);
  return std::nullopt;
}
