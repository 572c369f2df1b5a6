#pragma once

#include "apis/models/response/base_response_model.h"

// Answer of the un-selection ("Modal" spelled so): the envelope only.
struct StepTwoUnSelectSpecialAccountResponseModal : BaseResponseModel {
  static StepTwoUnSelectSpecialAccountResponseModal fromJson(const Json& object);
};
