/*
 * Reads the front-side card answer, keeping six texts of the payload and reading seventeen further
 * members just to check them. Writing gives back the kept six, so a trip through fromJson and
 * toJson drops the others.
 */
#include "apis/models/response/capture_front_response_model.h"

#include <array>

using namespace json_reader;

namespace {

// The size is spelled out: a seventeenth key does not compile until it is raised, and raising it
// without a new key leaves a null pointer at the end, which the loop in Data::fromJson would hand
// to readText.
constexpr std::array<const char*, 16> kVerifiedTextKeys = {
    "croppedImage", "home", "nationality", "phone", "requestId", "residentialDistrict",
    "residentialDistrictCode", "residentialProvince", "residentialProvinceCode", "residentialStreet",
    "residentialWard", "residentialWardCode", "sessionId", "sex", "type", "typeNew"};

}  // namespace

CaptureFrontResponseModel::Data CaptureFrontResponseModel::Data::fromJson(const Json& object) {
  Data data;
  data.pid = readText(object, "pid");
  data.name = readText(object, "name");
  data.dob = readText(object, "dob");
  data.doe = readText(object, "doe");
  data.address = readText(object, "address");
  data.message = readText(object, "message");
  // The results are discarded here and in the loop below, yet the calls have to stay, since they
  // are what checks these members. This code is read as a whole number, unlike the envelope's text
  // of the same name.
  readInt(object, "code");
  for (const char* key : kVerifiedTextKeys) readText(object, key);
  return data;
}

Json CaptureFrontResponseModel::Data::toJson() const {
  Json json = Json::object();
  json["pid"] = pid.toStdString();
  json["name"] = name.toStdString();
  json["dob"] = dob.toStdString();
  json["doe"] = doe.toStdString();
  json["address"] = address.toStdString();
  json["message"] = message.toStdString();
  return json;
}

CaptureFrontResponseModel CaptureFrontResponseModel::fromJson(const Json& object) {
  CaptureFrontResponseModel model;
  static_cast<BaseResponseModel&>(model) = readEnvelope(object, Required::None);
  model.data = readRecord<Data>(object, "data");
  return model;
}

Json CaptureFrontResponseModel::toJson() const {
  Json json = BaseResponseModel::toJson();
  json["data"] = data.toJson();
  return json;
}
