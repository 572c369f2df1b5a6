#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "helpers/answer_guard.h"
#include "platform/change_notifier.h"
#include "step_four/four_point_one_state.h"
#include "step_four/four_point_two_state.h"
#include "step_four/step_four_catalogues.h"
#include "step_four/step_four_rules.h"

// Shared state of step four, made of its parts: the state of screen 4.1 and of screen 4.2 (each
// with its lead record and request copy), the catalogues, and the busy flags of the submits and
// the confirm pages; its rules and texts are StepFourRules'. It alone notifies, and its loads and
// submits write the parts. Nothing resets it as a whole; each load overwrites what the previous
// visit left.
//
// The records and request copies always exist (empty until a load fills them), so a screen
// opened directly, or after a failed load, reads empty values instead of nothing. Screens
// write the request copies in place, without notification; every setter but setDaoNumber
// notifies.
//
// Operations take the calling screen: the back-end client toasts on it and navigation starts
// from it. Answers act through the answer guard: at once on that screen shown, on the return to
// it when a pick list, the confirm page or the contract covers it (a busy flag stays set until
// then), never once it is gone (then only the busy flag is cleared). The loads (lead data,
// catalogues, the referrer's name) store their data as it comes: the page shows it whenever it
// is shown. Busy flags return to idle on every path.
class EKycStepFourNotifier : public ChangeNotifier, public StepFourRules {
  Q_OBJECT
 public:
  using Context = QPointer<QWidget>;

  using ChangeNotifier::ChangeNotifier;

  // ---- Records and catalogues ----
  const LeadInfoResponseModel41& leadInfoResponseModel41() const { return one_.lead; }
  // Screen 4.1 edits the permanent address inside the get-lead record.
  LeadInfoResponseModel41& leadInfoResponseModel41() { return one_.lead; }
  const LeadInfoResponseModel& leadInfoResponseModel() const { return two_.lead; }
  const QList<ProvinceInfos>& provinceInfos() const { return catalogues_.provinceInfos; }
  const QList<ProvinceInfos>& provinceInfosHasBrannch() const { return catalogues_.provinceInfosHasBrannch; }
  const FourPointOneRequestModel& fourPointOneRequestModel() const { return one_.request; }
  FourPointOneRequestModel& fourPointOneRequestModel() { return one_.request; }
  const FourPointTwoRequestModel& fourPointTwoRequestModel() const { return two_.request; }
  FourPointTwoRequestModel& fourPointTwoRequestModel() { return two_.request; }

  // ---- Load and busy flags ----
  bool isLeadInfo41Loaded() const { return one_.isLoaded; }
  bool isLeadInfo42Loaded() const { return two_.isLoaded; }
  // The last load of that screen's data ended in a failure (cleared when the next one starts):
  // the screens lift their loading veil instead of waiting for ever.
  bool isLeadInfo41Failed() const { return one_.isFailed; }
  bool isLeadInfo42Failed() const { return two_.isFailed; }
  bool isCardsLoaded() const { return catalogues_.isCardsLoaded; }
  // The last card catalogue load failed (cleared when the next one starts): the card block
  // stops waiting for it.
  bool isCardsFailed() const { return catalogues_.isCardsFailed; }
  bool isLoading() const { return isLoading_; }
  bool isRegisteringOtp() const { return isRegisteringOtp_; }

  // ---- Screen 4.1 ----
  bool errorGender() const { return one_.errorGender; }
  bool usePermantAddressAsCurrentAddress() const { return one_.usePermantAddressAsCurrentAddress; }
  int selectedUsesIndex() const { return one_.selectedUsesIndex; }
  bool residentalFourPointOneAddressError() const { return one_.residentalFourPointOneAddressError; }
  bool currentFourPointOneAddressError() const { return one_.currentFourPointOneAddressError; }
  bool currentFourPointOneCityError() const { return one_.currentFourPointOneCityError; }
  bool currentFourPointOneDistrictError() const { return one_.currentFourPointOneDistrictError; }
  bool currentFourPointOneWardError() const { return one_.currentFourPointOneWardError; }

