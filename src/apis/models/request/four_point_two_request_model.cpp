/*
 * Builds a request body as compact JSON text from a flat record. Texts are copied as they stand,
 * with "" for one never set, while the three yes/no answers keep a third state, so a question not
 * yet decided can be told from one answered with no.
 */
#include "apis/models/request/four_point_two_request_model.h"

#include "apis/models/json_reader.h"

// The assignments follow the body order, not the record order: secretQuestion and
// userNameRegisterVexa come right after receiveCardBranchCode, though the record declares them
// last.
QString FourPointTwoRequestModel::toJson() const {
  Json json = Json::object();
  json["answerQuestion"] = answerQuestion.toStdString();
  json["cardRegister"] = cardRegister.toStdString();
  json["daoCode"] = daoCode.toStdString();
  json["email"] = email.toStdString();
  json["emailRegisterVexa"] = emailRegisterVexa.toStdString();
  // Here and in the two lines below, nullopt, false and true are written as null, false and true.
  // Wrapping both branches in Json gives the conditional a single type.
  json["isReceiveAtHome"] = isReceiveAtHome ? Json(*isReceiveAtHome) : Json(nullptr);
  json["isRegisterCard"] = isRegisterCard ? Json(*isRegisterCard) : Json(nullptr);
  json["isRegisterCardVirtual"] = isRegisterCardVirtual ? Json(*isRegisterCardVirtual) : Json(nullptr);
  json["receiveAtHomeDetail"] = receiveAtHomeDetail.toStdString();
  json["receiveAtHomeDistrict"] = receiveAtHomeDistrict.toStdString();
  json["receiveAtHomeDistrictCode"] = receiveAtHomeDistrictCode.toStdString();
  json["receiveAtHomeProvince"] = receiveAtHomeProvince.toStdString();
  json["receiveAtHomeProvinceCode"] = receiveAtHomeProvinceCode.toStdString();
  json["receiveAtHomeWards"] = receiveAtHomeWards.toStdString();
  json["receiveAtHomeWardsCode"] = receiveAtHomeWardsCode.toStdString();
  json["receiveCardBranchCode"] = receiveCardBranchCode.toStdString();
  json["secretQuestion"] = secretQuestion.toStdString();
  json["userNameRegisterVexa"] = userNameRegisterVexa.toStdString();
  json["receiveCardBranchAddress"] = receiveCardBranchAddress.toStdString();
  json["receiveCardBranchProvince"] = receiveCardBranchProvince.toStdString();
  json["receiveCardBranchProvinceCode"] = receiveCardBranchProvinceCode.toStdString();
  json["receiveCardBranchDistrict"] = receiveCardBranchDistrict.toStdString();
  json["receiveCardBranchDistrictCode"] = receiveCardBranchDistrictCode.toStdString();
  json["receiveCardBranchName"] = receiveCardBranchName.toStdString();
  return QString::fromStdString(json_reader::dumpCompact(json));
}
