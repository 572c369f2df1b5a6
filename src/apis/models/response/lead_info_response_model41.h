/*
 * Holds the get-lead answer, with the envelope in the base and a short record, mostly addresses,
 * in `data`.
 */
#pragma once

#include <QString>

#include "apis/models/response/base_response_model.h"

// Answer of get-lead: prefills screen 4.1. Step four edits the address members of `data`.
struct LeadInfoResponseModel41 : BaseResponseModel {
  struct Data {
    // A text and not a bool, despite its name; it is read and written back without being
    // interpreted.
    QString isEtb;
    QString gender;
    // From here to currentProvinceCode the names and the QString type must match
    // leadAddressMembers.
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
    bool isUseCurAddress = true;
    QString uses;

    static Data fromJson(const Json& object);
  };

  Data data;

  static LeadInfoResponseModel41 fromJson(const Json& object);
  Json toJson() const;
};
