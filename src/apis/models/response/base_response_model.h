#pragma once

#include <QString>

#include "apis/models/json_reader.h"

// The envelope that every onboarding answer carries. A caller compares `status` with "SUCCESS"
// itself; the record offers no test of its own.
struct BaseResponseModel {
  QString status;
  QString code;
  QString message;
  QString path;
  QString requestId;

  static BaseResponseModel fromJson(const Json& object);
  Json toJson() const;

 protected:
  enum class Required { None, Path, All };
  // Answers that extend the envelope read it through here, each naming its required members.
  static BaseResponseModel readEnvelope(const Json& object, Required required);
};
