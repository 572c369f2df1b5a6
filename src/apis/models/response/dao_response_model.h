#pragma once

#include <QString>

#include "apis/models/response/base_response_model.h"

// Answer of the referrer lookup; an empty `name` means the code was not accepted.
struct DAOResponseModel : BaseResponseModel {
  struct Data {
    QString name;

    static Data fromJson(const Json& object);
  };

  Data data;

  static DAOResponseModel fromJson(const Json& object);
  Json toJson() const;
};
