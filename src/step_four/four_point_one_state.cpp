/*
 * Turns a get-lead answer into the working 4.1 request, tells whether its addresses are chosen
 * down to the ward, and builds the body to submit. Edits gather in the request copy, except the
 * permanent detail line, which is read from the lead record when the body is built. Both halves
 * must therefore describe the same customer, which takeLead ensures by replacing them together.
 */
#include "step_four/four_point_one_state.h"

#include "step_four/step_four_rules.h"

void FourPointOneState::takeLead(const LeadInfoResponseModel41& answer) {
  lead = answer;
  const LeadInfoResponseModel41::Data& d = lead.data;
  selectedUsesIndex = StepFourRules::usesIndex(d.uses);
  usePermantAddressAsCurrentAddress = d.isUseCurAddress;
  // Filling a fresh model, not the old request, drops whatever an earlier lead or edit left in a
  // field that is not assigned below.
  FourPointOneRequestModel c;
  c.gender = d.gender;
  c.isUSCitizen = false;  // always asked again
  c.residentialProvince = d.residentialProvince;
  c.residentialProvinceCode = d.residentialProvinceCode;
  c.residentialDistrict = d.residentialDistrict;
  c.residentialDistrictCode = d.residentialDistrictCode;
  c.residentialWard = d.residentialWard;
  c.residentialWardCode = d.residentialWardCode;
  c.residentialAddress = d.residentialAddress;
  c.isUseCurAddress = d.isUseCurAddress;
  c.currentProvince = d.currentProvince;
  c.currentProvinceCode = d.currentProvinceCode;
  c.currentDistrict = d.currentDistrict;
  c.currentDistrictCode = d.currentDistrictCode;
  c.currentWard = d.currentWard;
  c.currentWardCode = d.currentWardCode;
  c.currentAddress = d.currentAddress;
  c.uses = d.uses;
  request = c;
}

bool FourPointOneState::addressesComplete() const {
  const FourPointOneRequestModel& c = request;
  // Reads the request's flag, whereas requestToSend reads usePermantAddressAsCurrentAddress;
  // takeLead sets both from one lead value.
  if (!c.isUseCurAddress &&
      (c.currentProvinceCode.isEmpty() || c.currentDistrictCode.isEmpty() || c.currentWardCode.isEmpty()))
    return false;
  return !(c.residentialProvinceCode.isEmpty() || c.residentialDistrictCode.isEmpty() ||
           c.residentialWardCode.isEmpty());
}

FourPointOneRequestModel FourPointOneState::requestToSend() const {
  FourPointOneRequestModel r = request;
  // The permanent detail address is edited inside the get-lead record.
  const QString& permanentDetail = lead.data.residentialAddress;
  r.residentialAddress = permanentDetail;
  // Overwrites only the returned copy, so a current address picked earlier survives in request.
  if (usePermantAddressAsCurrentAddress) {
    r.currentProvince = r.residentialProvince;
    r.currentProvinceCode = r.residentialProvinceCode;
    r.currentDistrict = r.residentialDistrict;
    r.currentDistrictCode = r.residentialDistrictCode;
    r.currentWard = r.residentialWard;
    r.currentWardCode = r.residentialWardCode;
    r.currentAddress = permanentDetail;
  }
  return r;
}
