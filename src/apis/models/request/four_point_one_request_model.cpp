/*
 * Turns the values of one form step into the JSON text sent as its request body. Every member is
 * written whether or not it was filled in, so an untouched text goes out as "" and an untouched
 * flag as false, and the fields are not compared with each other.
 */
#include "apis/models/request/four_point_one_request_model.h"

#include "apis/models/json_reader.h"

QString FourPointOneRequestModel::toJson() const {
  Json json = Json::object();
  json["gender"] = gender.toStdString();
  json["isUSCitizen"] = isUSCitizen;
  json["residentialProvince"] = residentialProvince.toStdString();
  json["residentialProvinceCode"] = residentialProvinceCode.toStdString();
  json["residentialDistrict"] = residentialDistrict.toStdString();
  json["residentialDistrictCode"] = residentialDistrictCode.toStdString();
  json["residentialWard"] = residentialWard.toStdString();
  json["residentialWardCode"] = residentialWardCode.toStdString();
  json["residentialAddress"] = residentialAddress.toStdString();
  // The flag does not change the fields that follow: with true, the current address is still sent
  // just as the caller left it.
  json["isUseCurAddress"] = isUseCurAddress;
  json["currentProvince"] = currentProvince.toStdString();
  json["currentDistrict"] = currentDistrict.toStdString();
  json["currentWard"] = currentWard.toStdString();
  json["currentProvinceCode"] = currentProvinceCode.toStdString();
  json["currentDistrictCode"] = currentDistrictCode.toStdString();
  json["currentWardCode"] = currentWardCode.toStdString();
  json["currentAddress"] = currentAddress.toStdString();
  json["uses"] = uses.toStdString();
  return QString::fromStdString(json_reader::dumpCompact(json));
}
