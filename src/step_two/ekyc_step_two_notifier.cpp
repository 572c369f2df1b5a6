/*
 * Keeps the state behind the account-number step and runs its three requests: the search or direct
 * use of the phone number, the choice of a found number, and the decline. Each one checks isBusy,
 * raises its own flag and takes a token from callFor; the answer goes back through onAnswer, which
 * ends the call and runs the effect. An accepted number or decline registers events and ends in
 * navigateStep, which resets the state and pushes the route read from lastStep_. A tail search
 * instead fills the account list and its length buttons.
 */
#include "step_two/ekyc_step_two_notifier.h"

#include <QLocale>

#include <cmath>

#include "apis/endpoint_call.h"
#include "apis/step_two_api.h"
#include "helpers/answer_guard.h"
#include "helpers/event_helper.h"
#include "helpers/navigator_helper.h"
#include "platform/base/log.h"
#include "platform/state_registry.h"
#include "step_one/ekyc_step_one_notifier.h"
#include "utils/amount_format.h"

namespace {

// Compared exactly, case included. A result can be ok and still carry another status, so the
// answers below test both before they act.
const QString kSuccess = QStringLiteral("SUCCESS");
const QString kNumberInput = QStringLiteral("REGISTER_ESODEP_NUMBER_INPUT");
const QString kNumberInputAdj = QStringLiteral("REGISTER_ESODEP_NUMBER_INPUT_INS_ADJ");
const QString kChooseAccount = QStringLiteral("REGISTER_ESODEP_CHOOSE_ACCOUNT");
const QString kAccountType = QStringLiteral("account_type");
const QString kAccountLength = QStringLiteral("account_length");

// Label of the length group of the numbers with `length` digits.
QString groupName(int length) {
  // Only length 3 takes the fixed label; any other length goes into the template, so 7 gives "TK 7
  // ký tự".
  if (length == 3) return QStringLiteral("TK 3 - 4 ký tự");
  return QStringLiteral("TK %1 ký tự").arg(length);
}

// Registers two events with the same length; they differ in name and in the value sent as account
// type.
void sendInputEvents(const QString& type, const QString& adjType, const QString& length) {
  EventHelper::registerEvents(kNumberInput, {EventKeyValue(kAccountType, type), EventKeyValue(kAccountLength, length)});
  EventHelper::registerEvents(kNumberInputAdj,
                              {EventKeyValue(kAccountType, adjType), EventKeyValue(kAccountLength, length)});
}

}  // namespace

EKycStepTwoNotifier::EKycStepTwoNotifier(QObject* parent) : ChangeNotifier(parent) {
  // Built here too, so that a search before the screen ever showed still has its ranges.
  initTailNumberTypeDropDownButtonList();
}

bool EKycStepTwoNotifier::isBusy() const {
  // The choice request has no bool of its own: a non-empty selectingAccountNumber_ is its flag, so
  // a number must be stored there for the choice to count as busy.
  return isLoading_ || isLoadingUnselectedAccount_ || !selectingAccountNumber_.isEmpty();
}

void EKycStepTwoNotifier::setSpecialNumberType(const QString& type) {
  changeSpecialNumberType(type);
  notifyListeners();
}

void EKycStepTwoNotifier::changeSpecialNumberType(const QString& type) {
  // Counts real changes only, so setting the same option again leaves a running search valid.
  // Going from tail to phone and back adds two, so an answer from the first tail period no longer
  // matches although the type string does.
  if (type != specialNumberType_) ++modeChanges_;
  specialNumberType_ = type;
}

void EKycStepTwoNotifier::setIsLoading(bool isLoading) {
  isLoading_ = isLoading;
  notifyListeners();
}

void EKycStepTwoNotifier::setIsLoadingUnselectedAccount(bool isLoading) {
  isLoadingUnselectedAccount_ = isLoading;
  notifyListeners();
}

void EKycStepTwoNotifier::setSelectedEKycStepTwoSelectButtonIndex(int index) {
  selectedEKycStepTwoSelectButtonIndex_ = index;
  notifyListeners();
}

void EKycStepTwoNotifier::setSelectingAccountNumber(const QString& accountNumber) {
  selectingAccountNumber_ = accountNumber;
  notifyListeners();
}

