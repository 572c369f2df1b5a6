#pragma once

#include <QString>

#include "apis/models/response/base_response_model.h"

// Answer of the back-side card upload; `code` "15-18" marks a customer aged 15 to 18.
struct CaptureBackResponseModel : BaseResponseModel {
  struct Data {
    QString issueDate;
    QString issueLoc;
    QString type;

    static Data fromJson(const Json& object);
    Json toJson() const;
  };

  Data data;

  static CaptureBackResponseModel fromJson(const Json& object);
  Json toJson() const;
};
