/*
 * Writes the number search as compact JSON text; isPhone goes out as the record holds it, false
 * unless set.
 */
#include "apis/models/request/search_special_account_request_model.h"

#include "apis/models/json_reader.h"

QString SearchSpecialAccountRequestModel::toJson() const {
  Json json = Json::object();
  json["range"] = range.toStdString();
  json["suffix"] = suffix.toStdString();
  json["isPhone"] = isPhone;
  return QString::fromStdString(json_reader::dumpCompact(json));
}
