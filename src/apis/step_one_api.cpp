#include "apis/step_one_api.h"

#include "apis/endpoint_call.h"
#include "apis/models/request/step_one_confirm_otp_request_model.h"
#include "apis/models/request/step_one_request_model.h"
#include "helpers/app_config.h"
#include "platform/base/target_platform.h"

namespace {

struct Attribution {
  QString adid, networkName, campaignName, trackerName, adgroupName, creativeName;
};

Attribution attribution() {
  const AppConfig& c = AppConfig::instance();
  auto v = [](const std::optional<QString>& t) { return t.value_or(QString()); };
  return {v(c.adjustAdid()),       v(c.adjustNetworkName()), v(c.adjustCampaignName()),
          v(c.adjustTrackerName()), v(c.adjustAdgroupName()), v(c.adjustCreativeName())};
}

template <class Model>
void fillAttribution(Model& model) {
  const Attribution a = attribution();
  model.adjustAdid = a.adid;
  model.adjustNetworkName = a.networkName;
  model.adjustCampaignName = a.campaignName;
  model.adjustTrackerName = a.trackerName;
  model.adjustAdgroupName = a.adgroupName;
  model.adjustCreativeName = a.creativeName;
}

}  // namespace

QString StepOneApi::clientChannel() {
  return PlatformQuery::isIOS() ? QStringLiteral("MOBILE_KAL/ios") : QStringLiteral("MOBILE_KAL/android");
}

void StepOneApi::submit(const char* path, const QString& phone, const QString& pid, const QString& partnerCode,
                        const QString& referralCode, const QString& campaignId, Done<StepOneResponseModel> done) const {
  StepOneRequestModel request;
  request.phone = phone;
  request.pid = pid;
  request.channel = clientChannel();
  request.partnerCode = partnerCode;
  request.referralCode = referralCode;
  request.campaignId = campaignId;
  fillAttribution(request);
  ApiHelper().post(context_.data(), QString::fromLatin1(path), request.toJson(),
                   EndpointCall::readModel<StepOneResponseModel>(context_, std::move(done)));
}

void StepOneApi::stepOneSubmit(const QString& phone, const QString& pid, const QString& partnerCode,
                               const QString& referralCode, const QString& campaignId,
                               Done<StepOneResponseModel> done) const {
  submit(kPathRegister, phone, pid, partnerCode, referralCode, campaignId, std::move(done));
}

void StepOneApi::stepOneSubmitChangePhoneNumber(const QString& phone, const QString& pid, const QString& partnerCode,
                                                const QString& referralCode, const QString& campaignId,
                                                Done<StepOneResponseModel> done) const {
  submit(kPathUpdatePhone, phone, pid, partnerCode, referralCode, campaignId, std::move(done));
}

void StepOneApi::stepOneConfirmOtp(const QString& phone, const QString& pid, const QString& sessionToConfirmed,
                                   const QString& otp, const QString& partnerCode, const QString& referralCode,
                                   const QString& campaignId, Done<StepOneConfirmOTPResponseModel> done) const {
  StepOneConfirmOTPRequestModel request;
  request.phone = phone;
  request.pid = pid;
  request.channel = clientChannel();
  request.sessionToConfirmed = sessionToConfirmed;
  request.otp = otp;
  request.partnerCode = partnerCode;
  request.referralCode = referralCode;
  request.campaignId = campaignId;
  fillAttribution(request);
  ApiHelper().post(context_.data(), QString::fromLatin1(kPathConfirmOtp), request.toJson(),
                   EndpointCall::readModel<StepOneConfirmOTPResponseModel>(context_, std::move(done)));
}
