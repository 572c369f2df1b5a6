#include "apis/models/response/step_one_confirm_otp_response_model.h"

using namespace json_reader;

StepOneConfirmOTPResponseModel::Data StepOneConfirmOTPResponseModel::Data::fromJson(const Json& object) {
  Data data;
  data.id = readInt(object, "id");
  data.jwt = readText(object, "jwt");
  data.sessionToConfirmed = readText(object, "sessionToConfirmed");
  data.phoneInput = readText(object, "phoneInput");
  data.phoneDB = readText(object, "phoneDB");
  data.phoneT24 = readText(object, "phoneT24");
  data.lastStep = readText(object, "lastStep");
  data.type = readText(object, "type");
  data.showData = readBool(object, "showData", false);
  return data;
}

Json StepOneConfirmOTPResponseModel::Data::toJson() const {
  Json json = Json::object();
  json["id"] = id;
  json["jwt"] = jwt.toStdString();
  json["sessionToConfirmed"] = sessionToConfirmed.toStdString();
  json["phoneInput"] = phoneInput.toStdString();
  json["phoneDB"] = phoneDB.toStdString();
  json["phoneT24"] = phoneT24.toStdString();
  json["lastStep"] = lastStep.toStdString();
  json["type"] = type.toStdString();
  json["showData"] = showData;
  return json;
}

StepOneConfirmOTPResponseModel StepOneConfirmOTPResponseModel::fromJson(const Json& object) {
  StepOneConfirmOTPResponseModel model;
  static_cast<BaseResponseModel&>(model) = readEnvelope(object, Required::Path);
  model.data = readRecord<Data>(object, "data");
  return model;
}

Json StepOneConfirmOTPResponseModel::toJson() const {
  Json json = BaseResponseModel::toJson();
  json["data"] = data.toJson();
  return json;
}
