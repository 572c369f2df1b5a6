/*
 * Converts the get-lead answer to and from JSON: the envelope goes through the base, the record
 * sits under "data", and the address texts use the same table as the leadInfo answer.
 */
#include "apis/models/response/lead_info_response_model41.h"

#include "apis/models/response/lead_address_members.h"

using namespace json_reader;

LeadInfoResponseModel41::Data LeadInfoResponseModel41::Data::fromJson(const Json& object) {
  Data data;
  data.isEtb = readText(object, "isEtb");
  data.gender = readText(object, "gender");
  readLeadAddress(object, data);
  // A missing flag counts as true, in line with the header's initialiser; the leadInfo answer uses
  // false for this key.
  data.isUseCurAddress = readBool(object, "isUseCurAddress", true);
  data.uses = readText(object, "uses");
  return data;
}

namespace {

Json dataToJson(const LeadInfoResponseModel41::Data& d) {
  Json json = Json::object();
  json["isEtb"] = d.isEtb.toStdString();
  json["gender"] = d.gender.toStdString();
  writeLeadAddress(json, d);
  json["isUseCurAddress"] = d.isUseCurAddress;
  json["uses"] = d.uses.toStdString();
  return json;
}

}  // namespace

LeadInfoResponseModel41 LeadInfoResponseModel41::fromJson(const Json& object) {
  LeadInfoResponseModel41 model;
  static_cast<BaseResponseModel&>(model) = readEnvelope(object, Required::None);
  model.data = readRecord<Data>(object, "data");
  return model;
}

Json LeadInfoResponseModel41::toJson() const {
  // Qualified so that the base's version runs instead of this function calling itself.
  Json json = BaseResponseModel::toJson();
  json["data"] = dataToJson(data);
  return json;
}
