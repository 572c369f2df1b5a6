/*
 * Holds the state of screens 4.1 and 4.2, from the lead data that fills them to their submission
 * and the final code request. A load copies the lead into a request model, setters and choosers
 * edit the state, and a submit validates it, builds an adjusted copy and sends that; the next page
 * opens only on a SUCCESS answer. API callbacks reach the notifier through a QPointer and stop
 * when it is gone. The card catalogue is asked for after the lead data and rewrites part of the
 * 4.2 request, so cardsRequest_ numbers those calls and outdated answers are dropped.
 */
#include "step_four/ekyc_step_four_notifier.h"

#include <QRegularExpression>
#include <algorithm>
#include <QVariantMap>

#include "apis/endpoint_call.h"
#include "apis/step_four_api.h"
#include "helpers/answer_guard.h"
#include "helpers/app_config.h"
#include "helpers/event_helper.h"
#include "helpers/navigator_helper.h"
#include "helpers/toast_helper.h"
#include "platform/alert_dialog.h"
#include "platform/base/log.h"
#include "platform/state_registry.h"
#include "step_four/confirm/ekyc_step_four_confirm.h"
#include "step_four/confirm/ekyc_step_four_confirm1518.h"
#include "step_one/ekyc_step_one_notifier.h"

namespace {

const QString kSuccess = QStringLiteral("SUCCESS");

// ok() comes first because the model behind the arrow is read only when there is one. An answer
// that arrived with another status, or with the same word in another letter case, counts as not
// accepted.
bool isSuccess(const Result<BaseResponseModel>& answer) { return answer.ok() && answer->status == kSuccess; }

// The label is read as Latin-1, so callers keep it to plain ASCII; text in Vietnamese belongs in
// the error argument.
void logFailure(const char* what, const QString& error) {
  Log::write(QLatin1String(what) + QStringLiteral(" failed: ") + error);
}

// Referrer names that stand for "no referrer recognised" in the success events.
bool isUnrecognisedDaoName(const QString& name) {
  // The empty entry makes a referrer count as unrecognised when its lookup has not answered, has
  // failed or found no name.
  static const QStringList texts = {QString(), QStringLiteral("Mã DAO không chính xác"),
                                    QStringLiteral("Mã giới thiệu không được ghi nhận trên kênh eKYC"),
                                    QStringLiteral("Mã giới thiệu không hợp lệ, vui lòng kiểm tra lại.")};
  // Blanks around a text are ignored, and a name of blanks alone matches the empty entry.
  // Otherwise the match is exact, letter case included.
  return texts.contains(name.trimmed());
}

}  // namespace

// ---- Pure rules ----

int EKycStepFourNotifier::usesIndex(const QString& uses) {
  // indexOf gives -1 for a text that is not in the list, and that becomes 0, so an unknown text
  // selects the first entry instead of an invalid index.
  const qsizetype index = kUses.indexOf(uses);
  return index < 0 ? 0 : static_cast<int>(index);
}

bool EKycStepFourNotifier::isEmailValid(const QString& text) {
  static const QRegularExpression pattern(
      QRegularExpression::anchoredPattern(QStringLiteral("[a-z0-9_.-]{5,32}@[a-z0-9]{2,}(\\.[a-z0-9]{2,4}){1,2}")));
  return pattern.match(text).hasMatch();
}

bool EKycStepFourNotifier::isUserNameWellFormed(const QString& text) {
  // Accepts 6 to 50 characters from the listed set, in either letter case; a blank or an accented
  // letter anywhere rejects the whole name.
  static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z0-9@_.-]{6,50}")));
  return text.size() >= 6 && pattern.match(text).hasMatch();
}

// The order of the tests matters: no number gives the ordinary type, ten characters starting with
// 0 give the phone type, and whatever is left gives the last one. A ten-character number starting
// with 1, or a nine-character one starting with 0, therefore ends as "esodep".
QString EKycStepFourNotifier::accountType(const QString& accountNumber) {
  if (accountNumber.isEmpty()) return QStringLiteral("esothuong");
  if (accountNumber.size() == 10 && accountNumber.startsWith(QLatin1Char('0'))) return QStringLiteral("phonenumber");
  return QStringLiteral("esodep");
}

// The result is the reverse of the flag: "true" and "TRUE" give "no", while "false", an empty text
// or an unexpected word gives "yes".
QString EKycStepFourNotifier::cusType(const QString& isEtb) {
  // The back end writes the flag as text, in whatever letter case.
  return isEtb.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ? QStringLiteral("no") : QStringLiteral("yes");
}

// Exact, case-sensitive match. finishLeadInfo42 uses it to decide whether the referrer code may be
// edited.
bool EKycStepFourNotifier::isDaoLockedNetwork(const QString& networkName) {
  return networkName == QLatin1String("Accesstrade") || networkName == QLatin1String("RIO") ||
         networkName == QLatin1String("Main_Dinos");
}

// The index alone is not enough: it counts as premium only while the loaded catalogue holds a
// premium card.
bool EKycStepFourNotifier::isPremiumChosen() const { return hasGmcCard_ && selectedIndexOpenOrlentOrCorvane_ == 1; }

// True as long as the catalogue has not loaded, so a slow or failed load does not by itself take
// the card questions away. It turns false once the catalogue is there and shownCards_ is empty,
// either because no card came or because the chosen tier has none.
bool EKycStepFourNotifier::isCardOffered() const { return !(isCardsLoaded_ && shownCards_.isEmpty()); }

// The lead's permission counts only after the 4.2 data is loaded; until then the model may hold an
// earlier lead or just defaults.
bool EKycStepFourNotifier::isPhysicalCardAllowed() const {
  if (!isLeadInfo42Loaded_ || !isCardOffered()) return false;
  return leadInfoResponseModel_.data.isCanRegisterCardOrlentPhysical;
}

