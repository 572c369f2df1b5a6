/*
 * Reads the answer to a face-video upload into the envelope alone, and writes it back with a
 * payload whose texts are empty, so an issue date that arrived does not come out again.
 */
#include "apis/models/response/capture_liveness_response_model.h"

using namespace json_reader;

CaptureLivenessResponseModel::Data CaptureLivenessResponseModel::Data::fromJson(const Json& object) {
  Data data;
  data.issueDate = readText(object, "issueDate");
  data.issueLoc = readText(object, "issueLoc");
  return data;
}

Json CaptureLivenessResponseModel::Data::toJson() const {
  Json json = Json::object();
  json["issueDate"] = issueDate.toStdString();
  json["issueLoc"] = issueLoc.toStdString();
  return json;
}

CaptureLivenessResponseModel CaptureLivenessResponseModel::fromJson(const Json& object) {
  CaptureLivenessResponseModel model;
  static_cast<BaseResponseModel&>(model) = readEnvelope(object, Required::None);
  // The result is unused, but the call has to stay: without it a malformed payload would no longer
  // fail the answer.
  readRecord<Data>(object, "data");
  return model;
}

Json CaptureLivenessResponseModel::toJson() const {
  Json json = BaseResponseModel::toJson();
  json["data"] = Data{}.toJson();
  return json;
}
