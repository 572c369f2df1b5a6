#pragma once

#include <QString>

#include "apis/models/response/base_response_model.h"

// Answer of the account-number selection; the caller reads only `status`.
struct SelectAccountResponseModel : BaseResponseModel {
  struct Data {
    qint64 id = 0;
    QString accountNumber;
    QString status;
    QString createdDate;
    QString updatedDate;
    QString alCode;

    static Data fromJson(const Json& object);
    Json toJson() const;
  };

  Data data;

  static SelectAccountResponseModel fromJson(const Json& object);
  Json toJson() const;
};