void EKycStepTwoNotifier::setSelectedTailNumberType(int index) {
  selectedTailNumberType_ = index;
  notifyListeners();
}

void EKycStepTwoNotifier::initTailNumberTypeDropDownButtonList() {
  // The position in this list is the index kept in selectedTailNumberType_ and returned by
  // tailNumberTypeForLength, and the third value is sent as the search range. Reordering the rows
  // means changing that method too.
  tailNumberTypes_ = {
      {0, QStringLiteral("3 đến 6 số"), QStringLiteral("3-6")},
      {1, QStringLiteral("7 đến 9 số"), QStringLiteral("7-9")},
      {2, QStringLiteral("10 đến 12 số"), QStringLiteral("10-12")},
      {3, QStringLiteral("13 đến 15 số"), QStringLiteral("13-15")},
  };
}

int EKycStepTwoNotifier::tailNumberTypeForLength(int length) {
  // A length of 8 gives index 1, the range "7-9". Whatever fits none of the three tests, such as
  // 0, 5 or 16, falls to index 0.
  if (length >= 7 && length <= 9) return 1;
  if (length >= 10 && length <= 12) return 2;
  if (length >= 13 && length <= 15) return 3;
  return 0;
}

std::optional<double> EKycStepTwoNotifier::readAmount(const QString& amount) { return AmountFormat::read(amount); }

void EKycStepTwoNotifier::searchSpecialAccount(Context context) {
  // Tested before the flag is raised; the other way round the method would block itself.
  if (isBusy()) return;
  setIsLoading(true);
  // Old results go before the request is sent, so a failed or refused search leaves an empty list
  // rather than numbers found for other digits.
  accountList_.clear();
  selectButtons_.clear();
  notifyListeners();

  QPointer<EKycStepTwoNotifier> self(this);
  const StepTwoApi api(context.data());
  const AnswerFor answerFor = callFor(context, Call::Search);
  if (isPhoneNumberMode()) {
    const QString phone = lookupState<EKycStepOneNotifier>().phoneNumber();
    // In phone mode nothing is searched: the number from step one is selected directly, and
    // acceptance leads straight on to the next step.
    api.selectSpecialAccount(phone, true, [self, answerFor](Result<SelectAccountResponseModel> answer) {
      if (!self) return;
      const Context context = answerFor.context();
      const auto result = EndpointCall::withStatus(std::move(answer));
      if (!result.ok()) {
        Log::write(QStringLiteral("Taking the phone number as account number failed: ") + result.error());
        EndpointCall::showUnshownFailure(context, result);
      }
      const bool accepted = result.ok() && result->status == kSuccess;
      self->onAnswer(answerFor, [self, context, accepted] {
        if (!accepted) return;
        // The length is the constant "10" here, not measured from the phone number.
        sendInputEvents(QStringLiteral("lucky_account"), QStringLiteral("Phonenumber"), QStringLiteral("10"));
        self->navigateStep(context);
      });
    });
    return;
  }

  SearchSpecialAccountRequestModel request;
  // An index outside the list yields an empty range instead of an out-of-bounds read.
  request.range = selectedTailNumberType_ >= 0 && selectedTailNumberType_ < tailNumberTypes_.size()
                      ? tailNumberTypes_.at(selectedTailNumberType_).value
                      : QString();
  request.suffix = tailNumber_;
  request.isPhone = false;
  // Range and mode count are copied at the time of the request, because both members can change
  // while the answer is awaited.
  api.searchSpecialAccount(request, [self, answerFor, range = request.range, mode = modeChanges_](
                                        Result<SearchSpecialAccountResponseModel> result) {
    if (!self) return;
    const Context context = answerFor.context();
    if (!result.ok()) {
      Log::write(QStringLiteral("Special-number search failed: ") + result.error());
      // After a change of option the failure is still logged, but no longer shown for a search the
      // person has left.
      if (mode == self->modeChanges_) EndpointCall::showUnshownFailure(context, result);
    }
    // Called for late and failed answers too, since this is what ends the call and lowers
    // isLoading_. The mode is compared again inside the effect because the effect can run later
    // than the answer arrives.
    self->onAnswer(answerFor, [self, result, range, mode] {
      if (mode != self->modeChanges_) {
        // The person took another option meanwhile: this answer is not for what the page asks.
        Log::write(QStringLiteral("A special-number answer for an option left meanwhile is dropped"));
      } else if (result.ok()) {
        self->onSearchAnswer(result.value(), range);
      }
    });
  });
}