  // ---- Screen 4.2 ----
  int selectedIndexOpenOrlentOrCorvane() const { return two_.selectedIndexOpenOrlentOrCorvane; }
  bool hasGmcCard() const { return catalogues_.hasGmcCard; }
  const QList<EKycCard>& allCards() const { return catalogues_.allCards; }
  const QList<EKycCard>& shownCards() const { return two_.shownCards; }
  int openOrlentCard() const { return two_.openOrlentCard; }
  int openVirtualCard() const { return two_.openVirtualCard; }
  int receiveCardAt() const { return two_.receiveCardAt; }
  bool isReceiveAtCurrentAddressProvinceError() const { return two_.isReceiveAtCurrentAddressProvinceError; }
  bool isReceiveAtCurrentAddressDistrictError() const { return two_.isReceiveAtCurrentAddressDistrictError; }
  bool isReceiveAtCurrentAddressWardError() const { return two_.isReceiveAtCurrentAddressWardError; }
  bool isReceiveAtCurrentAddressAddressError() const { return two_.isReceiveAtCurrentAddressAddressError; }
  bool errorReceiveCardBrannchCode() const { return two_.errorReceiveCardBrannchCode; }
  bool shouldEnableUserNameRegisterVexa() const { return two_.shouldEnableUserNameRegisterVexa; }
  const QString& emailError() const { return two_.emailError; }
  const QString& userNameError() const { return two_.userNameError; }
  const QString& errCardRegister() const { return two_.errCardRegister; }
  const QString& errorVirtualCard() const { return two_.errorVirtualCard; }
  const QString& answerError() const { return two_.answerError; }
  const QString& cardGiftUrl() const { return two_.cardGiftUrl; }
  const QString& daoNumber() const { return two_.daoNumber; }
  const QString& daoName() const { return two_.daoName; }
  const QString& daoError() const { return two_.daoError; }
  bool isDaoEditable() const { return two_.isDaoEditable; }
  // The 4.2 lead names a customer aged 15 to 18 (reduced confirm, contract title, success).
  bool isTeenCustomer() const { return two_.isTeenCustomer(); }
  // The premium tier is offered (the catalogue of this load holds a "GMC" card) and chosen.
  bool isPremiumChosen() const;
  // A card is on offer: the catalogue has not come yet, or it offers one for the tier shown
  // (a loaded catalogue that offers none leaves only the branch to choose).
  bool isCardOffered() const;
  // Screen 4.2 asks whether to open a debit card: the lead allows a physical card, the lead is
  // loaded, and the loaded catalogue offers a card.
  bool isPhysicalCardAllowed() const;
  // Screen 4.2 asks about a virtual card: no "no card" answer, a card on offer once the
  // catalogue has loaded, and the lead allows one for the tier shown.
  bool isVirtualCardAllowed() const;
  // Screen 4.2 shows the open-card question: a physical card is allowed and the premium tier,
  // which opens its card without asking, is not chosen.
  bool isOpenCardQuestionShown() const { return isPhysicalCardAllowed() && !isPremiumChosen(); }
  // Screen 4.2 shows the security question and the card delivery: a card of the loaded
  // catalogue is to be opened.
  bool isCardDeliveryShown() const {
    return catalogues_.isCardsLoaded && !two_.shownCards.isEmpty() && two_.openOrlentCard == 0;
  }

