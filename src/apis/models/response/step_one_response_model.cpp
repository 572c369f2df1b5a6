/*
 * Converts the register-type answer to and from JSON without an envelope base, so status, code and
 * message are handled here directly.
 */
#include "apis/models/response/step_one_response_model.h"

#include "apis/models/response/step_one_data_members.h"

using namespace json_reader;

StepOneResponseModel::Data StepOneResponseModel::Data::fromJson(const Json& object) {
  Data data;
  // The same table drives toJson, so a text added to it is both read and written, provided both
  // step-one records have that member.
  readTexts(object, data, stepOneDataTexts<Data>());
  data.showData = readBool(object, "showData", false);
  return data;
}

Json StepOneResponseModel::Data::toJson() const {
  Json json = Json::object();
  writeTexts(json, *this, stepOneDataTexts<Data>());
  json["showData"] = showData;
  return json;
}

StepOneResponseModel StepOneResponseModel::fromJson(const Json& object) {
  StepOneResponseModel model;
  // Need::Required is passed on each of the four reads, "data" included, while the members inside
  // the record are read without it.
  model.status = readText(object, "status", Need::Required);
  model.code = readText(object, "code", Need::Required);
  model.message = readText(object, "message", Need::Required);
  model.data = readRecord<Data>(object, "data", Need::Required);
  return model;
}

Json StepOneResponseModel::toJson() const {
  // All four keys are written even when empty, so none is absent when the result is read back.
  Json json = Json::object();
  json["status"] = status.toStdString();
  json["code"] = code.toStdString();
  json["message"] = message.toStdString();
  json["data"] = data.toJson();
  return json;
}