// A value above 0 is a "no" to the physical card, which rules out the virtual one as well;
// unanswered (-1) and "yes" (0) leave it open. Which permission of the lead applies then depends
// on the tier: premium and ordinary cards have separate flags.
bool EKycStepFourNotifier::isVirtualCardAllowed() const {
  if (openOrlentCard_ > 0 || !isLeadInfo42Loaded_ || !isCardOffered()) return false;
  const LeadInfoResponseModel::Data& d = leadInfoResponseModel_.data;
  return isPremiumChosen() ? d.isCanRegisterCardCorvaneVirtual : d.isCanRegisterCardVirtual;
}

// ---- Setters ----

void EKycStepFourNotifier::setErrorGender() {
  // Only removes the mark; validateFourPointOne sets it. The other error setters without a
  // parameter also just clear, while those with a bool store what they are given.
  errorGender_ = false;
  notifyListeners();
}

void EKycStepFourNotifier::setUsePermantAddressAsCurrentAddress(bool value) {
  usePermantAddressAsCurrentAddress_ = value;
  notifyListeners();
}

void EKycStepFourNotifier::checkUsePermantAddressAsCurrentAddress() {
  setUsePermantAddressAsCurrentAddress(!usePermantAddressAsCurrentAddress_);
  // Keeps the two copies of the flag equal: validateFourPointOne reads the one in the request,
  // fourPointOneRequest the member. The plain setter changes the member only, so a caller that
  // uses it directly has to update the request itself.
  fourPointOneRequestModel_.isUseCurAddress = usePermantAddressAsCurrentAddress_;
}

void EKycStepFourNotifier::setSelectedUsesIndex(int index) {
  selectedUsesIndex_ = index;
  notifyListeners();
}

void EKycStepFourNotifier::setResidentalFourPointOneAddressError(bool value) {
  residentalFourPointOneAddressError_ = value;
  notifyListeners();
}

void EKycStepFourNotifier::setCurrentFourPointOneAddressError(bool value) {
  currentFourPointOneAddressError_ = value;
  notifyListeners();
}

void EKycStepFourNotifier::setCurrentFourPointOneCityError() {
  currentFourPointOneCityError_ = false;
  notifyListeners();
}

void EKycStepFourNotifier::setCurrentFourPointOneDistrictError() {
  currentFourPointOneDistrictError_ = false;
  notifyListeners();
}

void EKycStepFourNotifier::setCurrentFourPointOneWardError() {
  currentFourPointOneWardError_ = false;
  notifyListeners();
}

void EKycStepFourNotifier::setIsLoading(bool value) {
  isLoading_ = value;
  notifyListeners();
}

void EKycStepFourNotifier::setReceiveCardAt(int value) {
  // 0 means home delivery, as finishLeadInfo42 sets it, and makes validateFourPointTwo ask for the
  // home address. The isReceiveAtHome field of the request is separate and is not touched here.
  receiveCardAt_ = value;
  notifyListeners();
}

void EKycStepFourNotifier::setOpenOrlentCard(int value) {
  // -1 is unanswered, 0 is yes and 1 is no. This is the answer as the page shows it;
  // isRegisterCard in the request is a value of its own and stays as it was.
  openOrlentCard_ = value;
  notifyListeners();
}

void EKycStepFourNotifier::setOpenVirtualCard(int value) {
  // Same coding as the physical card: -1 unanswered, 0 yes, 1 no. The request's
  // isRegisterCardVirtual is not changed.
  openVirtualCard_ = value;
  notifyListeners();
}

void EKycStepFourNotifier::setShouldEnableUserNameRegisterVexa(bool value) {
  shouldEnableUserNameRegisterVexa_ = value;
  notifyListeners();
}

void EKycStepFourNotifier::setCardGiftUrl(const QString& url) {
  cardGiftUrl_ = url;
  notifyListeners();
}

// Does not notify and does not touch the request. getDAO, which looks the code up, and
// fourPointTwoRequest, which builds the submission, both read the member later.
void EKycStepFourNotifier::setDaoNumber(const QString& code) { daoNumber_ = code; }

void EKycStepFourNotifier::setErrCardRegister() {
  errCardRegister_.clear();
  notifyListeners();
}

void EKycStepFourNotifier::setErrorVirtualCard() {
  errorVirtualCard_.clear();
  notifyListeners();
}

void EKycStepFourNotifier::setErrorReceiveCardBrannchCode() {
  errorReceiveCardBrannchCode_ = false;
  notifyListeners();
}

void EKycStepFourNotifier::setIsReceiveAtCurrentAddressProvinceError() {
  isReceiveAtCurrentAddressProvinceError_ = false;
  notifyListeners();
}

void EKycStepFourNotifier::setIsReceiveAtCurrentAddressDistrictError() {
  isReceiveAtCurrentAddressDistrictError_ = false;
  notifyListeners();
}

void EKycStepFourNotifier::setIsReceiveAtCurrentAddressWardError() {
  isReceiveAtCurrentAddressWardError_ = false;
  notifyListeners();
}

void EKycStepFourNotifier::setIsReceiveAtCurrentAddressAddressError(bool value) {
  isReceiveAtCurrentAddressAddressError_ = value;
  notifyListeners();
}

