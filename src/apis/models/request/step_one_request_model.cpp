/*
 * Builds the registration body as compact JSON text from values the caller has already filled in.
 * The twelve members are written each time, so an attribution value that was never set is sent as
 * "" and not left out.
 */
#include "apis/models/request/step_one_request_model.h"

#include "apis/models/json_reader.h"

QString StepOneRequestModel::toJson() const {
  Json json = Json::object();
  json["phone"] = phone.toStdString();
  json["pid"] = pid.toStdString();
  json["channel"] = channel.toStdString();
  json["partnerCode"] = partnerCode.toStdString();
  json["referralCode"] = referralCode.toStdString();
  json["campaignId"] = campaignId.toStdString();
  json["adjustAdid"] = adjustAdid.toStdString();
  json["adjustNetworkName"] = adjustNetworkName.toStdString();
  json["adjustCampaignName"] = adjustCampaignName.toStdString();
  json["adjustTrackerName"] = adjustTrackerName.toStdString();
  json["adjustAdgroupName"] = adjustAdgroupName.toStdString();
  json["adjustCreativeName"] = adjustCreativeName.toStdString();
  return QString::fromStdString(json_reader::dumpCompact(json));
}
