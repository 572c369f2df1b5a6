/*
 * Fills the 4.2 request from a lead, applies the choosers' picks to it and produces the body to
 * submit. Picks change request in place, while requestToSend blanks fields only in its own copy,
 * so the screen keeps its answers and a submit can be repeated. Picks run from province downwards:
 * a pick empties the levels beneath it, so that no code of the former parent is left there.
 */
#include "step_four/four_point_two_state.h"

#include "step_four/step_four_rules.h"

bool FourPointTwoState::isTeenCustomer() const { return lead.data.ekycCusType == StepFourRules::kTeenCustomerType; }

FourPointTwoRequestModel FourPointTwoState::requestFromLead(const LeadInfoResponseModel::Data& d,
                                                            const QString& daoCode) {
  FourPointTwoRequestModel t;
  t.answerQuestion = d.answerQuestion;
  t.cardRegister = d.cardRegister;
  t.email = d.email;
  t.emailRegisterVexa = d.emailRegisterVexa;
  t.isReceiveAtHome = d.isReceiveAtHome;
  t.isRegisterCard = d.isRegisterCard;
  t.isRegisterCardVirtual = d.isRegisterCardVirtual;
  t.receiveCardBranchCode = d.receiveCardBranchCode;
  t.receiveCardBranchAddress = d.receiveCardBranchAddress;
  t.receiveCardBranchProvince = d.receiveCardBranchProvince;
  t.receiveCardBranchProvinceCode = d.receiveCardBranchProvinceCode;
  t.receiveCardBranchDistrict = d.receiveCardBranchDistrict;
  t.receiveCardBranchDistrictCode = d.receiveCardBranchDistrictCode;
  t.receiveCardBranchName = d.receiveCardBranchName;
  t.daoCode = daoCode;
  // The card goes to the current address, which is the permanent one when the lead says so.
  const bool permanent = d.isUseCurAddress;
  t.receiveAtHomeDetail = permanent ? d.residentialAddress : d.currentAddress;
  t.receiveAtHomeDistrict = permanent ? d.residentialDistrict : d.currentDistrict;
  t.receiveAtHomeDistrictCode = permanent ? d.residentialDistrictCode : d.currentDistrictCode;
  t.receiveAtHomeProvince = permanent ? d.residentialProvince : d.currentProvince;
  t.receiveAtHomeProvinceCode = permanent ? d.residentialProvinceCode : d.currentProvinceCode;
  t.receiveAtHomeWards = permanent ? d.residentialWard : d.currentWard;
  t.receiveAtHomeWardsCode = permanent ? d.residentialWardCode : d.currentWardCode;
  // A lead without a question code starts with "SQM"; requestToSend blanks it again when the card
  // is declined.
  t.secretQuestion = d.secretQuestion.isEmpty() ? QStringLiteral("SQM") : d.secretQuestion;
  // The flag decides, not the text: when it is false the phone number becomes the user name, even
  // if the lead holds another one.
  t.userNameRegisterVexa = d.isKALUserNamelExist ? d.userNameRegisterVexa : d.phone;
  return t;
}

FourPointTwoRequestModel FourPointTwoState::requestToSend(bool premium) const {
  FourPointTwoRequestModel r = request;
  // The referrer sent is daoNumber; it replaces the code that requestFromLead put into the copy.
  r.daoCode = daoNumber;
  // The address kept in request.email leaves as emailRegisterVexa, and email itself goes out
  // empty.
  r.emailRegisterVexa = request.email;
  r.email.clear();
  // A declined card takes its tier, security question and home delivery with it. The
  // receiveCardBranch fields stay, so a chosen branch is still sent.
  if (r.isRegisterCard == false) {
    r.isRegisterCardVirtual = false;
    r.cardRegister.clear();
    r.answerQuestion.clear();
    r.secretQuestion.clear();
    r.receiveAtHomeDetail.clear();
    r.receiveAtHomeDistrict.clear();
    r.receiveAtHomeDistrictCode.clear();
    r.receiveAtHomeProvince.clear();
    r.receiveAtHomeProvinceCode.clear();
    r.receiveAtHomeWards.clear();
    r.receiveAtHomeWardsCode.clear();
    r.isReceiveAtHome = false;
  }
  const LeadInfoResponseModel::Data& d = lead.data;
  // Each tier has its own permission in the lead. With premium true and
  // isCanRegisterCardCorvaneVirtual false, a "yes" to the virtual card is sent as false, even if
  // isCanRegisterCardVirtual is true.
  if ((premium && !d.isCanRegisterCardCorvaneVirtual) || (!premium && !d.isCanRegisterCardVirtual))
    r.isRegisterCardVirtual = false;
  return r;
}

// Picking the same province again also empties the district and branch.
// errorReceiveCardBrannchCode is left as it is until pickBranch clears it.
void FourPointTwoState::pickBranchProvince(const QString& code, const QString& name) {
  FourPointTwoRequestModel& r = request;
  r.receiveCardBranchProvinceCode = code;
  r.receiveCardBranchProvince = name;
  r.receiveCardBranchDistrict.clear();
  r.receiveCardBranchDistrictCode.clear();
  r.receiveCardBranchCode.clear();
  r.receiveCardBranchAddress.clear();
  r.receiveCardBranchName.clear();
}

void FourPointTwoState::pickBranchDistrict(const QString& code, const QString& name) {
  FourPointTwoRequestModel& r = request;
  r.receiveCardBranchDistrictCode = code;
  r.receiveCardBranchDistrict = name;
  r.receiveCardBranchCode.clear();
  r.receiveCardBranchAddress.clear();
  r.receiveCardBranchName.clear();
}

// Stores the three values as handed in, without comparing them with the province and district held
// in request.
void FourPointTwoState::pickBranch(const QString& code, const QString& address, const QString& name) {
  FourPointTwoRequestModel& r = request;
  r.receiveCardBranchCode = code;
  r.receiveCardBranchAddress = address;
  r.receiveCardBranchName = name;
  errorReceiveCardBrannchCode = false;
}

// The detail line receiveAtHomeDetail and its mark isReceiveAtCurrentAddressAddressError are kept.
// The district and ward marks go although both levels are now empty, so a later check has to set
// them again.
void FourPointTwoState::pickHomeProvince(const QString& code, const QString& name) {
  FourPointTwoRequestModel& r = request;
  r.receiveAtHomeProvinceCode = code;
  r.receiveAtHomeProvince = name;
  r.receiveAtHomeDistrict.clear();
  r.receiveAtHomeDistrictCode.clear();
  r.receiveAtHomeWards.clear();
  r.receiveAtHomeWardsCode.clear();
  isReceiveAtCurrentAddressProvinceError = false;
  isReceiveAtCurrentAddressDistrictError = false;
  isReceiveAtCurrentAddressWardError = false;
}

void FourPointTwoState::pickHomeDistrict(const QString& code, const QString& name) {
  FourPointTwoRequestModel& r = request;
  r.receiveAtHomeDistrictCode = code;
  r.receiveAtHomeDistrict = name;
  r.receiveAtHomeWards.clear();
  r.receiveAtHomeWardsCode.clear();
  isReceiveAtCurrentAddressDistrictError = false;
  isReceiveAtCurrentAddressWardError = false;
}

void FourPointTwoState::pickHomeWard(const QString& code, const QString& name) {
  FourPointTwoRequestModel& r = request;
  r.receiveAtHomeWardsCode = code;
  r.receiveAtHomeWards = name;
  isReceiveAtCurrentAddressWardError = false;
}
