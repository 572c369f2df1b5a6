/*
 * Converts the province catalogue between JSON and a tree of records. Reading goes down from the
 * answer to provinces, districts, and then wards and branches, each level passing its lists to
 * readList with the record type of the next. Writing walks the same tree through listToJson and
 * the toJson of each record. Branches can hang on a province as well as on a district, so
 * BranchInfos serves two levels.
 */
#include "apis/models/response/province_response_model.h"

using namespace json_reader;

namespace {

// Works for any record type with a const toJson, and writes the items in list order.
template <class T>
Json listToJson(const QList<T>& list) {
  // Starting from an array makes an empty list come out as []; a default-built Json would be null.
  Json json = Json::array();
  for (const T& item : list) json.push_back(item.toJson());
  return json;
}

}  // namespace

BranchInfos BranchInfos::fromJson(const Json& object) {
  BranchInfos branch;
  branch.branchName = readText(object, "branchName");
  branch.branchCode = readText(object, "branchCode");
  branch.branchType = readText(object, "branchType");
  branch.branchAddress = readText(object, "branchAddress");
  return branch;
}

Json BranchInfos::toJson() const {
  Json json = Json::object();
  json["branchName"] = branchName.toStdString();
  json["branchCode"] = branchCode.toStdString();
  json["branchType"] = branchType.toStdString();
  json["branchAddress"] = branchAddress.toStdString();
  return json;
}

WardsInfos WardsInfos::fromJson(const Json& object) {
  WardsInfos ward;
  ward.wardName = readText(object, "wardName");
  ward.wardCode = readText(object, "wardCode");
  ward.wardType = readText(object, "wardType");
  ward.wardId = readText(object, "wardId");
  return ward;
}

Json WardsInfos::toJson() const {
  Json json = Json::object();
  json["wardName"] = wardName.toStdString();
  json["wardCode"] = wardCode.toStdString();
  json["wardType"] = wardType.toStdString();
  json["wardId"] = wardId.toStdString();
  return json;
}

DistrictsInfos DistrictsInfos::fromJson(const Json& object) {
  DistrictsInfos district;
  district.districtName = readText(object, "districtName");
  district.districtCode = readText(object, "districtCode");
  district.districtType = readText(object, "districtType");
  // Wards and branches are two independent lists of the same district; no member ties a branch to
  // a ward.
  district.wardsInfos = readList<WardsInfos>(object, "wardsInfos");
  district.branchInfos = readList<BranchInfos>(object, "branchInfos");
  return district;
}

Json DistrictsInfos::toJson() const {
  Json json = Json::object();
  json["districtName"] = districtName.toStdString();
  json["districtCode"] = districtCode.toStdString();
  json["districtType"] = districtType.toStdString();
  json["wardsInfos"] = listToJson(wardsInfos);
  json["branchInfos"] = listToJson(branchInfos);
  return json;
}

ProvinceInfos ProvinceInfos::fromJson(const Json& object) {
  ProvinceInfos province;
  province.provinceName = readText(object, "provinceName");
  province.provinceCode = readText(object, "provinceCode");
  province.provinceType = readText(object, "provinceType");
  province.districtsInfos = readList<DistrictsInfos>(object, "districtsInfos");
  // These branches belong to the province directly. They are not merged with the ones inside its
  // districts, so code that wants every branch of a province has to visit both levels.
  province.branchInfos = readList<BranchInfos>(object, "branchInfos");
  return province;
}

Json ProvinceInfos::toJson() const {
  Json json = Json::object();
  json["provinceName"] = provinceName.toStdString();
  json["provinceCode"] = provinceCode.toStdString();
  json["provinceType"] = provinceType.toStdString();
  // Each district writes its own wards and branches, so this one call puts out the whole subtree
  // below the province.
  json["districtsInfos"] = listToJson(districtsInfos);
  json["branchInfos"] = listToJson(branchInfos);
  return json;
}

ProvinceResponseModel::Data ProvinceResponseModel::Data::fromJson(const Json& object) {
  Data data;
  data.provinceInfos = readList<ProvinceInfos>(object, "provinceInfos");
  return data;
}

// Without provinces the result is still an object, {"provinceInfos":[]}.
Json ProvinceResponseModel::Data::toJson() const {
  Json json = Json::object();
  json["provinceInfos"] = listToJson(provinceInfos);
  return json;
}

// The three texts are read one by one because this model has no BaseResponseModel part for
// readEnvelope to fill. None of the reads is marked Need::Required, unlike those of
// StepOneResponseModel.
ProvinceResponseModel ProvinceResponseModel::fromJson(const Json& object) {
  ProvinceResponseModel model;
  model.status = readText(object, "status");
  model.code = readText(object, "code");
  model.message = readText(object, "message");
  model.data = readRecord<Data>(object, "data");
  return model;
}

// Writes all four keys whatever they hold; an unset text becomes "".
Json ProvinceResponseModel::toJson() const {
  Json json = Json::object();
  json["status"] = status.toStdString();
  json["code"] = code.toStdString();
  json["message"] = message.toStdString();
  json["data"] = data.toJson();
  return json;
}
