#pragma once

#include <QString>

#include <optional>

// Body of screen 4.2. The body order differs from the record order after `receiveCardBranchCode`.
struct FourPointTwoRequestModel {
  QString answerQuestion;
  QString cardRegister;
  QString daoCode;
  QString email;
  QString emailRegisterVexa;
  std::optional<bool> isReceiveAtHome;  // null when undecided
  std::optional<bool> isRegisterCard;  // null when undecided
  std::optional<bool> isRegisterCardVirtual;  // null when undecided
  QString receiveAtHomeDetail;
  QString receiveAtHomeDistrict;
  QString receiveAtHomeDistrictCode;
  QString receiveAtHomeProvince;
  QString receiveAtHomeProvinceCode;
  QString receiveAtHomeWards;
  QString receiveAtHomeWardsCode;
  QString receiveCardBranchCode;
  QString receiveCardBranchAddress;
  QString receiveCardBranchProvince;
  QString receiveCardBranchProvinceCode;
  QString receiveCardBranchDistrict;
  QString receiveCardBranchDistrictCode;
  QString receiveCardBranchName;
  QString secretQuestion;
  QString userNameRegisterVexa;

  // Compact JSON text of the body, members in body order, non-ASCII written as itself.
  QString toJson() const;
};