// Switches the card tier and brings the question, the shown card and the request in line with it.
// It picks from allCards_, so the catalogue must be stored before the call. At most one card is
// shown afterwards, the first of the tier in catalogue order.
void EKycStepFourNotifier::setSelectedIndexOpenOrlentOrCorvane(int index) {
  selectedIndexOpenOrlentOrCorvane_ = index;
  // Emptied first, so a tier without a matching card shows none instead of the card of the
  // previous tier.
  shownCards_ = QList<EKycCard>();
  FourPointTwoRequestModel& t = fourPointTwoRequestModel_;
  if (index == 0) {
    // The ordinary tier puts the question back to unanswered, so a "yes" that came with the
    // premium tier is not carried over.
    setOpenOrlentCard(-1);
    auto it = std::find_if(allCards_.cbegin(), allCards_.cend(),
                           [](const EKycCard& c) { return c.cardType != kPremiumCardType; });
    if (it != allCards_.cend()) {
      t.cardRegister = it->cardType;
      shownCards_.append(*it);
    } else {
      // Without an ordinary card there is nothing to order: the request says no and names no card.
      t.isRegisterCard = false;
      t.cardRegister.clear();
    }
  } else if (index == 1) {
    // Choosing premium is itself the "yes" to a card, so the question is answered here.
    setOpenOrlentCard(0);
    auto it = std::find_if(allCards_.cbegin(), allCards_.cend(),
                           [](const EKycCard& c) { return c.cardType == kPremiumCardType; });
    if (it != allCards_.cend()) {
      t.cardRegister = it->cardType;
      t.isRegisterCard = true;
      // A premium card starts out with home delivery. The request field and receiveCardAt_ are set
      // together because the page and the validation go by the latter.
      t.isReceiveAtHome = true;
      setReceiveCardAt(0);
      shownCards_.append(*it);
    }
  }
  notifyListeners();
}

// ---- Picks of the 4.2 choosers ----

void EKycStepFourNotifier::setReceiveCardBranchProvince(const QString& code, const QString& name) {
  // The pick runs from province to district to branch, and each level belongs to the one above. A
  // new province therefore empties the district and the branch, or the request could name a branch
  // outside the chosen province.
  FourPointTwoRequestModel& r = fourPointTwoRequestModel_;
  r.receiveCardBranchProvinceCode = code;
  r.receiveCardBranchProvince = name;
  r.receiveCardBranchDistrict.clear();
  r.receiveCardBranchDistrictCode.clear();
  r.receiveCardBranchCode.clear();
  r.receiveCardBranchAddress.clear();
  r.receiveCardBranchName.clear();
  notifyListeners();
}

void EKycStepFourNotifier::setReceiveCardBranchDistrict(const QString& code, const QString& name) {
  FourPointTwoRequestModel& r = fourPointTwoRequestModel_;
  r.receiveCardBranchDistrictCode = code;
  r.receiveCardBranchDistrict = name;
  // The province stays; only the branch, which belonged to the former district, is dropped.
  r.receiveCardBranchCode.clear();
  r.receiveCardBranchAddress.clear();
  r.receiveCardBranchName.clear();
  notifyListeners();
}

void EKycStepFourNotifier::setReceiveCardBranch(const QString& code, const QString& address, const QString& name) {
  FourPointTwoRequestModel& r = fourPointTwoRequestModel_;
  r.receiveCardBranchCode = code;
  r.receiveCardBranchAddress = address;
  r.receiveCardBranchName = name;
  // Only this last pick supplies the branch code that the validation looks for, so only here does
  // its error mark go away.
  errorReceiveCardBrannchCode_ = false;
  notifyListeners();
}

void EKycStepFourNotifier::setReceiveAtHomeProvince(const QString& code, const QString& name) {
  FourPointTwoRequestModel& r = fourPointTwoRequestModel_;
  r.receiveAtHomeProvinceCode = code;
  r.receiveAtHomeProvince = name;
  // District and ward belong to the former province and are emptied with their codes, since the
  // validation looks at the codes alone.
  r.receiveAtHomeDistrict.clear();
  r.receiveAtHomeDistrictCode.clear();
  r.receiveAtHomeWards.clear();
  r.receiveAtHomeWardsCode.clear();
  // All three marks go, although two fields have just become empty: the person has yet to choose
  // them, and the next validation marks them again if they are still missing.
  isReceiveAtCurrentAddressProvinceError_ = false;
  isReceiveAtCurrentAddressDistrictError_ = false;
  isReceiveAtCurrentAddressWardError_ = false;
  notifyListeners();
}

void EKycStepFourNotifier::setReceiveAtHomeDistrict(const QString& code, const QString& name) {
  FourPointTwoRequestModel& r = fourPointTwoRequestModel_;
  r.receiveAtHomeDistrictCode = code;
  r.receiveAtHomeDistrict = name;
  r.receiveAtHomeWards.clear();
  r.receiveAtHomeWardsCode.clear();
  // The ward was emptied above, so its mark is cleared together with that of the district.
  isReceiveAtCurrentAddressDistrictError_ = false;
  isReceiveAtCurrentAddressWardError_ = false;
  notifyListeners();
}

void EKycStepFourNotifier::setReceiveAtHomeWard(const QString& code, const QString& name) {
  FourPointTwoRequestModel& r = fourPointTwoRequestModel_;
  r.receiveAtHomeWardsCode = code;
  r.receiveAtHomeWards = name;
  isReceiveAtCurrentAddressWardError_ = false;
  notifyListeners();
}

// ---- Loads ----

