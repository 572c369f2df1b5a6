#pragma once

#include <QString>

#include "apis/models/response/base_response_model.h"

// Answer of the face-video upload. The payload is checked and then dropped: only the envelope is kept.
struct CaptureLivenessResponseModel : BaseResponseModel {
  struct Data {
    QString issueDate;
    QString issueLoc;

    static Data fromJson(const Json& object);
    Json toJson() const;
  };

  static CaptureLivenessResponseModel fromJson(const Json& object);
  // The envelope plus "data" as a default payload, since none is kept.
  Json toJson() const;
};
