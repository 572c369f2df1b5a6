/*
 * Converts the step-one OTP confirmation to and from JSON. The record's seven texts go through the
 * table shared with StepOneResponseModel, while id and showData are handled by hand in both
 * directions.
 */
#include "apis/models/response/step_one_confirm_otp_response_model.h"

#include "apis/models/response/step_one_data_members.h"

using namespace json_reader;

StepOneConfirmOTPResponseModel::Data StepOneConfirmOTPResponseModel::Data::fromJson(const Json& object) {
  Data data;
  data.id = readInt(object, "id");
  // Data is this answer's own record type, so the template yields member pointers into it and not
  // into the register answer's record.
  readTexts(object, data, stepOneDataTexts<Data>());
  data.showData = readBool(object, "showData", false);
  return data;
}

Json StepOneConfirmOTPResponseModel::Data::toJson() const {
  Json json = Json::object();
  json["id"] = id;
  writeTexts(json, *this, stepOneDataTexts<Data>());
  json["showData"] = showData;
  return json;
}

StepOneConfirmOTPResponseModel StepOneConfirmOTPResponseModel::fromJson(const Json& object) {
  StepOneConfirmOTPResponseModel model;
  // Required::Path makes "path" the envelope member that must be present.
  static_cast<BaseResponseModel&>(model) = readEnvelope(object, Required::Path);
  model.data = readRecord<Data>(object, "data");
  return model;
}

Json StepOneConfirmOTPResponseModel::toJson() const {
  Json json = BaseResponseModel::toJson();
  json["data"] = data.toJson();
  return json;
}
