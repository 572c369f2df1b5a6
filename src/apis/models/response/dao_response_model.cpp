/*
 * Reads a lookup answer whose payload is one name, and writes it back. The payload has no toJson,
 * so the answer's own builds the data object, with name in it even when empty.
 */
#include "apis/models/response/dao_response_model.h"

using namespace json_reader;

DAOResponseModel::Data DAOResponseModel::Data::fromJson(const Json& object) {
  Data data;
  data.name = readText(object, "name");
  return data;
}

DAOResponseModel DAOResponseModel::fromJson(const Json& object) {
  DAOResponseModel model;
  static_cast<BaseResponseModel&>(model) = readEnvelope(object, Required::None);
  model.data = readRecord<Data>(object, "data");
  return model;
}

Json DAOResponseModel::toJson() const {
  Json json = BaseResponseModel::toJson();
  json["data"] = Json::object({{"name", data.name.toStdString()}});
  return json;
}
