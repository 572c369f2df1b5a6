#include "step_four/ekyc_step_four_notifier.h"

#include <QVariantMap>

#include "apis/endpoint_call.h"
#include "apis/step_four_api.h"
#include "flow/onboarding_session.h"
#include "helpers/answer_guard.h"
#include "helpers/app_config.h"
#include "helpers/dialog_helper.h"
#include "helpers/event_helper.h"
#include "helpers/navigator_helper.h"
#include "helpers/toast_helper.h"
#include "platform/base/log.h"
#include "step_four/confirm/ekyc_step_four_confirm.h"
#include "step_four/confirm/ekyc_step_four_confirm1518.h"

namespace {

const QString kSuccess = QStringLiteral("SUCCESS");

bool isSuccess(const Result<BaseResponseModel>& answer) { return answer.ok() && answer->status == kSuccess; }

void logFailure(const char* what, const QString& error) {
  Log::write(QLatin1String(what) + QStringLiteral(" failed: ") + error);
}
}  // namespace

bool EKycStepFourNotifier::isPremiumChosen() const {
  return catalogues_.hasGmcCard && two_.selectedIndexOpenOrlentOrCorvane == 1;
}

bool EKycStepFourNotifier::isCardOffered() const { return !(catalogues_.isCardsLoaded && two_.shownCards.isEmpty()); }

bool EKycStepFourNotifier::isPhysicalCardAllowed() const {
  if (!two_.isLoaded || !isCardOffered()) return false;
  return two_.lead.data.isCanRegisterCardOrlentPhysical;
}

bool EKycStepFourNotifier::isVirtualCardAllowed() const {
  if (two_.openOrlentCard > 0 || !two_.isLoaded || !isCardOffered()) return false;
  const LeadInfoResponseModel::Data& d = two_.lead.data;
  return isPremiumChosen() ? d.isCanRegisterCardCorvaneVirtual : d.isCanRegisterCardVirtual;
}

// ---- Setters ----

void EKycStepFourNotifier::setErrorGender() {
  one_.errorGender = false;
  notifyListeners();
}

void EKycStepFourNotifier::setUsePermantAddressAsCurrentAddress(bool value) {
  one_.usePermantAddressAsCurrentAddress = value;
  notifyListeners();
}

void EKycStepFourNotifier::checkUsePermantAddressAsCurrentAddress() {
  setUsePermantAddressAsCurrentAddress(!one_.usePermantAddressAsCurrentAddress);
  one_.request.isUseCurAddress = one_.usePermantAddressAsCurrentAddress;
}

void EKycStepFourNotifier::setSelectedUsesIndex(int index) {
  one_.selectedUsesIndex = index;
  notifyListeners();
}

void EKycStepFourNotifier::setResidentalFourPointOneAddressError(bool value) {
  one_.residentalFourPointOneAddressError = value;
  notifyListeners();
}

void EKycStepFourNotifier::setCurrentFourPointOneAddressError(bool value) {
  one_.currentFourPointOneAddressError = value;
  notifyListeners();
}

void EKycStepFourNotifier::setCurrentFourPointOneCityError() {
  one_.currentFourPointOneCityError = false;
  notifyListeners();
}

void EKycStepFourNotifier::setCurrentFourPointOneDistrictError() {
  one_.currentFourPointOneDistrictError = false;
  notifyListeners();
}

void EKycStepFourNotifier::setCurrentFourPointOneWardError() {
  one_.currentFourPointOneWardError = false;
  notifyListeners();
}

void EKycStepFourNotifier::setIsLoading(bool value) {
  isLoading_ = value;
  notifyListeners();
}

void EKycStepFourNotifier::setReceiveCardAt(int value) {
  two_.receiveCardAt = value;
  notifyListeners();
}

void EKycStepFourNotifier::setOpenOrlentCard(int value) {
  two_.openOrlentCard = value;
  notifyListeners();
}

void EKycStepFourNotifier::setOpenVirtualCard(int value) {
  two_.openVirtualCard = value;
  notifyListeners();
}

void EKycStepFourNotifier::setShouldEnableUserNameRegisterVexa(bool value) {
  two_.shouldEnableUserNameRegisterVexa = value;
  notifyListeners();
}

