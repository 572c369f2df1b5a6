#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "apis/models/request/four_point_one_request_model.h"
#include "apis/models/request/four_point_two_request_model.h"
#include "apis/models/response/base_response_model.h"
#include "apis/models/response/card_info_response_model.h"
#include "apis/models/response/dao_response_model.h"
#include "apis/models/response/finish_response_model.h"
#include "apis/models/response/lead_info_response_model.h"
#include "apis/models/response/lead_info_response_model41.h"
#include "apis/models/response/province_response_model.h"
#include "apis/models/response/step_one_response_model.h"
#include "platform/base/result.h"

// Endpoints of step four: lead data, catalogues, referrer, submissions and the final OTP.
class StepFourApi {
 public:
  template <class T>
  using Done = std::function<void(Result<T>)>;

  static constexpr const char* kPathLeadInfo41 = "user-api/lead-auth/private/api/get-lead";
  static constexpr const char* kPathLeadInfo42 = "user-api/lead-auth/private/api/leadInfo";
  static constexpr const char* kPathProvinceNoBranch = "user-api/static/province/find-all?hasBranch=false";
  static constexpr const char* kPathProvinceBranch = "user-api/static/province/find-all?hasBranch=true";
  static constexpr const char* kPathDao = "user-api/lead-auth/private/api/daoInfo";
  static constexpr const char* kPathFourPointOne = "user-api/lead-auth/private/api/additional/information";
  static constexpr const char* kPathFourPointTwo = "user-api/lead-auth/private/api/stepFourSubmit";
  static constexpr const char* kPathRegisterOtp = "user-api/lead-auth/private/api/registerOTP";
  static constexpr const char* kPathConfirmOtp = "/user-api/lead-auth/private/api/confirmOTP";

  explicit StepFourApi(QWidget* context) : context_(context) {}

  void getLeadInfo41(Done<LeadInfoResponseModel41> done) const;
  void getLeadInfo42(Done<LeadInfoResponseModel> done) const;
  void getProvinceNotHasBranch(Done<ProvinceResponseModel> done) const;
  void getProvinceHasBranch(Done<ProvinceResponseModel> done) const;
  void getListCards(Done<CardInfoResponseModel> done) const;
  // The referrer code travels as the one "daoNumber" query value.
  void getDAO(const QString& code, Done<DAOResponseModel> done) const;
  void submitFourPointOne(const FourPointOneRequestModel& model, Done<BaseResponseModel> done) const;
  void submitFourPointTwo(const FourPointTwoRequestModel& model, Done<BaseResponseModel> done) const;
  // These two use the given context instead of the stored one.
  void registerOTPFinalStep(QWidget* context, Done<StepOneResponseModel> done) const;
  void stepFourConfirmOtp(QWidget* context, const QString& sessionToConfirmed, const QString& otp,
                          Done<FinishResponseModel> done) const;

 private:
  QPointer<QWidget> context_;
};