void EKycStepFourNotifier::loadCatalogues(Context context, std::function<void(bool ok)> done) {
  // The answers may arrive after the notifier is destroyed. In that case done is never called, so
  // a caller must not rely on it to release anything.
  QPointer<EKycStepFourNotifier> self(this);
  StepFourApi(context.data()).getProvinceNotHasBranch([self, context, done](Result<ProvinceResponseModel> plain) {
    if (!self) return;
    if (!plain.ok()) {
      logFailure("Address catalogue", plain.error());
      // Failures are logged and passed on for display here, so callers of loadCatalogues only have
      // to record the false they get.
      EndpointCall::showUnshownFailure(context, plain);
      return done(false);
    }
    // The second catalogue is requested only after the first has arrived. If the second fails,
    // this one stays stored although done reports false.
    self->provinceInfos_ = plain->data.provinceInfos;
    StepFourApi(context.data()).getProvinceHasBranch([self, context, done](Result<ProvinceResponseModel> branches) {
      if (!self) return;
      if (!branches.ok()) {
        logFailure("Branch catalogue", branches.error());
        EndpointCall::showUnshownFailure(context, branches);
        return done(false);
      }
      self->provinceInfosHasBrannch_ = branches->data.provinceInfos;
      done(true);
    });
  });
}

// Runs in three steps: the lead data, the request model built from it, then the address
// catalogues. The loaded flag is set only when all of them are there, and a failure at any step
// sets the failed flag instead.
void EKycStepFourNotifier::loadLeadInfo41(Context context) {
  isLeadInfo41Loaded_ = false;
  isLeadInfo41Failed_ = false;
  QPointer<EKycStepFourNotifier> self(this);
  // Shared by both failure paths, the lead request and the catalogues, and may run after the
  // notifier is gone.
  auto fail = [self] {
    if (!self) return;
    self->isLeadInfo41Failed_ = true;
    self->notifyListeners();
  };
  StepFourApi(context.data()).getLeadInfo41([self, context, fail](Result<LeadInfoResponseModel41> answer) {
    if (!self) return;
    if (!answer.ok()) {
      logFailure("Lead data of screen 4.1", answer.error());
      EndpointCall::showUnshownFailure(context, answer);
      return fail();
    }
    // Stored first because d refers into the member, not into the answer. fourPointOneRequest
    // later reads the permanent detail address from this same record.
    self->leadInfoResponseModel41_ = answer.value();
    const LeadInfoResponseModel41::Data& d = self->leadInfoResponseModel41_.data;
    self->selectedUsesIndex_ = usesIndex(d.uses);
    self->usePermantAddressAsCurrentAddress_ = d.isUseCurAddress;
    // Built from a fresh model, so nothing typed for an earlier lead survives a new load.
    FourPointOneRequestModel c;
    c.gender = d.gender;
    c.isUSCitizen = false;  // always asked again
    c.residentialProvince = d.residentialProvince;
    c.residentialProvinceCode = d.residentialProvinceCode;
    c.residentialDistrict = d.residentialDistrict;
    c.residentialDistrictCode = d.residentialDistrictCode;
    c.residentialWard = d.residentialWard;
    c.residentialWardCode = d.residentialWardCode;
    c.residentialAddress = d.residentialAddress;
    c.isUseCurAddress = d.isUseCurAddress;
    c.currentProvince = d.currentProvince;
    c.currentProvinceCode = d.currentProvinceCode;
    c.currentDistrict = d.currentDistrict;
    c.currentDistrictCode = d.currentDistrictCode;
    c.currentWard = d.currentWard;
    c.currentWardCode = d.currentWardCode;
    c.currentAddress = d.currentAddress;
    c.uses = d.uses;
    self->fourPointOneRequestModel_ = c;
    self->loadCatalogues(context, [self, fail](bool ok) {
      if (!self) return;
      if (!ok) return fail();
      self->isLeadInfo41Loaded_ = true;
      self->notifyListeners();
    });
  });
}

void EKycStepFourNotifier::loadLeadInfo42(Context context) {
  isLeadInfo42Loaded_ = false;
  isLeadInfo42Failed_ = false;
  // The load builds the request anew and asks for the cards again: the cards and the tier of
  // an earlier load no longer belong to it. Kept, they would show a card the request does not
  // ask for, and hide the line of a catalogue that fails this time.
  isCardsLoaded_ = false;
  isCardsFailed_ = false;
  allCards_.clear();
  shownCards_.clear();
  hasGmcCard_ = false;
  selectedIndexOpenOrlentOrCorvane_ = 0;
  // Makes a card answer still under way from an earlier load outdated. If that call had number 1,
  // the counter goes to 2 here and getListCards sends the new call as 3, so the late answer finds
  // 1 unequal to the counter and is dropped.
  ++cardsRequest_;
  isReceiveAtCurrentAddressProvinceError_ = false;
  isReceiveAtCurrentAddressDistrictError_ = false;
  isReceiveAtCurrentAddressWardError_ = false;
  QPointer<EKycStepFourNotifier> self(this);
  StepFourApi(context.data()).getLeadInfo42([self, context](Result<LeadInfoResponseModel> answer) {
    if (!self) return;
    if (!answer.ok()) {
      logFailure("Lead data of screen 4.2", answer.error());
      EndpointCall::showUnshownFailure(context, answer);
      // finishLeadInfo42 is the common end of success and failure, since the card catalogue is
      // requested in both cases.
      return self->finishLeadInfo42(context, false);
    }
    self->leadInfoResponseModel_ = answer.value();
    self->loadCatalogues(context, [self, context](bool ok) {
      if (self) self->finishLeadInfo42(context, ok);
    });
  });
}