void EKycStepFourNotifier::setCardGiftUrl(const QString& url) {
  two_.cardGiftUrl = url;
  notifyListeners();
}

void EKycStepFourNotifier::setDaoNumber(const QString& code) { two_.daoNumber = code; }

void EKycStepFourNotifier::setErrCardRegister() {
  two_.errCardRegister.clear();
  notifyListeners();
}

void EKycStepFourNotifier::setErrorVirtualCard() {
  two_.errorVirtualCard.clear();
  notifyListeners();
}

void EKycStepFourNotifier::setErrorReceiveCardBrannchCode() {
  two_.errorReceiveCardBrannchCode = false;
  notifyListeners();
}

void EKycStepFourNotifier::setIsReceiveAtCurrentAddressProvinceError() {
  two_.isReceiveAtCurrentAddressProvinceError = false;
  notifyListeners();
}

void EKycStepFourNotifier::setIsReceiveAtCurrentAddressDistrictError() {
  two_.isReceiveAtCurrentAddressDistrictError = false;
  notifyListeners();
}

void EKycStepFourNotifier::setIsReceiveAtCurrentAddressWardError() {
  two_.isReceiveAtCurrentAddressWardError = false;
  notifyListeners();
}

void EKycStepFourNotifier::setIsReceiveAtCurrentAddressAddressError(bool value) {
  two_.isReceiveAtCurrentAddressAddressError = value;
  notifyListeners();
}

void EKycStepFourNotifier::setSelectedIndexOpenOrlentOrCorvane(int index) {
  two_.selectedIndexOpenOrlentOrCorvane = index;
  two_.shownCards = QList<EKycCard>();
  FourPointTwoRequestModel& t = two_.request;
  if (index == 0) {
    setOpenOrlentCard(-1);
    if (const EKycCard* card = catalogues_.firstCardOf(false)) {
      t.cardRegister = card->cardType;
      two_.shownCards.append(*card);
    } else {
      t.isRegisterCard = false;
      t.cardRegister.clear();
    }
  } else if (index == 1) {
    setOpenOrlentCard(0);
    if (const EKycCard* card = catalogues_.firstCardOf(true)) {
      t.cardRegister = card->cardType;
      t.isRegisterCard = true;
      t.isReceiveAtHome = true;
      setReceiveCardAt(0);
      two_.shownCards.append(*card);
    }
  }
  notifyListeners();
}

// ---- Picks of the 4.2 choosers ----

void EKycStepFourNotifier::setReceiveCardBranchProvince(const QString& code, const QString& name) {
  two_.pickBranchProvince(code, name);
  notifyListeners();
}

void EKycStepFourNotifier::setReceiveCardBranchDistrict(const QString& code, const QString& name) {
  two_.pickBranchDistrict(code, name);
  notifyListeners();
}

void EKycStepFourNotifier::setReceiveCardBranch(const QString& code, const QString& address, const QString& name) {
  two_.pickBranch(code, address, name);
  notifyListeners();
}

void EKycStepFourNotifier::setReceiveAtHomeProvince(const QString& code, const QString& name) {
  two_.pickHomeProvince(code, name);
  notifyListeners();
}

void EKycStepFourNotifier::setReceiveAtHomeDistrict(const QString& code, const QString& name) {
  two_.pickHomeDistrict(code, name);
  notifyListeners();
}

void EKycStepFourNotifier::setReceiveAtHomeWard(const QString& code, const QString& name) {
  two_.pickHomeWard(code, name);
  notifyListeners();
}

// ---- Loads ----

void EKycStepFourNotifier::loadCatalogues(Context context, std::function<void(bool ok)> done) {
  QPointer<EKycStepFourNotifier> self(this);
  StepFourApi(context.data()).getProvinceNotHasBranch([self, context, done](Result<ProvinceResponseModel> plain) {
    if (!self) return;
    if (!plain.ok()) {
      logFailure("Address catalogue", plain.error());
      EndpointCall::showUnshownFailure(context, plain);
      return done(false);
    }
    self->catalogues_.provinceInfos = plain->data.provinceInfos;
    StepFourApi(context.data()).getProvinceHasBranch([self, context, done](Result<ProvinceResponseModel> branches) {
      if (!self) return;
      if (!branches.ok()) {
        logFailure("Branch catalogue", branches.error());
        EndpointCall::showUnshownFailure(context, branches);
        return done(false);
      }
      self->catalogues_.provinceInfosHasBrannch = branches->data.provinceInfos;
      done(true);
    });
  });
}

