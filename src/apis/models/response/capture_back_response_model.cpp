/*
 * Reads the answer to a card's back-side upload and writes it back as JSON. The envelope members
 * and the payload under "data" come from the same object in two steps, and writing mirrors this by
 * adding "data" to the envelope's JSON.
 */
#include "apis/models/response/capture_back_response_model.h"

using namespace json_reader;

CaptureBackResponseModel::Data CaptureBackResponseModel::Data::fromJson(const Json& object) {
  Data data;
  data.issueDate = readText(object, "issueDate");
  data.issueLoc = readText(object, "issueLoc");
  data.type = readText(object, "type");
  return data;
}

Json CaptureBackResponseModel::Data::toJson() const {
  Json json = Json::object();
  json["issueDate"] = issueDate.toStdString();
  json["issueLoc"] = issueLoc.toStdString();
  json["type"] = type.toStdString();
  return json;
}

CaptureBackResponseModel CaptureBackResponseModel::fromJson(const Json& object) {
  CaptureBackResponseModel model;
  // The cast assigns the base part of model alone; data keeps its defaults until the next line
  // fills it.
  static_cast<BaseResponseModel&>(model) = readEnvelope(object, Required::None);
  model.data = readRecord<Data>(object, "data");
  return model;
}

Json CaptureBackResponseModel::toJson() const {
  Json json = BaseResponseModel::toJson();
  json["data"] = data.toJson();
  return json;
}
