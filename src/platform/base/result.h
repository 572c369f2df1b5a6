#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <variant>

// Outcome of an asynchronous operation: a value or an error text.
struct Error {
  QString message;
  // The person has been told of it already (a toast said so): whoever takes it tells no more.
  bool shown = false;
};

template <typename T>
class Result {
 public:
  Result(T value) : data_(std::move(value)) {}
  Result(Error error) : data_(std::move(error)) {}

  static Result failure(const QString& message) { return Result(Error{message}); }
  static Result shownFailure(const QString& message) { return Result(Error{message, true}); }

  bool ok() const { return std::holds_alternative<T>(data_); }
  explicit operator bool() const { return ok(); }
  const T& value() const& { return std::get<T>(data_); }
  T& value() & { return std::get<T>(data_); }
  T&& value() && { return std::get<T>(std::move(data_)); }
  const T* operator->() const { return &std::get<T>(data_); }
  const QString& error() const { return std::get<Error>(data_).message; }
  bool errorShown() const { return std::get<Error>(data_).shown; }
  // The same failure, as a result of another kind.
  template <typename U>
  Result<U> failureAs() const {
    return Result<U>(std::get<Error>(data_));
  }

 private:
  std::variant<T, Error> data_;
};