// Turns the stored lead data into the 4.2 request and the page's answers. The model and the
// catalogues must have been loaded when ok is true; with false the earlier request stays as it is.
void EKycStepFourNotifier::finishLeadInfo42(Context context, bool ok) {
  if (!ok) {
    isLeadInfo42Failed_ = true;
    notifyListeners();
    // The cards are asked for even without lead data, so their own loaded or failed state still
    // settles.
    getListCards(context);
    return;
  }
  const LeadInfoResponseModel::Data& d = leadInfoResponseModel_.data;
  receiveCardAt_ = d.isReceiveAtHome ? 0 : 1;
  notifyListeners();
  // Prefilled values are kept as received, whatever their fields let the person type.
  daoNumber_ = d.daoCode == kDaoIntroducerCode ? d.introducer : d.daoCode;
  // With no network name known, nothing is locked and the code stays editable.
  isDaoEditable_ = !isDaoLockedNetwork(AppConfig::instance().adjustNetworkName().value_or(QString()));

  FourPointTwoRequestModel t;
  t.answerQuestion = d.answerQuestion;
  t.cardRegister = d.cardRegister;
  t.email = d.email;
  t.emailRegisterVexa = d.emailRegisterVexa;
  t.isReceiveAtHome = d.isReceiveAtHome;
  t.isRegisterCard = d.isRegisterCard;
  t.isRegisterCardVirtual = d.isRegisterCardVirtual;
  t.receiveCardBranchCode = d.receiveCardBranchCode;
  t.receiveCardBranchAddress = d.receiveCardBranchAddress;
  t.receiveCardBranchProvince = d.receiveCardBranchProvince;
  t.receiveCardBranchProvinceCode = d.receiveCardBranchProvinceCode;
  t.receiveCardBranchDistrict = d.receiveCardBranchDistrict;
  t.receiveCardBranchDistrictCode = d.receiveCardBranchDistrictCode;
  t.receiveCardBranchName = d.receiveCardBranchName;
  t.daoCode = daoNumber_;
  // The card goes to the current address, which is the permanent one when the lead says so.
  const bool permanent = d.isUseCurAddress;
  // One flag selects the source of all seven address fields, so names and codes come from the same
  // address.
  t.receiveAtHomeDetail = permanent ? d.residentialAddress : d.currentAddress;
  t.receiveAtHomeDistrict = permanent ? d.residentialDistrict : d.currentDistrict;
  t.receiveAtHomeDistrictCode = permanent ? d.residentialDistrictCode : d.currentDistrictCode;
  t.receiveAtHomeProvince = permanent ? d.residentialProvince : d.currentProvince;
  t.receiveAtHomeProvinceCode = permanent ? d.residentialProvinceCode : d.currentProvinceCode;
  t.receiveAtHomeWards = permanent ? d.residentialWard : d.currentWard;
  t.receiveAtHomeWardsCode = permanent ? d.residentialWardCode : d.currentWardCode;
  // An empty secret question falls back to a fixed code, so the request has a question to go with
  // the answer that the validation asks for.
  t.secretQuestion = d.secretQuestion.isEmpty() ? QStringLiteral("SQM") : d.secretQuestion;
  // With the lead's flag set its own user name is kept, otherwise the phone number is filled in.
  // The same flag decides below whether the field is enabled.
  t.userNameRegisterVexa = d.isKALUserNamelExist ? d.userNameRegisterVexa : d.phone;
  fourPointTwoRequestModel_ = t;

  // Called after the new request is stored: for a code too short or too long to look up, getDAO
  // writes daoCode into that request at once, and storing it later would overwrite this.
  getDAO(context);
  setShouldEnableUserNameRegisterVexa(d.isKALUserNamelExist);
  // The flag has three states: no value gives -1 (unanswered), true gives 0 and false gives 1. The
  // unset case is tested first because the value may only be read when there is one.
  openOrlentCard_ = !d.isRegisterCard ? -1 : *d.isRegisterCard ? 0 : 1;
  openVirtualCard_ = !d.isRegisterCardVirtual ? -1 : *d.isRegisterCardVirtual ? 0 : 1;
  isLeadInfo42Loaded_ = true;
  notifyListeners();
  // Comes last because the answer writes the card into the request built above; asked for earlier,
  // it could be overwritten by that request.
  getListCards(context);
}

void EKycStepFourNotifier::getListCards(Context context) {
  // Cleared at the start, so a repeated attempt does not keep showing the failure of the last one.
  isCardsFailed_ = false;
  QPointer<EKycStepFourNotifier> self(this);
  // The lambda keeps its own copy of the number, while the member moves on with the next load or
  // the next call.
  const quint64 request = ++cardsRequest_;
  StepFourApi(context.data()).getListCards([self, context, request](Result<CardInfoResponseModel> answer) {
    if (!self) return;
    // A newer load asks for the cards again (another visit of 4.2): this answer is not its own.
    if (request != self->cardsRequest_) return;
    if (!answer.ok()) {
      logFailure("Card catalogue", answer.error());
      EndpointCall::showUnshownFailure(context, answer);
      self->isCardsFailed_ = true;
      self->notifyListeners();
      return;
    }
    const QList<EKycCard>& cards = answer->data.lstCard;
    self->allCards_ = cards;
    self->shownCards_ = cards;
    FourPointTwoRequestModel& t = self->fourPointTwoRequestModel_;
    if (!cards.isEmpty()) {
      // The first card replaces the card type that came with the lead, so the request names a card
      // that this catalogue has.
      t.cardRegister = cards.first().cardType;
    } else {
      t.cardRegister.clear();
      // With no card in the catalogue the request becomes an explicit "no", which makes
      // fourPointTwoRequest empty the card fields.
      t.isRegisterCard = false;
    }
    self->isCardsLoaded_ = true;
    // The premium tier is offered by this catalogue, not by an earlier one (another visit,
    // another customer of the same run).
    self->hasGmcCard_ = std::any_of(cards.cbegin(), cards.cend(),
                                    [](const EKycCard& card) { return card.cardType == kPremiumCardType; });
    // Starts on the ordinary tier. For a catalogue of a premium card followed by an ordinary one,
    // cardRegister is first the premium type, then becomes the ordinary type here, and shownCards_
    // shrinks from two to one. The call also sets openOrlentCard_ back to -1, which the lead data
    // may have prefilled. Without a premium card this is skipped and the whole catalogue stays on
    // show.
    if (self->hasGmcCard_) self->setSelectedIndexOpenOrlentOrCorvane(0);
    self->notifyListeners();
  });
}