void EKycStepFourNotifier::loadLeadInfo41(Context context) {
  one_.isLoaded = false;
  one_.isFailed = false;
  QPointer<EKycStepFourNotifier> self(this);
  auto fail = [self] {
    if (!self) return;
    self->one_.isFailed = true;
    self->notifyListeners();
  };
  StepFourApi(context.data()).getLeadInfo41([self, context, fail](Result<LeadInfoResponseModel41> answer) {
    if (!self) return;
    if (!answer.ok()) {
      logFailure("Lead data of screen 4.1", answer.error());
      EndpointCall::showUnshownFailure(context, answer);
      return fail();
    }
    self->one_.takeLead(answer.value());
    self->loadCatalogues(context, [self, fail](bool ok) {
      if (!self) return;
      if (!ok) return fail();
      self->one_.isLoaded = true;
      self->notifyListeners();
    });
  });
}

void EKycStepFourNotifier::loadLeadInfo42(Context context) {
  two_.isLoaded = false;
  two_.isFailed = false;
  // The load builds the request anew and asks for the cards again: the cards and the tier of
  // an earlier load no longer belong to it. Kept, they would show a card the request does not
  // ask for, and hide the line of a catalogue that fails this time.
  catalogues_.forgetCards();
  two_.shownCards.clear();
  two_.selectedIndexOpenOrlentOrCorvane = 0;
  two_.isReceiveAtCurrentAddressProvinceError = false;
  two_.isReceiveAtCurrentAddressDistrictError = false;
  two_.isReceiveAtCurrentAddressWardError = false;
  QPointer<EKycStepFourNotifier> self(this);
  StepFourApi(context.data()).getLeadInfo42([self, context](Result<LeadInfoResponseModel> answer) {
    if (!self) return;
    if (!answer.ok()) {
      logFailure("Lead data of screen 4.2", answer.error());
      EndpointCall::showUnshownFailure(context, answer);
      return self->finishLeadInfo42(context, false);
    }
    self->two_.lead = answer.value();
    self->loadCatalogues(context, [self, context](bool ok) {
      if (self) self->finishLeadInfo42(context, ok);
    });
  });
}

void EKycStepFourNotifier::finishLeadInfo42(Context context, bool ok) {
  if (!ok) {
    two_.isFailed = true;
    notifyListeners();
    getListCards(context);
    return;
  }
  const LeadInfoResponseModel::Data& d = two_.lead.data;
  two_.receiveCardAt = d.isReceiveAtHome ? 0 : 1;
  notifyListeners();
  // Prefilled values are kept as received, whatever their fields let the person type.
  two_.daoNumber = d.daoCode == kDaoIntroducerCode ? d.introducer : d.daoCode;
  two_.isDaoEditable = !isDaoLockedNetwork(AppConfig::instance().adjustNetworkName().value_or(QString()));

  two_.request = FourPointTwoState::requestFromLead(d, two_.daoNumber);
  getDAO(context);
  setShouldEnableUserNameRegisterVexa(d.isKALUserNamelExist);
  two_.openOrlentCard = !d.isRegisterCard ? -1 : *d.isRegisterCard ? 0 : 1;
  two_.openVirtualCard = !d.isRegisterCardVirtual ? -1 : *d.isRegisterCardVirtual ? 0 : 1;
  two_.isLoaded = true;
  notifyListeners();
  getListCards(context);
}

