#include "apis/models/response/lead_info_response_model41.h"

using namespace json_reader;

LeadInfoResponseModel41::Data LeadInfoResponseModel41::Data::fromJson(const Json& object) {
  Data data;
  data.isEtb = readText(object, "isEtb");
  data.gender = readText(object, "gender");
  data.residentialAddress = readText(object, "residentialAddress");
  data.residentialWard = readText(object, "residentialWard");
  data.residentialWardCode = readText(object, "residentialWardCode");
  data.residentialDistrict = readText(object, "residentialDistrict");
  data.residentialDistrictCode = readText(object, "residentialDistrictCode");
  data.residentialProvince = readText(object, "residentialProvince");
  data.residentialProvinceCode = readText(object, "residentialProvinceCode");
  data.currentAddress = readText(object, "currentAddress");
  data.currentWard = readText(object, "currentWard");
  data.currentWardCode = readText(object, "currentWardCode");
  data.currentDistrict = readText(object, "currentDistrict");
  data.currentDistrictCode = readText(object, "currentDistrictCode");
  data.currentProvince = readText(object, "currentProvince");
  data.currentProvinceCode = readText(object, "currentProvinceCode");
  data.isUseCurAddress = readBool(object, "isUseCurAddress", true);
  data.uses = readText(object, "uses");
  return data;
}

namespace {

Json dataToJson(const LeadInfoResponseModel41::Data& d) {
  Json json = Json::object();
  json["isEtb"] = d.isEtb.toStdString();
  json["gender"] = d.gender.toStdString();
  json["residentialAddress"] = d.residentialAddress.toStdString();
  json["residentialWard"] = d.residentialWard.toStdString();
  json["residentialWardCode"] = d.residentialWardCode.toStdString();
  json["residentialDistrict"] = d.residentialDistrict.toStdString();
  json["residentialDistrictCode"] = d.residentialDistrictCode.toStdString();
  json["residentialProvince"] = d.residentialProvince.toStdString();
  json["residentialProvinceCode"] = d.residentialProvinceCode.toStdString();
  json["currentAddress"] = d.currentAddress.toStdString();
  json["currentWard"] = d.currentWard.toStdString();
  json["currentWardCode"] = d.currentWardCode.toStdString();
  json["currentDistrict"] = d.currentDistrict.toStdString();
  json["currentDistrictCode"] = d.currentDistrictCode.toStdString();
  json["currentProvince"] = d.currentProvince.toStdString();
  json["currentProvinceCode"] = d.currentProvinceCode.toStdString();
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
  Json json = BaseResponseModel::toJson();
  json["data"] = dataToJson(data);
  return json;
}
