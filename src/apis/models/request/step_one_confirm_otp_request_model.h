#pragma once

#include <QString>

// Body of the step-one OTP confirmation.
struct StepOneConfirmOTPRequestModel {
  QString phone;
  QString pid;
  QString channel;
  QString sessionToConfirmed;
  QString otp;
  QString partnerCode;
  QString referralCode;
  QString campaignId;
  QString adjustAdid;
  QString adjustNetworkName;
  QString adjustCampaignName;
  QString adjustTrackerName;
  QString adjustAdgroupName;
  QString adjustCreativeName;

  // Compact JSON text of the body, members in body order, non-ASCII written as itself.
  QString toJson() const;
};