  // ---- Setters (all notify except setDaoNumber) ----
  void setErrorGender();
  void setUsePermantAddressAsCurrentAddress(bool value);
  void checkUsePermantAddressAsCurrentAddress();
  void setSelectedUsesIndex(int index);
  void setResidentalFourPointOneAddressError(bool value);
  void setCurrentFourPointOneAddressError(bool value);
  void setCurrentFourPointOneCityError();
  void setCurrentFourPointOneDistrictError();
  void setCurrentFourPointOneWardError();
  void setIsLoading(bool value);
  void setReceiveCardAt(int value);
  void setOpenOrlentCard(int value);
  void setOpenVirtualCard(int value);
  void setShouldEnableUserNameRegisterVexa(bool value);
  void setCardGiftUrl(const QString& url);
  void setDaoNumber(const QString& code);
  void setErrCardRegister();
  void setErrorVirtualCard();
  void setErrorReceiveCardBrannchCode();
  void setIsReceiveAtCurrentAddressProvinceError();
  void setIsReceiveAtCurrentAddressDistrictError();
  void setIsReceiveAtCurrentAddressWardError();
  void setIsReceiveAtCurrentAddressAddressError(bool value);
  // Chooses the tier (0 standard, 1 premium) and the offered card with it.
  void setSelectedIndexOpenOrlentOrCorvane(int index);

  // ---- Picks of the choosers of screen 4.2 (all notify) ----
  // A pick lands here, whichever chooser its list was opened from: the page may have replaced
  // that chooser while the list covered it. Each level clears the levels below it.
  // Every branch chooser of the page: the account's branch and, for a card picked up at a
  // branch, the pickup branch.
  void setReceiveCardBranchProvince(const QString& code, const QString& name);
  void setReceiveCardBranchDistrict(const QString& code, const QString& name);
  void setReceiveCardBranch(const QString& code, const QString& address, const QString& name);
  // The home address the card goes to; each pick clears the error marks of its level and below.
  void setReceiveAtHomeProvince(const QString& code, const QString& name);
  void setReceiveAtHomeDistrict(const QString& code, const QString& name);
  void setReceiveAtHomeWard(const QString& code, const QString& name);

  // ---- Loads ----
  // get-lead, then both catalogues; isLeadInfo41Loaded at the successful end.
  void loadLeadInfo41(Context context);
  // leadInfo, then both catalogues, then the referrer lookup; the card catalogue in any case.
  // Starts without the cards and the tier of an earlier load (standard tier, nothing loaded).
  void loadLeadInfo42(Context context);
  void getListCards(Context context);
  // Looks up daoNumber when it has 4 to 6 characters; copies it into the 4.2 request.
  void getDAO(Context context);

  // ---- Validation and submission ----
  bool validateFourPointOne();
  // Sends 4.1 and, on "SUCCESS", opens "/step_four_point_two".
  void submitFourPointOne(Context context);
  void validateEmail();
  bool validateUsernameVEXA();
  bool validateFourPointTwo(Context context);
  // Sends 4.2 and, on "SUCCESS", pushes the (reduced, for "15-18") confirm page.
  void submitFourPointTwo(Context context);
  // The 4.1 and 4.2 bodies the submits send, built from the copies as they stand.
  FourPointOneRequestModel fourPointOneRequest() const;
  FourPointTwoRequestModel fourPointTwoRequest() const;

  // ---- Final OTP and success events ----
  // Asks for the final code; on "SUCCESS" hands the token to the onboarding record at once and
  // opens "/otp_step_four" over the confirm page, at once or, when another page covers it, once
  // it is shown again (the busy flag set until then).
  void registerOTPFinalStep(Context context);
  // Reads the lead once more and sends the success usage events; nobody waits for it.
  void logEventEkycSuccess(Context context, const QString& accountNumber, const QString& transactionId);

 private:
  void showDialogChooseCard(Context context);
  // A submit for the page of `context`; its answer, through the guard, clears the busy flag.
  AnswerFor submitFor(Context context);
  void finishLeadInfo42(Context context, bool ok);
  void loadCatalogues(Context context, std::function<void(bool ok)> done);

  FourPointOneState one_;
  FourPointTwoState two_;
  StepFourCatalogues catalogues_;
  bool isLoading_ = false;
  bool isRegisteringOtp_ = false;
};