void EKycStepTwoNotifier::onSearchAnswer(const SearchSpecialAccountResponseModel& answer, const QString& range) {
  // Any other status adds nothing and only notifies, so the screen draws the lists emptied at the
  // start of the search.
  if (answer.status == kSuccess) {
    sendInputEvents(QStringLiteral("lucky_account"), QStringLiteral("esodep"), range);
    // Flattens the groups into one list in rising length, each entry carrying its length. If only
    // 7 and 9 digits have numbers, the buttons become index 0 with value "7" and index 1 with
    // value "9".
    for (int length = 3; length <= 15; ++length) {
      const QList<DataItem>& items = answer.data.ofLength(length);
      if (items.isEmpty()) continue;
      for (const DataItem& item : items)
        accountList_.append({0, item.account, item.onlineFeeAmount, item.offlineFeeAmount, length});
      // The size is read before the append, so it equals the position the new button will have.
      selectButtons_.append({static_cast<int>(selectButtons_.size()), groupName(length), QString::number(length)});
    }
    if (!selectButtons_.isEmpty()) selectedEKycStepTwoSelectButtonIndex_ = 0;
  }
  notifyListeners();
}

void EKycStepTwoNotifier::selectSpecialAccount(Context context, const EKycAccountListModel& model) {
  if (isBusy()) return;
  // Listeners run inside this call and model is read again after it, so the entry it refers to
  // must outlive the notification.
  setSelectingAccountNumber(model.accountNumber);
  QPointer<EKycStepTwoNotifier> self(this);
  const AnswerFor answerFor = callFor(context, Call::Choice);
  StepTwoApi(context.data())
      .selectSpecialAccount(model.accountNumber, isPhoneNumberMode(),
                            [self, answerFor, fee = model.fee](Result<SelectAccountResponseModel> answer) {
                              if (!self) return;
                              const Context context = answerFor.context();
                              const auto result = EndpointCall::withStatus(std::move(answer));
                              if (!result.ok()) {
                                Log::write(QStringLiteral("Special-number selection failed: ") + result.error());
                                EndpointCall::showUnshownFailure(context, result);
                              }
                              const bool accepted = result.ok() && result->status == kSuccess;
                              self->onAnswer(answerFor, [self, context, fee, accepted] {
                                if (accepted) self->onNumberChosen(context, fee);
                              });
                            });
}

void EKycStepTwoNotifier::onNumberChosen(Context context, const QString& fee) {
  // A fee that does not read as a number is not claimed to be free.
  const std::optional<double> amount = readAmount(fee);
  // A fee read as 0 is reported as "no" for paid; one read as 500 and one that cannot be read both
  // give "yes".
  const bool free = amount && *amount == 0.0;
  EventHelper::registerEvent(kChooseAccount, QStringLiteral("luckyaccount_paid"),
                             free ? QStringLiteral("no") : QStringLiteral("yes"));
  navigateStep(context);
}

void EKycStepTwoNotifier::uselectedSpecialAccount(Context context) {
  if (isBusy()) return;
  setIsLoadingUnselectedAccount(true);
  QPointer<EKycStepTwoNotifier> self(this);
  const AnswerFor answerFor = callFor(context, Call::Decline);
  StepTwoApi(context.data())
      .uselectedSpecialAccount([self, answerFor](Result<StepTwoUnSelectSpecialAccountResponseModal> answer) {
        if (!self) return;
        const Context context = answerFor.context();
        const auto result = EndpointCall::withStatus(std::move(answer));
        if (!result.ok()) {
          Log::write(QStringLiteral("Declining a special number failed: ") + result.error());
          EndpointCall::showUnshownFailure(context, result);
        }
        const bool accepted = result.ok() && result->status == kSuccess;
        self->onAnswer(answerFor, [self, context, accepted] {
          if (!accepted) return;
          // The length is left empty because no special number was picked.
          sendInputEvents(QStringLiteral("normal_account"), QStringLiteral("normal_account"), QString());
          self->navigateStep(context);
        });
      });
}