// Looks up the referrer's name for daoNumber_. Name and error are cleared first, so the old name
// never stands beside a new code while the lookup runs. An unknown referrer does not block the
// submission: validateFourPointTwo does not look at daoError_.
void EKycStepFourNotifier::getDAO(Context context) {
  daoError_.clear();
  daoName_.clear();
  notifyListeners();
  const qsizetype length = daoNumber_.size();
  // Only 4 to 6 characters are looked up. "123" or "1234567" goes into the request unchecked, with
  // neither name nor error.
  if (length < 4 || length > 6) {
    fourPointTwoRequestModel_.daoCode = daoNumber_;
    notifyListeners();
    return;
  }
  QPointer<EKycStepFourNotifier> self(this);
  const QString code = daoNumber_;
  StepFourApi(context.data()).getDAO(code, [self, code](Result<DAOResponseModel> answer) {
    if (!self) return;
    // A failed lookup is only logged: it says nothing about the code, so no "not found" error is
    // set.
    if (!answer.ok()) return logFailure("Referrer lookup", answer.error());
    // The person typed another code meanwhile: this name is not that code's.
    if (self->daoNumber_ != code) return;
    self->daoName_ = answer->data.name;
    // An answer without a name means that the code is unknown, which is different from a failed
    // call.
    if (self->daoName_.isEmpty()) self->daoError_ = kDaoNotFound;
    self->fourPointTwoRequestModel_.daoCode = self->daoNumber_;
    self->notifyListeners();
  });
}

// ---- Validation and submission ----

bool EKycStepFourNotifier::validateFourPointOne() {
  // Checks everything before returning. Of the fields tested here only the gender gets its own
  // mark; missing address parts just make the result false, and submitFourPointOne reports them
  // with one message.
  const FourPointOneRequestModel& c = fourPointOneRequestModel_;
  bool valid = true;
  if (c.gender.isEmpty()) {
    errorGender_ = true;
    notifyListeners();
    valid = false;
  }
  if (!c.isUseCurAddress &&
      (c.currentProvinceCode.isEmpty() || c.currentDistrictCode.isEmpty() || c.currentWardCode.isEmpty()))
    valid = false;
  // The permanent address is needed in every case, also when the current one is the same. The
  // codes are what count, not the names, and the detail lines are not checked.
  if (c.residentialProvinceCode.isEmpty() || c.residentialDistrictCode.isEmpty() || c.residentialWardCode.isEmpty())
    valid = false;
  return valid;
}

FourPointOneRequestModel EKycStepFourNotifier::fourPointOneRequest() const {
  // Works on a copy. The stored model keeps the current address the person entered, so unticking
  // "same as permanent" brings it back.
  FourPointOneRequestModel r = fourPointOneRequestModel_;
  // The permanent detail address is edited inside the get-lead record.
  const QString& permanentDetail = leadInfoResponseModel41_.data.residentialAddress;
  r.residentialAddress = permanentDetail;
  // The back end gets a full current address either way. Name and code of each level are copied in
  // pairs so that they cannot differ.
  if (usePermantAddressAsCurrentAddress_) {
    r.currentProvince = r.residentialProvince;
    r.currentProvinceCode = r.residentialProvinceCode;
    r.currentDistrict = r.residentialDistrict;
    r.currentDistrictCode = r.residentialDistrictCode;
    r.currentWard = r.residentialWard;
    r.currentWardCode = r.residentialWardCode;
    r.currentAddress = permanentDetail;
  }
  return r;
}

void EKycStepFourNotifier::submitFourPointOne(Context context) {
  // A second press while a submission is under way does nothing.
  if (isLoading_) return;
  if (!validateFourPointOne()) {
    ToastHelper::showError(context, kIncompleteFourPointOne);
    return;
  }
  // A snapshot by value: the event below reports the gender that was sent, even if the model has
  // changed by the time the answer comes.
  const FourPointOneRequestModel request = fourPointOneRequest();
  setIsLoading(true);
  QPointer<EKycStepFourNotifier> self(this);
  // Carries the page through the asynchronous call together with the callback that ends the
  // loading state, so this method never resets isLoading_ itself.
  const AnswerFor answerFor = submitFor(context);
  StepFourApi(context.data()).submitFourPointOne(request, [self, answerFor, request](Result<BaseResponseModel> answer) {
    if (!self) return;
    const Context context = answerFor.context();
    if (!answer.ok()) {
      logFailure("Screen 4.1 submission", answer.error());
      EndpointCall::showUnshownFailure(context, answer);
    }
    // An answer can arrive properly and still be a refusal. Both have to be right before the event
    // is sent and the next page opens.
    const bool accepted = isSuccess(answer);
    // The back end has the data: the host hears of it, wherever the person is.
    if (accepted)
      EventHelper::registerEvent(QStringLiteral("REGISTER_eKYC_INFORMATION_CONFIRM"), QStringLiteral("gender"),
                                 request.gender == QLatin1String("0") ? QStringLiteral("Male") : QStringLiteral("Female"));
    // The navigation is handed to endCall and not done directly, unlike the event above, which
    // does not depend on the page.
    answerFor.endCall([context, accepted] {
      if (accepted) NavigatorHelper::pushNamed(context, QStringLiteral("/step_four_point_two"));
    });
  });
}

