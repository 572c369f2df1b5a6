#include "apis/step_two_api.h"

#include "apis/endpoint_call.h"
#include "apis/models/request/select_special_account_request_model.h"

void StepTwoApi::searchSpecialAccount(const SearchSpecialAccountRequestModel& request,
                                      Done<SearchSpecialAccountResponseModel> done) const {
  ApiHelper().post(context_.data(), QString::fromLatin1(kPathSearch), request.toJson(),
                   EndpointCall::readModel<SearchSpecialAccountResponseModel>(context_, std::move(done)));
}

void StepTwoApi::selectSpecialAccount(const QString& accountNumber, bool isPhone,
                                      Done<SelectAccountResponseModel> done) const {
  SelectSpecialAccountRequestModel request;
  request.accountNumber = accountNumber;
  request.isPhone = isPhone;
  ApiHelper().post(context_.data(), QString::fromLatin1(kPathSelect), request.toJson(),
                   EndpointCall::readModel<SelectAccountResponseModel>(context_, std::move(done)));
}

void StepTwoApi::uselectedSpecialAccount(Done<StepTwoUnSelectSpecialAccountResponseModal> done) const {
  ApiHelper().post(context_.data(), QString::fromLatin1(kPathUnselect), std::nullopt,
                   EndpointCall::readModel<StepTwoUnSelectSpecialAccountResponseModal>(context_, std::move(done)));
}
