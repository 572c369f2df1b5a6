#include "apis/models/response/step_one_response_model.h"

using namespace json_reader;

StepOneResponseModel::Data StepOneResponseModel::Data::fromJson(const Json& object) {
  Data data;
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

Json StepOneResponseModel::Data::toJson() const {
  Json json = Json::object();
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

StepOneResponseModel StepOneResponseModel::fromJson(const Json& object) {
  StepOneResponseModel model;
  model.status = readText(object, "status", Need::Required);
  model.code = readText(object, "code", Need::Required);
  model.message = readText(object, "message", Need::Required);
  model.data = readRecord<Data>(object, "data", Need::Required);
  return model;
}

Json StepOneResponseModel::toJson() const {
  Json json = Json::object();
  json["status"] = status.toStdString();
  json["code"] = code.toStdString();
  json["message"] = message.toStdString();
  json["data"] = data.toJson();
  return json;
}
