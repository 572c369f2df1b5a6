#pragma once

#include <QString>

// Body of screen 4.1: personal data, addresses and account purpose.
struct FourPointOneRequestModel {
  QString gender;
  bool isUSCitizen = false;
  QString residentialProvince;
  QString residentialProvinceCode;
  QString residentialDistrict;
  QString residentialDistrictCode;
  QString residentialWard;
  QString residentialWardCode;
  QString residentialAddress;
  bool isUseCurAddress = false;
  QString currentProvince;
  QString currentDistrict;
  QString currentWard;
  QString currentProvinceCode;
  QString currentDistrictCode;
  QString currentWardCode;
  QString currentAddress;
  QString uses;

  // Compact JSON text of the body, members in body order, non-ASCII written as itself.
  QString toJson() const;
};
