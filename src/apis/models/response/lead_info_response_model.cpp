/*
 * Turns the leadInfo answer into a LeadInfoResponseModel and back. Reading fills the envelope in
 * the base first and then the record from "data"; writing takes the envelope's object and adds the
 * record to it. The record's own keys are spelled out twice, in Data::fromJson and in dataToJson,
 * so a new member has to go into both, while the fourteen address texts come from one shared table
 * in both directions.
 */
#include "apis/models/response/lead_info_response_model.h"

#include "apis/models/response/lead_address_members.h"

using namespace json_reader;

LeadInfoResponseModel::Data LeadInfoResponseModel::Data::fromJson(const Json& object) {
  Data data;
  data.type = readText(object, "type");
  data.phone = readText(object, "phone");
  data.email = readText(object, "email");
  data.ekycCusType = readText(object, "ekycCusType");
  readLeadAddress(object, data);
  data.accountNumber = readText(object, "accountNumber");
  data.receiveCardBranchCode = readText(object, "receiveCardBranchCode");
  // Read as an optional so that an explicit false stays apart from no decision; a readBool
  // fallback would fold the two into one value.
  data.isRegisterCard = readOptionalBool(object, "isRegisterCard");
  // This flag and isCanRegisterCardOrlentPhysical fall back to true, the other plain flags to
  // false. The header's member initialisers hold the same values; keep both places equal, or a
  // default-built Data differs from one read from an object without these keys.
  data.isReceiveAtHome = readBool(object, "isReceiveAtHome", true);
  data.cardRegister = readText(object, "cardRegister");
  data.userNameRegisterVexa = readText(object, "userNameRegisterVexa");
  data.emailRegisterVexa = readText(object, "emailRegisterVexa");
  data.daoCode = readText(object, "daoCode");
  data.introducer = readText(object, "introducer");
  data.secretQuestion = readText(object, "secretQuestion", QStringLiteral("SQM"));
  data.answerQuestion = readText(object, "answerQuestion");
  data.isKALUserNamelExist = readBool(object, "isKALUserNamelExist", false);
  data.isCanRegisterCardVirtual = readBool(object, "isCanRegisterCardVirtual", false);
  data.isCanRegisterCardCorvaneVirtual = readBool(object, "isCanRegisterCardCorvaneVirtual", false);
  data.isCanRegisterCardOrlentPhysical = readBool(object, "isCanRegisterCardOrlentPhysical", true);
  data.nameInCard = readText(object, "nameInCard");
  data.isRegisterCardVirtual = readOptionalBool(object, "isRegisterCardVirtual");
  data.onlineFeeAmount = readText(object, "onlineFeeAmount");
  data.feeCurrency = readText(object, "feeCurrency");
  data.receiveCardBranchProvince = readText(object, "receiveCardBranchProvince");
  data.receiveCardBranchProvinceCode = readText(object, "receiveCardBranchProvinceCode");
  data.receiveCardBranchDistrict = readText(object, "receiveCardBranchDistrict");
  data.receiveCardBranchDistrictCode = readText(object, "receiveCardBranchDistrictCode");
  data.receiveCardBranchName = readText(object, "receiveCardBranchName");
  data.receiveCardBranchAddress = readText(object, "receiveCardBranchAddress");
  // Falls back to false here, whereas LeadInfoResponseModel41 falls back to true for the same key.
  data.isUseCurAddress = readBool(object, "isUseCurAddress", false);
  return data;
}

namespace {

// A free function because Data declares no toJson of its own. Texts pass through toStdString,
// which yields UTF-8 and turns a null QString into an empty string, so an unset text is written as
// "" and not as null.
Json dataToJson(const LeadInfoResponseModel::Data& d) {
  Json json = Json::object();
  json["type"] = d.type.toStdString();
  json["phone"] = d.phone.toStdString();
  json["email"] = d.email.toStdString();
  json["ekycCusType"] = d.ekycCusType.toStdString();
  writeLeadAddress(json, d);
  json["accountNumber"] = d.accountNumber.toStdString();
  json["receiveCardBranchCode"] = d.receiveCardBranchCode.toStdString();
  // The condition asks whether a value is held, not what it is: a held false is written as false,
  // an empty optional as null, which reads back as undecided. Both arms are wrapped in Json
  // because bool and nullptr have no common type.
  json["isRegisterCard"] = d.isRegisterCard ? Json(*d.isRegisterCard) : Json(nullptr);
  json["isReceiveAtHome"] = d.isReceiveAtHome;
  json["cardRegister"] = d.cardRegister.toStdString();
  json["userNameRegisterVexa"] = d.userNameRegisterVexa.toStdString();
  json["emailRegisterVexa"] = d.emailRegisterVexa.toStdString();
  json["daoCode"] = d.daoCode.toStdString();
  json["introducer"] = d.introducer.toStdString();
  json["secretQuestion"] = d.secretQuestion.toStdString();
  json["answerQuestion"] = d.answerQuestion.toStdString();
  json["isKALUserNamelExist"] = d.isKALUserNamelExist;
  json["isCanRegisterCardVirtual"] = d.isCanRegisterCardVirtual;
  json["isCanRegisterCardCorvaneVirtual"] = d.isCanRegisterCardCorvaneVirtual;
  json["isCanRegisterCardOrlentPhysical"] = d.isCanRegisterCardOrlentPhysical;
  json["nameInCard"] = d.nameInCard.toStdString();
  json["isRegisterCardVirtual"] = d.isRegisterCardVirtual ? Json(*d.isRegisterCardVirtual) : Json(nullptr);
  json["onlineFeeAmount"] = d.onlineFeeAmount.toStdString();
  json["feeCurrency"] = d.feeCurrency.toStdString();
  json["receiveCardBranchProvince"] = d.receiveCardBranchProvince.toStdString();
  json["receiveCardBranchProvinceCode"] = d.receiveCardBranchProvinceCode.toStdString();
  json["receiveCardBranchDistrict"] = d.receiveCardBranchDistrict.toStdString();
  json["receiveCardBranchDistrictCode"] = d.receiveCardBranchDistrictCode.toStdString();
  json["receiveCardBranchName"] = d.receiveCardBranchName.toStdString();
  json["receiveCardBranchAddress"] = d.receiveCardBranchAddress.toStdString();
  json["isUseCurAddress"] = d.isUseCurAddress;
  return json;
}

}  // namespace

LeadInfoResponseModel LeadInfoResponseModel::fromJson(const Json& object) {
  LeadInfoResponseModel model;
  // The cast limits the assignment to the base part of the model, so this line leaves `data`
  // alone.
  static_cast<BaseResponseModel&>(model) = readEnvelope(object, Required::None);
  model.data = readRecord<Data>(object, "data");
  return model;
}

Json LeadInfoResponseModel::toJson() const {
  // The qualified name picks the base's version; a plain toJson() here would call this function
  // again without end.
  Json json = BaseResponseModel::toJson();
  json["data"] = dataToJson(data);
  return json;
}
