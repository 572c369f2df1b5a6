#pragma once

#include <QString>

#include "apis/models/response/base_response_model.h"

// Answer of the front-side card upload.
struct CaptureFrontResponseModel : BaseResponseModel {
  // What the back end read from the front of the card. Further payload keys are checked for their
  // kind but not kept, so a malformed reading of the card never passes as a good one.
  struct Data {
    QString pid;
    QString name;
    QString dob;
    QString doe;
    QString address;
    QString message;

    static Data fromJson(const Json& object);
    Json toJson() const;
  };

  Data data;

  static CaptureFrontResponseModel fromJson(const Json& object);
  Json toJson() const;
};
