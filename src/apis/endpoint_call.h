#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "apis/api_helper.h"
#include "apis/models/json_reader.h"
#include "helpers/toast_helper.h"

// The course shared by the endpoint groups: an HTTP status other than 200 is a plain toast
// and a failure that says it has been shown; a 200 answer is read into the operation's model.
namespace EndpointCall {

inline QString failureText() { return QStringLiteral("Đã có lỗi xảy ra vui lòng thử lại sau"); }

// The plain failure toast on the page that asked, through the answer guard.
inline void showFailure(const QPointer<QWidget>& context) { ToastHelper::show(context.data(), failureText()); }

// The model is read on the reading thread; the UI thread only takes it.
template <class Model>
Course<Result<Model>> readModel(QPointer<QWidget> context, std::function<void(Result<Model>)> done) {
  return {&readModelOf<Model>, [context, done = std::move(done)](Result<Answered<Result<Model>>> answer) {
            if (!answer.ok()) return done(answer.template failureAs<Model>());
            if (answer->http.statusCode != 200) {
              showFailure(context);
              return done(Result<Model>::shownFailure(failureText()));
            }
            done(std::move(answer).value().read);
          }};
}

// An answer without a status says neither yes nor no: it fails as one that cannot be read.
template <class Model>
Result<Model> withStatus(Result<Model> result) {
  if (result.ok() && result->status.isEmpty()) return Result<Model>::failure(QStringLiteral("Answer without a status"));
  return result;
}

// A failure that the person has not been told of (no connection, an answer that cannot be
// read) would pass unseen: the same plain toast.
template <class Model>
void showUnshownFailure(QPointer<QWidget> context, const Result<Model>& result) {
  if (!result.ok() && !result.errorShown()) showFailure(context);
}

}  // namespace EndpointCall
