#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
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
  // The body as the log shows it (masked, its head only), made away from the UI thread as the
  // answer arrived; empty for an answer the client made up itself.
  QString logBody;
};

// An answer with what its caller's reader made of it.
template <class T>
struct Answered {
  HttpAnswer http;
  T read;
};

// A call's course, typed by what its caller makes of the answer (its model, say): `read` runs on
// the reading thread for every answer the call delivers, also one the client makes up itself (a
// time-out); `done` then runs once on the UI thread with the answer and what `read` made of it,
// or with why there is none. `parsed` is the body read as one JSON object, or why it is none.
template <class T>
struct Course {
  std::function<T(const HttpAnswer& answer, const Result<nlohmann::ordered_json>& parsed)> read;
  std::function<void(Result<Answered<T>>)> done;
};

// A course as the clients carry it, its type erased. The clients call `read` on the reading
// thread for every answer they deliver, and then `done` on the UI thread; a failure is given to
// `done` alone. A plain `done` without a reading is a course too.
class AnswerCourse {
 public:
  using Done = std::function<void(Result<HttpAnswer>)>;

  AnswerCourse() = default;

  template <class T>
  AnswerCourse(Course<T> course) {
    // Written on the reading thread, taken on the UI thread after it: the client hands an answer
    // to `done` only once `read` has seen it.
    auto made = std::make_shared<std::optional<T>>();
    read_ = [read = std::move(course.read), made](const HttpAnswer& answer, const Result<nlohmann::ordered_json>& parsed) {
      if (read) made->emplace(read(answer, parsed));
    };
    done_ = [done = std::move(course.done), made](Result<HttpAnswer> answer) {
      if (!done) return;
      if (!answer.ok()) return done(answer.template failureAs<Answered<T>>());
      if (!made->has_value()) return done(Result<Answered<T>>::failure(QStringLiteral("The answer was not read")));
      done(Answered<T>{std::move(answer).value(), std::move(**made)});
    };
  }

  template <class F, class = std::enable_if_t<std::is_invocable_v<F&, Result<HttpAnswer>> &&
                                              !std::is_same_v<std::decay_t<F>, AnswerCourse>>>
  AnswerCourse(F f) : done_(std::move(f)) {}

  // Reading thread.
  void read(const HttpAnswer& answer, const Result<nlohmann::ordered_json>& parsed) const {
    if (read_) read_(answer, parsed);
  }
  // UI thread, once.
  void done(Result<HttpAnswer> answer) const {
    if (done_) done_(std::move(answer));
  }

 private:
  std::function<void(const HttpAnswer&, const Result<nlohmann::ordered_json>&)> read_;
  Done done_;
};
