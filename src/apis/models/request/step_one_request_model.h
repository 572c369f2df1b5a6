#pragma once

#include <QString>

// Body of register and update-phone; the caller fills the client channel and the attribution values ("" when unset).
struct StepOneRequestModel {
  QString phone;
  QString pid;
  QString channel;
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
