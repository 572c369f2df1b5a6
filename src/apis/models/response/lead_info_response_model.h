/*
 * Holds the leadInfo answer as typed members, with the envelope in the base and the customer's
 * record in `data`. The initialisers on the plain flags and on secretQuestion are the values
 * before anything is read, and Data::fromJson repeats them as its fallbacks, so the two must be
 * changed together.
 */
#pragma once

#include <QString>

#include <optional>

#include "apis/models/response/base_response_model.h"

// Answer of leadInfo: prefills screen 4.2 and names the customer type.
struct LeadInfoResponseModel : BaseResponseModel {
  // The members from residentialAddress to currentProvinceCode are reached through
  // leadAddressMembers, so renaming one or giving it a type other than QString breaks that
  // template.
  struct Data {
    QString type;
    QString phone;
    QString email;
    QString ekycCusType;
    QString residentialAddress;
    QString residentialWard;
    QString residentialWardCode;
    QString residentialDistrict;
    QString residentialDistrictCode;
    QString residentialProvince;
    QString residentialProvinceCode;
    QString currentAddress;
    QString currentWard;
    QString currentWardCode;
    QString currentDistrict;
    QString currentDistrictCode;
    QString currentProvince;
    QString currentProvinceCode;
    QString accountNumber;
    QString receiveCardBranchCode;
    std::optional<bool> isRegisterCard;  // undecided when missing or null
    bool isReceiveAtHome = true;
    QString cardRegister;
    QString userNameRegisterVexa;
    QString emailRegisterVexa;
    QString daoCode;
    QString introducer;
    QString secretQuestion = QStringLiteral("SQM");  // missing or null means "SQM"; a present "" stays ""
    QString answerQuestion;
    bool isKALUserNamelExist = false;
    bool isCanRegisterCardVirtual = false;
    bool isCanRegisterCardCorvaneVirtual = false;
    // Starts as true, unlike the two virtual-card flags above, so a missing key counts as allowed.
    bool isCanRegisterCardOrlentPhysical = true;
    QString nameInCard;
    std::optional<bool> isRegisterCardVirtual;  // undecided when missing or null
    QString onlineFeeAmount;
    QString feeCurrency;
    QString receiveCardBranchProvince;
    QString receiveCardBranchProvinceCode;
    QString receiveCardBranchDistrict;
    QString receiveCardBranchDistrictCode;
    QString receiveCardBranchName;
    QString receiveCardBranchAddress;
    bool isUseCurAddress = false;

    // Only reading is a member; LeadInfoResponseModel::toJson writes the record through a helper
    // local to the .cpp.
    static Data fromJson(const Json& object);
  };

  Data data;

  static LeadInfoResponseModel fromJson(const Json& object);
  Json toJson() const;
};
