/*
 * Converts the account-selection answer to and from JSON, with the envelope handled by the base
 * and the record kept under "data".
 */
#include "apis/models/response/select_account_response_model.h"

using namespace json_reader;

SelectAccountResponseModel::Data SelectAccountResponseModel::Data::fromJson(const Json& object) {
  Data data;
  // The id is a 64-bit integer and is written back as a JSON number. The other members, both dates
  // included, are carried as texts and not parsed.
  data.id = readInt(object, "id");
  data.accountNumber = readText(object, "accountNumber");
  data.status = readText(object, "status");
  data.createdDate = readText(object, "createdDate");
  data.updatedDate = readText(object, "updatedDate");
  data.alCode = readText(object, "alCode");
  return data;
}

Json SelectAccountResponseModel::Data::toJson() const {
  Json json = Json::object();
  json["id"] = id;
  json["accountNumber"] = accountNumber.toStdString();
  json["status"] = status.toStdString();
  json["createdDate"] = createdDate.toStdString();
  json["updatedDate"] = updatedDate.toStdString();
  json["alCode"] = alCode.toStdString();
  return json;
}

SelectAccountResponseModel SelectAccountResponseModel::fromJson(const Json& object) {
  SelectAccountResponseModel model;
  // Fills only the base part; the record is read from its own key on the next line.
  static_cast<BaseResponseModel&>(model) = readEnvelope(object, Required::None);
  model.data = readRecord<Data>(object, "data");
  return model;
}

Json SelectAccountResponseModel::toJson() const {
  // Qualified to reach the base's version, since the plain name would recurse.
  Json json = BaseResponseModel::toJson();
  json["data"] = data.toJson();
  return json;
}