void EKycStepFourNotifier::getListCards(Context context) {
  catalogues_.isCardsFailed = false;
  QPointer<EKycStepFourNotifier> self(this);
  const quint64 request = ++catalogues_.cardsRequest;
  StepFourApi(context.data()).getListCards([self, context, request](Result<CardInfoResponseModel> answer) {
    if (!self) return;
    // A newer load asks for the cards again (another visit of 4.2): this answer is not its own.
    if (request != self->catalogues_.cardsRequest) return;
    if (!answer.ok()) {
      logFailure("Card catalogue", answer.error());
      EndpointCall::showUnshownFailure(context, answer);
      self->catalogues_.isCardsFailed = true;
      self->notifyListeners();
      return;
    }
    const QList<EKycCard>& cards = answer->data.lstCard;
    self->catalogues_.takeCards(cards);
    self->two_.shownCards = cards;
    FourPointTwoRequestModel& t = self->two_.request;
    if (!cards.isEmpty()) {
      t.cardRegister = cards.first().cardType;
    } else {
      t.cardRegister.clear();
      t.isRegisterCard = false;
    }
    if (self->catalogues_.hasGmcCard) self->setSelectedIndexOpenOrlentOrCorvane(0);
    self->notifyListeners();
  });
}

void EKycStepFourNotifier::getDAO(Context context) {
  two_.daoError.clear();
  two_.daoName.clear();
  notifyListeners();
  const qsizetype length = two_.daoNumber.size();
  if (length < 4 || length > 6) {
    two_.request.daoCode = two_.daoNumber;
    notifyListeners();
    return;
  }
  QPointer<EKycStepFourNotifier> self(this);
  const QString code = two_.daoNumber;
  StepFourApi(context.data()).getDAO(code, [self, code](Result<DAOResponseModel> answer) {
    if (!self) return;
    if (!answer.ok()) return logFailure("Referrer lookup", answer.error());
    // The person typed another code meanwhile: this name is not that code's.
    if (self->two_.daoNumber != code) return;
    self->two_.daoName = answer->data.name;
    if (self->two_.daoName.isEmpty()) self->two_.daoError = kDaoNotFound;
    self->two_.request.daoCode = self->two_.daoNumber;
    self->notifyListeners();
  });
}

// ---- Validation and submission ----

bool EKycStepFourNotifier::validateFourPointOne() {
  bool valid = true;
  if (one_.request.gender.isEmpty()) {
    one_.errorGender = true;
    notifyListeners();
    valid = false;
  }
  if (!one_.addressesComplete()) valid = false;
  return valid;
}

FourPointOneRequestModel EKycStepFourNotifier::fourPointOneRequest() const {
  return one_.requestToSend();
}

void EKycStepFourNotifier::submitFourPointOne(Context context) {
  if (isLoading_) return;
  if (!validateFourPointOne()) {
    ToastHelper::showError(context, kIncompleteFourPointOne);
    return;
  }
  const FourPointOneRequestModel request = fourPointOneRequest();
  setIsLoading(true);
  QPointer<EKycStepFourNotifier> self(this);
  const AnswerFor answerFor = submitFor(context);
  StepFourApi(context.data()).submitFourPointOne(request, [self, answerFor, request](Result<BaseResponseModel> answer) {
    if (!self) return;
    const Context context = answerFor.context();
    if (!answer.ok()) {
      logFailure("Screen 4.1 submission", answer.error());
      EndpointCall::showUnshownFailure(context, answer);
    }
    const bool accepted = isSuccess(answer);
    // The back end has the data: the host hears of it, wherever the person is.
    if (accepted)
      EventHelper::registerEvent(QStringLiteral("REGISTER_eKYC_INFORMATION_CONFIRM"), QStringLiteral("gender"),
                                 request.gender == QLatin1String("0") ? QStringLiteral("Male") : QStringLiteral("Female"));
    answerFor.endCall([context, accepted] {
      if (accepted) NavigatorHelper::pushNamed(context, QStringLiteral("/step_four_point_two"));
    });
  });
}

void EKycStepFourNotifier::validateEmail() {
  const QString& e = two_.request.email;
  two_.emailError = e.isEmpty() ? kEmailEmpty : isEmailValid(e) ? QString() : kEmailMalformed;
  notifyListeners();
}

bool EKycStepFourNotifier::validateUsernameVEXA() {
  const QString& u = two_.request.userNameRegisterVexa;
  bool valid = false;
  if (u.isEmpty()) {
    two_.userNameError = kUserNameEmpty;
  } else if (!isUserNameWellFormed(u)) {
    two_.userNameError = kUserNameMalformed;
  } else {
    two_.userNameError.clear();
    valid = true;
  }
  notifyListeners();
  return valid;
}

