#pragma once

#include <QList>
#include <QString>

#include "apis/models/request/four_point_two_request_model.h"
#include "apis/models/response/ekyc_card.h"
#include "apis/models/response/lead_info_response_model.h"

// What screen 4.2 works on: the lead record, the working copy of the 4.2 request, the chosen
// tier and the cards shown for it, the answers to the card questions, the referrer and the
// screen's error texts and marks. The step's state object notifies its changes.
class FourPointTwoState {
 public:
  LeadInfoResponseModel lead;
  FourPointTwoRequestModel request;

  bool isLoaded = false;
  // The last load ended in a failure (cleared when the next one starts).
  bool isFailed = false;

  int selectedIndexOpenOrlentOrCorvane = 0;
  QList<EKycCard> shownCards;
  int openOrlentCard = -1;
  int openVirtualCard = -1;
  int receiveCardAt = 0;
  bool isReceiveAtCurrentAddressProvinceError = false;
  bool isReceiveAtCurrentAddressDistrictError = false;
  bool isReceiveAtCurrentAddressWardError = false;
  bool isReceiveAtCurrentAddressAddressError = false;
  bool errorReceiveCardBrannchCode = false;
  bool shouldEnableUserNameRegisterVexa = true;
  QString emailError;
  QString userNameError;
  QString errCardRegister;
  QString errorVirtualCard;
  QString answerError;
  QString cardGiftUrl;
  QString daoNumber;
  QString daoName;
  QString daoError;
  bool isDaoEditable = true;

  // The lead names a customer aged 15 to 18.
  bool isTeenCustomer() const;
  // The request copy a lead starts with, the referrer code `daoCode` in it.
  static FourPointTwoRequestModel requestFromLead(const LeadInfoResponseModel::Data& d, const QString& daoCode);
  // The 4.2 body the submit sends, built from the copy as it stands, for the tier `premium`.
  FourPointTwoRequestModel requestToSend(bool premium) const;

  // Picks of the choosers; each level clears the levels below it.
  void pickBranchProvince(const QString& code, const QString& name);
  void pickBranchDistrict(const QString& code, const QString& name);
  void pickBranch(const QString& code, const QString& address, const QString& name);
  // Each pick of the home address clears the error marks of its level and below.
  void pickHomeProvince(const QString& code, const QString& name);
  void pickHomeDistrict(const QString& code, const QString& name);
  void pickHomeWard(const QString& code, const QString& name);
};
