/*
 * Reads the un-selection answer by filling only the envelope base, with none of its members
 * required.
 */
#include "apis/models/response/step_two_un_select_special_account_response_modal.h"

StepTwoUnSelectSpecialAccountResponseModal StepTwoUnSelectSpecialAccountResponseModal::fromJson(const Json& object) {
  StepTwoUnSelectSpecialAccountResponseModal model;
  static_cast<BaseResponseModel&>(model) = readEnvelope(object, Required::None);
  return model;
}