void EKycStepFourNotifier::validateEmail() {
  const QString& e = fourPointTwoRequestModel_.email;
  // Empty and malformed have separate texts; a valid address gives an empty string, which removes
  // an earlier error.
  emailError_ = e.isEmpty() ? kEmailEmpty : isEmailValid(e) ? QString() : kEmailMalformed;
  notifyListeners();
}

// Sets or clears the error text and returns the verdict, so it serves as a check of the single
// field and as a part of validateFourPointTwo.
bool EKycStepFourNotifier::validateUsernameVEXA() {
  const QString& u = fourPointTwoRequestModel_.userNameRegisterVexa;
  bool valid = false;
  if (u.isEmpty()) {
    userNameError_ = kUserNameEmpty;
  } else if (!isUserNameWellFormed(u)) {
    userNameError_ = kUserNameMalformed;
  } else {
    userNameError_.clear();
    valid = true;
  }
  notifyListeners();
  return valid;
}

bool EKycStepFourNotifier::validateFourPointTwo(Context context) {
  // Goes through the checks without stopping at the first failure, so all the marks appear at once
  // and the person gets a single closing message.
  const FourPointTwoRequestModel& t = fourPointTwoRequestModel_;
  bool valid = true;
  if (t.userNameRegisterVexa.isEmpty()) {
    userNameError_ = kUserNameEmpty;
    valid = false;
  }
  if (t.email.isEmpty()) {
    emailError_ = kEmailEmpty;
    valid = false;
  } else if (!isEmailValid(t.email)) {
    emailError_ = kEmailMalformed;
    valid = false;
  } else {
    emailError_.clear();
  }
  // The flag is optional: compared with true, an unanswered one is unequal and raises no dialog.
  // With a single card on show there is nothing to choose, so the dialog needs at least two.
  if (t.isRegisterCard == true && shownCards_.size() > 1 && t.cardRegister.isEmpty()) {
    showDialogChooseCard(context);
    valid = false;
  }
  if (!validateUsernameVEXA()) valid = false;
  // Only what the screen shows is asked for: a question on the page is answered (an answer
  // left open would go out as null), one that is not shown blocks nobody.
  if (openOrlentCard_ == -1 && isOpenCardQuestionShown()) {
    errCardRegister_ = kCardQuestionUnanswered;
    valid = false;
  }
  // After a "no" to the physical card isVirtualCardAllowed is false, so the open question is not
  // held against the person and an old error text is cleared.
  if (openVirtualCard_ == -1 && isVirtualCardAllowed()) {
    errorVirtualCard_ = kVirtualCardUnanswered;
    valid = false;
  } else {
    errorVirtualCard_.clear();
  }
  // "Có" needs the card catalogue: until it is there no card can be opened and the page shows
  // its spinner, or the line that it could not be loaded with the way to load it again.
  if (openOrlentCard_ == 0 && !isCardsLoaded_ && isOpenCardQuestionShown()) valid = false;
  // A "Có" given before the catalogue came empty asks for nothing: no card, no card details.
  if (isCardDeliveryShown()) {
    if (t.answerQuestion.isEmpty()) {
      answerError_ = kAnswerEmpty;
      valid = false;
    } else {
      answerError_.clear();
    }
    if (receiveCardAt_ == 0) {
      // Only raises marks and never lowers them; the home address setters clear them when a value
      // is picked or typed.
      auto mark = [&valid](bool empty, bool& flag) {
        if (!empty) return;
        flag = true;
        valid = false;
      };
      mark(t.receiveAtHomeProvinceCode.isEmpty(), isReceiveAtCurrentAddressProvinceError_);
      mark(t.receiveAtHomeDistrictCode.isEmpty(), isReceiveAtCurrentAddressDistrictError_);
      mark(t.receiveAtHomeWardsCode.isEmpty(), isReceiveAtCurrentAddressWardError_);
      mark(t.receiveAtHomeDetail.isEmpty(), isReceiveAtCurrentAddressAddressError_);
    }
  }
  errorReceiveCardBrannchCode_ = t.receiveCardBranchCode.isEmpty();
  if (errorReceiveCardBrannchCode_) valid = false;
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
  showAlertDialog(context, spec);
}

// Builds what is sent from what was edited. It changes only the copy, so a person who comes back
// to the page finds the entries as they were left.
FourPointTwoRequestModel EKycStepFourNotifier::fourPointTwoRequest() const {
  FourPointTwoRequestModel r = fourPointTwoRequestModel_;
  // Taken from the member, since setDaoNumber does not update the request and a lookup may have
  // failed or still be running.
  r.daoCode = daoNumber_;
  // The page edits and validates the email field, but the address is sent as emailRegisterVexa. It
  // is copied before the other field is emptied.
  r.emailRegisterVexa = fourPointTwoRequestModel_.email;
  r.email.clear();
  // True only for an explicit "no"; an unset flag is unequal to false and leaves the fields alone.
  // After a "no", card type, question, answer and home address are dropped, so details entered
  // before the change of mind are not sent.
  if (r.isRegisterCard == false) {
    r.isRegisterCardVirtual = false;
    r.cardRegister.clear();
    r.answerQuestion.clear();
    r.secretQuestion.clear();
    r.receiveAtHomeDetail.clear();
    r.receiveAtHomeDistrict.clear();
    r.receiveAtHomeDistrictCode.clear();
    r.receiveAtHomeProvince.clear();
    r.receiveAtHomeProvinceCode.clear();
    r.receiveAtHomeWards.clear();
    r.receiveAtHomeWardsCode.clear();
    r.isReceiveAtHome = false;
  }
  const LeadInfoResponseModel::Data& d = leadInfoResponseModel_.data;
  const bool premium = isPremiumChosen();
  // Each tier has its own permission. With premium chosen and isCanRegisterCardCorvaneVirtual
  // false, the virtual card is refused even if isCanRegisterCardVirtual is true. This also
  // overrides a "yes" that was prefilled from the lead or given under the other tier.
  if ((premium && !d.isCanRegisterCardCorvaneVirtual) || (!premium && !d.isCanRegisterCardVirtual))
    r.isRegisterCardVirtual = false;
  return r;
}

