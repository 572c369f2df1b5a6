#pragma once

#include <QString>

#include "apis/models/response/base_response_model.h"

// Answer of the final OTP confirmation: the outcome of the whole onboarding. "path" is required.
struct FinishResponseModel : BaseResponseModel {
  struct Data {
    QString code;
    QString message;
    QString status;
    QString cif;
    QString accountNumber;
    QString debitCardNumber;
    QString dravikUserName;
    QString dravikReason;
    QString fee;
    QString registerFATCAStatus;
    QString updateCifStatus;
    QString dravikStatus;
    QString van;
    QString holdStatus;
    QString timeOfHolding;
    QString accountNumberTransactionId;
    QString sessionId;
    QString fullName;
    QString cardName;
    QString addressBranch;
    QString addressReceiveCard;

    static Data fromJson(const Json& object);
    Json toJson() const;
    // Compact JSON text of the 21 members in the order above.
    QString toJsonString() const;
  };

  Data data;

  static FinishResponseModel fromJson(const Json& object);
  Json toJson() const;
  // The final result for the host: six string members whose "data" holds the record's JSON text
  // as a string, so the host parses it a second time.
  QString toJsonString() const;
};
