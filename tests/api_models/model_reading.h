#pragma once

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include "apis/models/json_reader.h"

// Reads an answer body the way the clients do, failing the test when the reading fails.
template <class T>
T readOrFail(const char* body) {
  Result<T> result = decodeModel<T>(QByteArray(body));
  if (!result.ok()) {
    ADD_FAILURE() << "reading failed: " << result.error().toStdString() << "\nbody: " << body;
    return T{};
  }
  return std::move(result).value();
}

template <class T>
bool reads(const QByteArray& body) {
  return decodeModel<T>(body).ok();
}

inline std::string str(const QString& text) { return text.toStdString(); }
