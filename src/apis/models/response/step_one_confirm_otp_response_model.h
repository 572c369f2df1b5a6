/*
 * Holds the step-one confirmation, with the envelope in the base and the session and phone texts
 * in `data`.
 */
#pragma once

#include <QString>

#include "apis/models/response/base_response_model.h"

// Answer of the step-one OTP confirmation; "path" is required.
struct StepOneConfirmOTPResponseModel : BaseResponseModel {
  // The seven QString members must keep the names that stepOneDataTexts uses; id and showData
  // stand outside that table.
  struct Data {
    qint64 id = 0;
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

  Data data;

  static StepOneConfirmOTPResponseModel fromJson(const Json& object);
  Json toJson() const;
};
