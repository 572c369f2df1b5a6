/*
 * Reads and writes the five envelope texts that the answers share, through one reader that lets
 * each kind of answer say which of them must be there.
 */
#include "apis/models/response/base_response_model.h"

using json_reader::Need;
using json_reader::readText;

BaseResponseModel BaseResponseModel::fromJson(const Json& object) {
  return readEnvelope(object, Required::None);
}

// Required::All makes the five members required and Required::None makes them optional.
// Required::Path splits them: the local all becomes Optional and path becomes Required.
BaseResponseModel BaseResponseModel::readEnvelope(const Json& object, Required required) {
  const Need all = required == Required::All ? Need::Required : Need::Optional;
  const Need path = required == Required::None ? Need::Optional : Need::Required;
  BaseResponseModel envelope;
  envelope.status = readText(object, "status", all);
  envelope.code = readText(object, "code", all);
  envelope.message = readText(object, "message", all);
  envelope.path = readText(object, "path", path);
  envelope.requestId = readText(object, "requestId", all);
  return envelope;
}

Json BaseResponseModel::toJson() const {
  Json json = Json::object();
  json["status"] = status.toStdString();
  json["code"] = code.toStdString();
  json["message"] = message.toStdString();
  json["path"] = path.toStdString();
  json["requestId"] = requestId.toStdString();
  return json;
}