AnswerFor EKycStepTwoNotifier::callFor(Context context, Call call) {
  QPointer<EKycStepTwoNotifier> self(this);
  // The token can outlive this object, so the callback looks at the QPointer before it touches the
  // flag.
  return AnswerFor(context.data(), [self, call] {
    if (self) self->endCall(call);
  });
}

void EKycStepTwoNotifier::onAnswer(const AnswerFor& answer, std::function<void()> effect) {
  QPointer<EKycStepTwoNotifier> self(this);
  // The effects use their own captured pointer without testing it; this test, made when the effect
  // runs, covers them.
  answer.endCall([self, effect = std::move(effect)] {
    if (self) effect();
  });
}

void EKycStepTwoNotifier::endCall(Call call) {
  // Each setter notifies, so the busy sign disappears from the screen at once. A new Call value
  // needs its case here, or its flag would stay set and isBusy would block all later requests.
  switch (call) {
    case Call::Search:
      return setIsLoading(false);
    case Call::Choice:
      return setSelectingAccountNumber(QString());
    case Call::Decline:
      return setIsLoadingUnselectedAccount(false);
  }
}

std::optional<QString> EKycStepTwoNotifier::routeForLastStep(const QString& lastStep) {
  const QString stepThree = QStringLiteral("/step_three");
  // Trimming serves this emptiness test only; the comparisons below use the code as given, so "
  // 3-3" with a leading space matches none of them.
  if (lastStep.trimmed().isEmpty()) return stepThree;
  // Matches by first character, so "1", "1-2" and "2-1" all lead to step three, while the codes
  // starting with 3 or 4 must match in full. "3-4" or "5" gives no route.
  if (lastStep.startsWith(QLatin1Char('1')) || lastStep.startsWith(QLatin1Char('2'))) return stepThree;
  if (lastStep == QLatin1String("3-0") || lastStep == QLatin1String("3-1") || lastStep == QLatin1String("3-2"))
    return stepThree;
  if (lastStep == QLatin1String("3-3")) return QStringLiteral("/step_four_point_one");
  if (lastStep == QLatin1String("4-1") || lastStep == QLatin1String("4-2")) return QStringLiteral("/step_four_point_two");
  return std::nullopt;
}

void EKycStepTwoNotifier::navigateStep(Context /*context*/) {
  // May come before the route is worked out because clearData leaves lastStep_ alone. It does not
  // notify either, which is why this method does so once at the end.
  clearData();
  const std::optional<QString> route = routeForLastStep(lastStep_);
  // Only through the step-two screen that was shown last, while the person is on it.
  if (route) NavigatorHelper::pushNamed(buildContext_.data(), *route);
  // The screen stays in the stack (or on top, when nothing leads on): let it show the cleared state.
  notifyListeners();
}

void EKycStepTwoNotifier::clearData() {
  // Goes through the counting method, so leaving tail mode here also outdates a search still under
  // way. The flags are then written directly rather than by their setters, which would show
  // listeners a half-cleared state.
  changeSpecialNumberType(kPhoneNumberType);
  tailNumber_.clear();
  isLoading_ = false;
  selectedTailNumberType_ = 0;
  accountList_.clear();
  isLoadingUnselectedAccount_ = false;
  selectedEKycStepTwoSelectButtonIndex_ = 0;
  selectButtons_.clear();
  selectingAccountNumber_.clear();
}

void EKycStepTwoNotifier::clearSearchWhenSelectPhoneNumber() {
  // Unlike clearData, this leaves the three busy flags as they are: a running request keeps
  // blocking new ones until its own answer ends it, and the raised mode count makes a tail
  // search's answer be dropped.
  changeSpecialNumberType(kPhoneNumberType);
  tailNumber_.clear();
  selectedTailNumberType_ = 0;
  accountList_.clear();
  selectButtons_.clear();
  selectedEKycStepTwoSelectButtonIndex_ = 0;
  notifyListeners();
}

int EKycStepTwoNotifier::getCurrentSelectedAccountLength() const {
  const int i = selectedEKycStepTwoSelectButtonIndex_;
  // Returns 0 for no valid selection or a value that is not a number; the groups start at 3, so 0
  // cannot be mistaken for one. With buttons "7" and "9", index 1 gives 9.
  if (i < 0 || i >= selectButtons_.size()) return 0;
  bool ok = false;
  const int length = selectButtons_.at(i).value.toInt(&ok, 10);
  return ok ? length : 0;
}