void EKycStepFourNotifier::submitFourPointTwo(Context context) {
  if (isLoading_) return;
  // The validation has already shown the errors and the message, so nothing more is reported here.
  if (!validateFourPointTwo(context)) return;
  const FourPointTwoRequestModel request = fourPointTwoRequest();
  // Only an explicit "no" counts as "No". Both events go out before the request is sent, so they
  // record a validated attempt and not an accepted one, unlike the event of 4.1.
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
      // self is tested again because this step may run later than the answer, and the notifier is
      // needed to choose the page.
      if (!accepted || !self) return;
      // An unnamed page: the routing history stays as it is.
      if (self->isTeenCustomer())
        NavigatorHelper::push(context, new EKycStepFourConfirm1518);
      else
        NavigatorHelper::push(context, new EKycStepFourConfirm);
    });
  });
}

// Shared by both submissions. Callers set isLoading_ before they use it, and the callback given to
// AnswerFor is what clears it; without it the guard at the top of each submission would stay
// closed.
AnswerFor EKycStepFourNotifier::submitFor(Context context) {
  QPointer<EKycStepFourNotifier> self(this);
  return AnswerFor(context.data(), [self] {
    if (self) self->setIsLoading(false);
  });
}

// ---- Final OTP and success events ----

void EKycStepFourNotifier::registerOTPFinalStep(Context context) {
  // Separate from isLoading_, so the final code request has its own busy state. A second press is
  // ignored because it would ask for a second code.
  if (isRegisteringOtp_) return;
  isRegisteringOtp_ = true;
  notifyListeners();
  QPointer<EKycStepFourNotifier> self(this);
  const AnswerFor answerFor(context.data(), [self] {
    if (!self) return;
    self->isRegisteringOtp_ = false;
    self->notifyListeners();
  });
  // The number is taken before the call and returned with the token, so the step one notifier can
  // tell which code request the token belongs to.
  const quint64 request = lookupState<EKycStepOneNotifier>().newCodeRequest();
  StepFourApi(context.data()).registerOTPFinalStep(context.data(), [self, answerFor, request](Result<StepOneResponseModel> answer) {
    if (!self) return;
    const Context context = answerFor.context();
    // The token is stored only for a SUCCESS answer. One with another status leaves the stored
    // token alone and opens no code screen.
    const bool sent = answer.ok() && answer->status == kSuccess;
    if (!answer.ok()) {
      logFailure("Final OTP request", answer.error());
      EndpointCall::showUnshownFailure(context, answer);
    } else if (sent) {
      // The code is on its way to the phone, and the code screen confirms against this token.
      lookupState<EKycStepOneNotifier>().setSessionToConfirmed(request, answer->data.sessionToConfirmed);
    }
    // A confirm page the person covered meanwhile (the contract opened while waiting) keeps its
    // busy "Xác nhận" until it is shown again: then it goes on to the code screen, or shows why
    // not, rather than offering a press that would ask for a second code.
    answerFor.endCall([context, sent] {
      // By now the token has been stored above, which the code screen needs for its confirmation.
      if (sent)
        NavigatorHelper::pushNamed(context, QStringLiteral("/otp_step_four"),
                                   QVariantMap{{QStringLiteral("errorCode"), QStringLiteral("LEAD-01")}});
    });
  });
}

// Reads the lead data again for the customer type and sends two events: one for every success,
// then one that depends on the referrer. If the lead cannot be read, neither is sent.
void EKycStepFourNotifier::logEventEkycSuccess(Context context, const QString& accountNumber,
                                               const QString& transactionId) {
  QPointer<EKycStepFourNotifier> self(this);
  StepFourApi(context.data()).getLeadInfo41([self, accountNumber, transactionId](Result<LeadInfoResponseModel41> lead) {
    if (!self) return;
    if (!lead.ok()) return logFailure("Lead data for the success events", lead.error());
    QList<EventKeyValue> pairs{{QStringLiteral("cus_type"), cusType(lead->data.isEtb)},
                               {QStringLiteral("account_type"), accountType(accountNumber)},
                               {QStringLiteral("transactionid"), transactionId}};
    // Sent before the referrer pairs are appended, so this event carries just the three common
    // values.
    EventHelper::registerEvents(QStringLiteral("REGISTER_eKYC_SUCCESS_ALL"), pairs);
    // Needs both a code and a recognised name. A code of three characters is never looked up, so
    // its name is empty and the plain event below is sent.
    if (!self->daoNumber_.isEmpty() && !isUnrecognisedDaoName(self->daoName_)) {
      pairs.append({QStringLiteral("test_daoNumber"), self->daoNumber_});
      pairs.append({QStringLiteral("test_errorDAO"), self->daoError_});
      pairs.append({QStringLiteral("test_daoName"), self->daoName_});
      EventHelper::registerEvents(QStringLiteral("REGISTER_eKYC_SUCCESS_TEST"), pairs);
    } else {
      EventHelper::registerEvents(QStringLiteral("REGISTER_eKYC_SUCCESS"), pairs);
    }
  });
}
