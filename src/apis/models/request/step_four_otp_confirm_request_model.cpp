/*
 * Writes the session and the one-time code as JSON strings, so a code like 012345 keeps its
 * leading zero.
 */
#include "apis/models/request/step_four_otp_confirm_request_model.h"

#include "apis/models/json_reader.h"

QString StepFourOTPConfirmRequestModel::toJson() const {
  Json json = Json::object();
  json["sessionToConfirmed"] = sessionToConfirmed.toStdString();
  json["otp"] = otp.toStdString();
  return QString::fromStdString(json_reader::dumpCompact(json));
}
