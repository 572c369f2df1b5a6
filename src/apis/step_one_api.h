#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "apis/models/response/step_one_confirm_otp_response_model.h"
#include "apis/models/response/step_one_response_model.h"
#include "platform/base/result.h"

// Endpoints of step one: register, register with a changed phone, confirm the OTP.
class StepOneApi {
 public:
  template <class T>
  using Done = std::function<void(Result<T>)>;

  static constexpr const char* kPathRegister = "user-api/lead-auth/public/api/register";
  static constexpr const char* kPathUpdatePhone = "user-api/lead-auth/public/api/update-phone";
  static constexpr const char* kPathConfirmOtp = "/user-api/lead-auth/public/api/confirmOTP";

  explicit StepOneApi(QWidget* context) : context_(context) {}

  void stepOneSubmit(const QString& phone, const QString& pid, const QString& partnerCode, const QString& referralCode,
                     const QString& campaignId, Done<StepOneResponseModel> done) const;
  void stepOneSubmitChangePhoneNumber(const QString& phone, const QString& pid, const QString& partnerCode,
                                      const QString& referralCode, const QString& campaignId,
                                      Done<StepOneResponseModel> done) const;
  void stepOneConfirmOtp(const QString& phone, const QString& pid, const QString& sessionToConfirmed, const QString& otp,
                         const QString& partnerCode, const QString& referralCode, const QString& campaignId,
                         Done<StepOneConfirmOTPResponseModel> done) const;

  // "MOBILE_KAL/ios" on iOS, "MOBILE_KAL/android" elsewhere.
  static QString clientChannel();

 private:
  void submit(const char* path, const QString& phone, const QString& pid, const QString& partnerCode,
              const QString& referralCode, const QString& campaignId, Done<StepOneResponseModel> done) const;

  QPointer<QWidget> context_;
};