bool EKycStepFourNotifier::validateFourPointTwo(Context context) {
  const FourPointTwoRequestModel& t = two_.request;
  bool valid = true;
  if (t.userNameRegisterVexa.isEmpty()) {
    two_.userNameError = kUserNameEmpty;
    valid = false;
  }
  if (t.email.isEmpty()) {
    two_.emailError = kEmailEmpty;
    valid = false;
  } else if (!isEmailValid(t.email)) {
    two_.emailError = kEmailMalformed;
    valid = false;
  } else {
    two_.emailError.clear();
  }
  if (t.isRegisterCard == true && two_.shownCards.size() > 1 && t.cardRegister.isEmpty()) {
    showDialogChooseCard(context);
    valid = false;
  }
  if (!validateUsernameVEXA()) valid = false;
  // Only what the screen shows is asked for: a question on the page is answered (an answer
  // left open would go out as null), one that is not shown blocks nobody.
  if (two_.openOrlentCard == -1 && isOpenCardQuestionShown()) {
    two_.errCardRegister = kCardQuestionUnanswered;
    valid = false;
  }
  if (two_.openVirtualCard == -1 && isVirtualCardAllowed()) {
    two_.errorVirtualCard = kVirtualCardUnanswered;
    valid = false;
  } else {
    two_.errorVirtualCard.clear();
  }
  // "Có" needs the card catalogue: until it is there no card can be opened and the page shows
  // its spinner, or the line that it could not be loaded with the way to load it again.
  if (two_.openOrlentCard == 0 && !catalogues_.isCardsLoaded && isOpenCardQuestionShown()) valid = false;
  // A "Có" given before the catalogue came empty asks for nothing: no card, no card details.
  if (isCardDeliveryShown()) {
    if (t.answerQuestion.isEmpty()) {
      two_.answerError = kAnswerEmpty;
      valid = false;
    } else {
      two_.answerError.clear();
    }
    if (two_.receiveCardAt == 0) {
      auto mark = [&valid](bool empty, bool& flag) {
        if (!empty) return;
        flag = true;
        valid = false;
      };
      mark(t.receiveAtHomeProvinceCode.isEmpty(), two_.isReceiveAtCurrentAddressProvinceError);
      mark(t.receiveAtHomeDistrictCode.isEmpty(), two_.isReceiveAtCurrentAddressDistrictError);
      mark(t.receiveAtHomeWardsCode.isEmpty(), two_.isReceiveAtCurrentAddressWardError);
      mark(t.receiveAtHomeDetail.isEmpty(), two_.isReceiveAtCurrentAddressAddressError);
    }
  }
  two_.errorReceiveCardBrannchCode = t.receiveCardBranchCode.isEmpty();
  if (two_.errorReceiveCardBrannchCode) valid = false;
  notifyListeners();
  if (!valid) ToastHelper::show(context, kFourPointTwoErrors);
  return valid;
}

void EKycStepFourNotifier::showDialogChooseCard(Context context) {
  AlertDialogSpec spec;
  spec.objectName = QStringLiteral("alert_dialog_choose_card");
  spec.paragraphs = {alertText(QStringLiteral("Vui lòng chọn một loại thẻ"))};
  // Closing the dialog leaves the routing history as it is.
  spec.buttons = {AlertButton{QStringLiteral("Đồng ý"), nullptr}};
  DialogHelper::showAlertDialog(context, spec);
}

FourPointTwoRequestModel EKycStepFourNotifier::fourPointTwoRequest() const {
  return two_.requestToSend(isPremiumChosen());
}

