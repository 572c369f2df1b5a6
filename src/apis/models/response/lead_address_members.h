/*
 * One table pairs fourteen JSON keys with the QString members of a record type D, and both the
 * reader and the writer below hand it to json_reader, so the two directions cannot drift apart in
 * their keys.
 */
#pragma once

#include <QString>
#include <array>
#include <utility>

#include "apis/models/json_reader.h"

// The fourteen permanent- and current-address texts that both lead answers carry, in their order.
template <class D>
constexpr std::array<std::pair<const char*, QString D::*>, 14> leadAddressMembers() {
  // D must have a QString member of each name, or the instantiation does not compile. Keep the 14
  // in the return type equal to the number of rows: with fewer rows the array still compiles, but
  // its tail holds null keys and null member pointers.
  return {{{"residentialAddress", &D::residentialAddress},
           {"residentialWard", &D::residentialWard},
           {"residentialWardCode", &D::residentialWardCode},
           {"residentialDistrict", &D::residentialDistrict},
           {"residentialDistrictCode", &D::residentialDistrictCode},
           {"residentialProvince", &D::residentialProvince},
           {"residentialProvinceCode", &D::residentialProvinceCode},
           {"currentAddress", &D::currentAddress},
           {"currentWard", &D::currentWard},
           {"currentWardCode", &D::currentWardCode},
           {"currentDistrict", &D::currentDistrict},
           {"currentDistrictCode", &D::currentDistrictCode},
           {"currentProvince", &D::currentProvince},
           {"currentProvinceCode", &D::currentProvinceCode}}};
}

template <class D>
void readLeadAddress(const Json& object, D& data) {
  json_reader::readTexts(object, data, leadAddressMembers<D>());
}

template <class D>
void writeLeadAddress(Json& json, const D& data) {
  json_reader::writeTexts(json, data, leadAddressMembers<D>());
}
