#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "components/ekyc_drop_down_button.h"
#include "helpers/answer_guard.h"
#include "platform/change_notifier.h"
#include "step_two/account_list/ekyc_account_list_model.h"
#include "step_two/select_buttons/ekyc_step_two_select_button_model.h"

struct SearchSpecialAccountResponseModel;

// Shared state of step two (account number): the three-way choice, the tail digits with their
// length range, the special numbers found, the busy flags of the three back-end calls and the
// server's progress code that decides where the flow goes on.
//
// One back-end request at a time: while a search, a selection or the ordinary-number request
// is under way, the other two operations do nothing, so two answers cannot navigate twice.
// An answer acts through the answer guard: at once on the step-two screen shown, on the return
// to it when the fee page covers it (its busy flag set until then), and for a screen that has
// gone it only clears its busy flag; so does a search answer that comes after the person took
// another option.
class EKycStepTwoNotifier : public ChangeNotifier {
  Q_OBJECT
 public:
  using Context = QPointer<QWidget>;

  static inline const QString kPhoneNumberType = QStringLiteral("SPECIAL_NUMBER_TYPE_PHONE_NUMBER");
  static inline const QString kTailNumberType = QStringLiteral("SPECIAL_NUMBER_TYPE_TAIL_NUMBER");

  explicit EKycStepTwoNotifier(QObject* parent = nullptr);

  // The server's progress code, handed over by step one and the step-one OTP; step two
  // continues by it once its choice is made.
  const QString& lastStep() const { return lastStep_; }
  void setLastStep(const QString& lastStep) {
    lastStep_ = lastStep;
    notifyListeners();
  }

  const QString& specialNumberType() const { return specialNumberType_; }
  bool isPhoneNumberMode() const { return specialNumberType_ == kPhoneNumberType; }
  const QString& tailNumber() const { return tailNumber_; }
  bool isLoading() const { return isLoading_; }
  const QList<EKycDropDownButtonModel>& tailNumberTypes() const { return tailNumberTypes_; }
  int selectedTailNumberType() const { return selectedTailNumberType_; }
  const QList<EKycAccountListModel>& accountList() const { return accountList_; }
  bool isLoadingUnselectedAccount() const { return isLoadingUnselectedAccount_; }
  int selectedEKycStepTwoSelectButtonIndex() const { return selectedEKycStepTwoSelectButtonIndex_; }
  const QList<EKycStepTwoSelectButtonModel>& selectButtons() const { return selectButtons_; }
  const QString& selectingAccountNumber() const { return selectingAccountNumber_; }
  QWidget* buildContext() const { return buildContext_.data(); }
  // Whether one of the three back-end calls is under way.
  bool isBusy() const;

  void setSpecialNumberType(const QString& type);
  void setIsLoading(bool isLoading);
  void setIsLoadingUnselectedAccount(bool isLoading);
  void setSelectedEKycStepTwoSelectButtonIndex(int index);
  void setSelectingAccountNumber(const QString& accountNumber);
  void setSelectedTailNumberType(int index);
  // Stored without notifying: the field already shows what was typed.
  void setTailNumber(const QString& text) { tailNumber_ = text; }
  void setBuildContext(QWidget* context) { buildContext_ = context; }

  void initTailNumberTypeDropDownButtonList();

  void searchSpecialAccount(Context context);
  void selectSpecialAccount(Context context, const EKycAccountListModel& model);
  void uselectedSpecialAccount(Context context);
  void navigateStep(Context context);

  void clearData();
  void clearSearchWhenSelectPhoneNumber();
  int getCurrentSelectedAccountLength() const;

  // The route that `lastStep` leads to from step two; none for the codes that lead nowhere.
  static std::optional<QString> routeForLastStep(const QString& lastStep);
  // Range index of the tail search for a text of `length` characters.
  static int tailNumberTypeForLength(int length);
  // The fee as a number, when it reads as one.
  static std::optional<double> readAmount(const QString& amount);

 private:
  // The three back-end calls, each with its busy flag.
  enum class Call { Search, Choice, Decline };
  // A request of `call` for the screen of `context`, whose answer clears the call's busy flag.
  AnswerFor callFor(Context context, Call call);
  // Runs `effect` for the answer through the answer guard, the busy flag cleared first; for a
  // screen that has gone only the flag is cleared.
  void onAnswer(const AnswerFor& answer, std::function<void()> effect);
  void endCall(Call call);
  void onNumberChosen(Context context, const QString& fee);
  void onSearchAnswer(const SearchSpecialAccountResponseModel& answer, const QString& range);
  // Stores the option, counting the changes (without notifying).
  void changeSpecialNumberType(const QString& type);

  QPointer<QWidget> buildContext_;
  QString lastStep_;
  QString specialNumberType_ = kPhoneNumberType;
  quint64 modeChanges_ = 0;  // a search answer is for the option it was asked in
  QString tailNumber_;
  bool isLoading_ = false;
  QList<EKycDropDownButtonModel> tailNumberTypes_;
  int selectedTailNumberType_ = 0;
  QList<EKycAccountListModel> accountList_;
  bool isLoadingUnselectedAccount_ = false;
  int selectedEKycStepTwoSelectButtonIndex_ = 0;
  QList<EKycStepTwoSelectButtonModel> selectButtons_;
  QString selectingAccountNumber_;
};