void EKycStepFourNotifier::submitFourPointTwo(Context context) {
  if (isLoading_) return;
  if (!validateFourPointTwo(context)) return;
  const FourPointTwoRequestModel request = fourPointTwoRequest();
  const QString cardActive = request.isRegisterCard == false ? QStringLiteral("No") : QStringLiteral("Yes");
  EventHelper::registerEvent(QStringLiteral("REGISTER_eKYC_VAS"), QStringLiteral("card_active"), cardActive);
  EventHelper::registerEvent(QStringLiteral("REGISTER_eKYC_VAS_INSIDER"), QStringLiteral("IDC_issue"), cardActive);
  setIsLoading(true);
  QPointer<EKycStepFourNotifier> self(this);
  const AnswerFor answerFor = submitFor(context);
  StepFourApi(context.data()).submitFourPointTwo(request, [self, answerFor](Result<BaseResponseModel> answer) {
    if (!self) return;
    const Context context = answerFor.context();
    if (!answer.ok()) {
      logFailure("Screen 4.2 submission", answer.error());
      EndpointCall::showUnshownFailure(context, answer);
    }
    const bool accepted = isSuccess(answer);
    answerFor.endCall([self, context, accepted] {
      if (!accepted || !self) return;
      // An unnamed page: the routing history stays as it is.
      if (self->isTeenCustomer())
        NavigatorHelper::push(context, new EKycStepFourConfirm1518);
      else
        NavigatorHelper::push(context, new EKycStepFourConfirm);
    });
  });
}

AnswerFor EKycStepFourNotifier::submitFor(Context context) {
  QPointer<EKycStepFourNotifier> self(this);
  return AnswerFor(context.data(), [self] {
    if (self) self->setIsLoading(false);
  });
}

// ---- Final OTP and success events ----

void EKycStepFourNotifier::registerOTPFinalStep(Context context) {
  if (isRegisteringOtp_) return;
  isRegisteringOtp_ = true;
  notifyListeners();
  QPointer<EKycStepFourNotifier> self(this);
  const AnswerFor answerFor(context.data(), [self] {
    if (!self) return;
    self->isRegisteringOtp_ = false;
    self->notifyListeners();
  });
  const quint64 request = OnboardingSession::instance().newCodeRequest();
  StepFourApi(context.data()).registerOTPFinalStep(context.data(), [self, answerFor, request](Result<StepOneResponseModel> answer) {
    if (!self) return;
    const Context context = answerFor.context();
    const bool sent = answer.ok() && answer->status == kSuccess;
    if (!answer.ok()) {
      logFailure("Final OTP request", answer.error());
      EndpointCall::showUnshownFailure(context, answer);
    } else if (sent) {
      // The code is on its way to the phone, and the code screen confirms against this token.
      OnboardingSession::instance().setSessionToConfirmed(request, answer->data.sessionToConfirmed);
    }
    // A confirm page the person covered meanwhile (the contract opened while waiting) keeps its
    // busy "Xác nhận" until it is shown again: then it goes on to the code screen, or shows why
    // not, rather than offering a press that would ask for a second code.
    answerFor.endCall([context, sent] {
      if (sent)
        NavigatorHelper::pushNamed(context, QStringLiteral("/otp_step_four"),
                                   QVariantMap{{QStringLiteral("errorCode"), QStringLiteral("LEAD-01")}});
    });
  });
}

void EKycStepFourNotifier::logEventEkycSuccess(Context context, const QString& accountNumber,
                                               const QString& transactionId) {
  QPointer<EKycStepFourNotifier> self(this);
  StepFourApi(context.data()).getLeadInfo41([self, accountNumber, transactionId](Result<LeadInfoResponseModel41> lead) {
    if (!self) return;
    if (!lead.ok()) return logFailure("Lead data for the success events", lead.error());
    QList<EventKeyValue> pairs{{QStringLiteral("cus_type"), cusType(lead->data.isEtb)},
                               {QStringLiteral("account_type"), accountType(accountNumber)},
                               {QStringLiteral("transactionid"), transactionId}};
    EventHelper::registerEvents(QStringLiteral("REGISTER_eKYC_SUCCESS_ALL"), pairs);
    if (!self->two_.daoNumber.isEmpty() && !isUnrecognisedDaoName(self->two_.daoName)) {
      pairs.append({QStringLiteral("test_daoNumber"), self->two_.daoNumber});
      pairs.append({QStringLiteral("test_errorDAO"), self->two_.daoError});
      pairs.append({QStringLiteral("test_daoName"), self->two_.daoName});
      EventHelper::registerEvents(QStringLiteral("REGISTER_eKYC_SUCCESS_TEST"), pairs);
    } else {
      EventHelper::registerEvents(QStringLiteral("REGISTER_eKYC_SUCCESS"), pairs);
    }
  });
}
