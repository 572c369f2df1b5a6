#include "apis/step_four_api.h"

#include "apis/api_network.h"
#include "apis/endpoint_call.h"
#include "apis/models/request/step_four_otp_confirm_request_model.h"

namespace {
QString path(const char* p) { return QString::fromLatin1(p); }
}  // namespace

void StepFourApi::getLeadInfo41(Done<LeadInfoResponseModel41> done) const {
  ApiHelper().get(context_.data(), path(kPathLeadInfo41),
                  EndpointCall::readModel<LeadInfoResponseModel41>(context_, std::move(done)));
}

void StepFourApi::getLeadInfo42(Done<LeadInfoResponseModel> done) const {
  ApiHelper().get(context_.data(), path(kPathLeadInfo42),
                  EndpointCall::readModel<LeadInfoResponseModel>(context_, std::move(done)));
}

void StepFourApi::getProvinceNotHasBranch(Done<ProvinceResponseModel> done) const {
  ApiHelper().getNoLog(context_.data(), path(kPathProvinceNoBranch),
                       EndpointCall::readModel<ProvinceResponseModel>(context_, std::move(done)));
}

void StepFourApi::getProvinceHasBranch(Done<ProvinceResponseModel> done) const {
  ApiHelper().getNoLog(context_.data(), path(kPathProvinceBranch),
                       EndpointCall::readModel<ProvinceResponseModel>(context_, std::move(done)));
}

void StepFourApi::getListCards(Done<CardInfoResponseModel> done) const {
  ApiHelper().getWithAppendHeaders(context_.data(), {{"isNewAppCardCorvane", "true"}},
                                   EndpointCall::readModel<CardInfoResponseModel>(context_, std::move(done)));
}

void StepFourApi::getDAO(const QString& code, Done<DAOResponseModel> done) const {
  ApiHelper().get(context_.data(), path(kPathDao) + QStringLiteral("?daoNumber=") + ApiNetwork::queryValue(code),
                  EndpointCall::readModel<DAOResponseModel>(context_, std::move(done)));
}

void StepFourApi::submitFourPointOne(const FourPointOneRequestModel& model, Done<BaseResponseModel> done) const {
  ApiHelper().post(context_.data(), path(kPathFourPointOne), model.toJson(),
                   EndpointCall::readModel<BaseResponseModel>(context_, std::move(done)));
}

void StepFourApi::submitFourPointTwo(const FourPointTwoRequestModel& model, Done<BaseResponseModel> done) const {
  ApiHelper().post(context_.data(), path(kPathFourPointTwo), model.toJson(),
                   EndpointCall::readModel<BaseResponseModel>(context_, std::move(done)));
}

void StepFourApi::registerOTPFinalStep(QWidget* context, Done<StepOneResponseModel> done) const {
  ApiHelper().post(context, path(kPathRegisterOtp), std::nullopt,
                   EndpointCall::readModel<StepOneResponseModel>(QPointer<QWidget>(context), std::move(done)));
}

void StepFourApi::stepFourConfirmOtp(QWidget* context, const QString& sessionToConfirmed, const QString& otp,
                                     Done<FinishResponseModel> done) const {
  StepFourOTPConfirmRequestModel request;
  request.sessionToConfirmed = sessionToConfirmed;
  request.otp = otp;
  ApiHelper().post(context, path(kPathConfirmOtp), request.toJson(),
                   EndpointCall::readModel<FinishResponseModel>(QPointer<QWidget>(context), std::move(done)));
}
