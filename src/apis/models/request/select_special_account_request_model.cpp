/*
 * Writes the chosen account number as compact JSON text, as a string, so that leading zeros
 * survive.
 */
#include "apis/models/request/select_special_account_request_model.h"

#include "apis/models/json_reader.h"

QString SelectSpecialAccountRequestModel::toJson() const {
  Json json = Json::object();
  json["accountNumber"] = accountNumber.toStdString();
  json["isPhone"] = isPhone;
  return QString::fromStdString(json_reader::dumpCompact(json));
}
