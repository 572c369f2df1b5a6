#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "apis/models/request/search_special_account_request_model.h"
#include "apis/models/response/search_special_account_response_model.h"
#include "apis/models/response/select_account_response_model.h"
#include "apis/models/response/step_two_un_select_special_account_response_modal.h"
#include "platform/base/result.h"

// Endpoints of step two: special-number search, selection and un-selection.
class StepTwoApi {
 public:
  template <class T>
  using Done = std::function<void(Result<T>)>;

  static constexpr const char* kPathSearch = "user-api/lead-auth/private/api/search/special-account";
  static constexpr const char* kPathSelect = "user-api/lead-auth/private/api/select/special-account";
  static constexpr const char* kPathUnselect = "user-api/lead-auth/private/api/un-selected/special-account";

  explicit StepTwoApi(QWidget* context) : context_(context) {}

  void searchSpecialAccount(const SearchSpecialAccountRequestModel& request,
                            Done<SearchSpecialAccountResponseModel> done) const;
  void selectSpecialAccount(const QString& accountNumber, bool isPhone, Done<SelectAccountResponseModel> done) const;
  void uselectedSpecialAccount(Done<StepTwoUnSelectSpecialAccountResponseModal> done) const;

 private:
  QPointer<QWidget> context_;
};
