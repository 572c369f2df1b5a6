/*
 * Reads the answer that closes the registration, an envelope and a flat payload of twenty-one
 * texts, and writes it back in two shapes. toJson nests the payload as an object, while
 * toJsonString puts it in as a string that itself holds JSON. The payload's reader and writer each
 * list the keys by hand, so a new field has to be added to both.
 */
#include "apis/models/response/finish_response_model.h"

using namespace json_reader;

FinishResponseModel::Data FinishResponseModel::Data::fromJson(const Json& object) {
  Data data;
  // The envelope has code, message and status too. These are read from the object under "data"
  // into a separate record, so neither set overwrites the other.
  data.code = readText(object, "code");
  data.message = readText(object, "message");
  data.status = readText(object, "status");
  data.cif = readText(object, "cif");
  data.accountNumber = readText(object, "accountNumber");
  data.debitCardNumber = readText(object, "debitCardNumber");
  data.dravikUserName = readText(object, "dravikUserName");
  data.dravikReason = readText(object, "dravikReason");
  data.fee = readText(object, "fee");
  data.registerFATCAStatus = readText(object, "registerFATCAStatus");
  data.updateCifStatus = readText(object, "updateCifStatus");
  data.dravikStatus = readText(object, "dravikStatus");
  data.van = readText(object, "van");
  data.holdStatus = readText(object, "holdStatus");
  data.timeOfHolding = readText(object, "timeOfHolding");
  data.accountNumberTransactionId = readText(object, "accountNumberTransactionId");
  data.sessionId = readText(object, "sessionId");
  data.fullName = readText(object, "fullName");
  data.cardName = readText(object, "cardName");
  data.addressBranch = readText(object, "addressBranch");
  data.addressReceiveCard = readText(object, "addressReceiveCard");
  return data;
}

// The values go out as JSON strings, fee included, so whoever needs a number has to convert it.
Json FinishResponseModel::Data::toJson() const {
  Json json = Json::object();
  json["code"] = code.toStdString();
  json["message"] = message.toStdString();
  json["status"] = status.toStdString();
  json["cif"] = cif.toStdString();
  json["accountNumber"] = accountNumber.toStdString();
  json["debitCardNumber"] = debitCardNumber.toStdString();
  json["dravikUserName"] = dravikUserName.toStdString();
  json["dravikReason"] = dravikReason.toStdString();
  json["fee"] = fee.toStdString();
  json["registerFATCAStatus"] = registerFATCAStatus.toStdString();
  json["updateCifStatus"] = updateCifStatus.toStdString();
  json["dravikStatus"] = dravikStatus.toStdString();
  json["van"] = van.toStdString();
  json["holdStatus"] = holdStatus.toStdString();
  json["timeOfHolding"] = timeOfHolding.toStdString();
  json["accountNumberTransactionId"] = accountNumberTransactionId.toStdString();
  json["sessionId"] = sessionId.toStdString();
  json["fullName"] = fullName.toStdString();
  json["cardName"] = cardName.toStdString();
  json["addressBranch"] = addressBranch.toStdString();
  json["addressReceiveCard"] = addressReceiveCard.toStdString();
  return json;
}

// Gives the payload alone as text; the answer's toJsonString uses it as the value of "data".
QString FinishResponseModel::Data::toJsonString() const {
  return QString::fromStdString(dumpCompact(toJson()));
}

FinishResponseModel FinishResponseModel::fromJson(const Json& object) {
  FinishResponseModel model;
  // This answer insists on path, while the other four envelope members stay optional.
  static_cast<BaseResponseModel&>(model) = readEnvelope(object, Required::Path);
  model.data = readRecord<Data>(object, "data");
  return model;
}

Json FinishResponseModel::toJson() const {
  Json json = BaseResponseModel::toJson();
  json["data"] = data.toJson();
  return json;
}

QString FinishResponseModel::toJsonString() const {
  Json json = BaseResponseModel::toJson();
  // The payload is already text when it is stored, so the outer dump escapes its quotes: a payload
  // code of 00 appears inside data as \"code\":\"00\". A reader has to parse twice, first the
  // answer and then the string in data.
  json["data"] = data.toJsonString().toStdString();
  return QString::fromStdString(dumpCompact(json));
}
