#pragma once

#include <QString>

#include "apis/models/json_reader.h"

// Answer of register, update-phone and the final-OTP request. Not an envelope: no "path" or
// "requestId", and all four members are required.
struct StepOneResponseModel {
  struct Data {
    QString jwt;
    QString sessionToConfirmed;
    QString phoneInput;
    QString phoneDB;
    QString phoneT24;
    QString lastStep;
    QString type;
    bool showData = false;

    static Data fromJson(const Json& object);
    Json toJson() const;
  };

  QString status;
  QString code;
  QString message;
  Data data;

  static StepOneResponseModel fromJson(const Json& object);
  Json toJson() const;
};
