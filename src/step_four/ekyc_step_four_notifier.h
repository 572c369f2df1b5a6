#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "apis/models/request/four_point_one_request_model.h"
#include "apis/models/request/four_point_two_request_model.h"
#include "apis/models/response/ekyc_card.h"
#include "apis/models/response/lead_info_response_model.h"
#include "apis/models/response/lead_info_response_model41.h"
#include "apis/models/response/province_response_model.h"
#include "helpers/answer_guard.h"
#include "platform/change_notifier.h"

// Shared state of step four: the two lead records, the address and branch catalogues, the
// card catalogue, the referrer, the working copies of the two step-four requests and the
// error and busy flags of screens 4.1, 4.2 and the confirm pages. Nothing resets it as a
// whole; each load overwrites what the previous visit left.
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
class EKycStepFourNotifier : public ChangeNotifier {
  Q_OBJECT
 public:
  using Context = QPointer<QWidget>;

  // Account purposes of screen 4.1, by index.
  static inline const QStringList kUses = {QStringLiteral("OTHER"), QStringLiteral("SALARY"),
                                           QStringLiteral("NATIONAL_PAYMENT"), QStringLiteral("INTERNATIONAL_PAYMENT"),
                                           QStringLiteral("CASH_FLOW")};
  static inline const QString kPremiumCardType = QStringLiteral("GMC");
  static inline const QString kTeenCustomerType = QStringLiteral("15-18");
  static inline const QString kDaoIntroducerCode = QStringLiteral("19655");

  static inline const QString kIncompleteFourPointOne = QStringLiteral("Vui lòng nhập đầy đủ thông tin");
  static inline const QString kFourPointTwoErrors = QStringLiteral("Vui lòng kiểm tra lại thông tin đã nhập");
  static inline const QString kUserNameEmpty = QStringLiteral("Vui lòng nhập tên đăng nhập");
  static inline const QString kUserNameMalformed = QStringLiteral("Vui lòng nhập đúng định dạng và từ 6 đến 50 ký tự");
  static inline const QString kEmailEmpty = QStringLiteral("Vui lòng nhập địa chỉ email");
  static inline const QString kEmailMalformed = QStringLiteral("Địa chỉ email không hợp lệ");
  static inline const QString kCardQuestionUnanswered = QStringLiteral("Quý khách vui lòng lựa chọn mở thẻ hoặc không");
  static inline const QString kVirtualCardUnanswered =
      QStringLiteral("Quý khách vui lòng lựa chọn mở thẻ phi vật lý (Thẻ ảo) hoặc không");
  static inline const QString kAnswerEmpty = QStringLiteral("Vui lòng nhập câu trả lời");
  static inline const QString kDaoNotFound = QStringLiteral("Mã DAO Không chính xác");
  static inline const QString kLoadFailed = QStringLiteral("Đã có lỗi xảy ra vui lòng thử lại sau");

  using ChangeNotifier::ChangeNotifier;

  // ---- Pure rules (tables the tests share) ----
  // 0..4 for the exact purpose codes of kUses, 0 for anything else.
  static int usesIndex(const QString& uses);
  static bool isEmailValid(const QString& text);
  static bool isUserNameWellFormed(const QString& text);
  // "esothuong" (no number), "phonenumber" (10 characters starting with "0"), else "esodep".
  static QString accountType(const QString& accountNumber);
  // "no" for an existing-to-bank customer ("true" in any letter case), else "yes".
  static QString cusType(const QString& isEtb);
  // Attribution networks whose referrer code the customer may not change.
  static bool isDaoLockedNetwork(const QString& networkName);

  // ---- Records and catalogues ----
  const LeadInfoResponseModel41& leadInfoResponseModel41() const { return leadInfoResponseModel41_; }
  // Screen 4.1 edits the permanent address inside the get-lead record.
  LeadInfoResponseModel41& leadInfoResponseModel41() { return leadInfoResponseModel41_; }
  const LeadInfoResponseModel& leadInfoResponseModel() const { return leadInfoResponseModel_; }
  const QList<ProvinceInfos>& provinceInfos() const { return provinceInfos_; }
  const QList<ProvinceInfos>& provinceInfosHasBrannch() const { return provinceInfosHasBrannch_; }
  const FourPointOneRequestModel& fourPointOneRequestModel() const { return fourPointOneRequestModel_; }
  FourPointOneRequestModel& fourPointOneRequestModel() { return fourPointOneRequestModel_; }
  const FourPointTwoRequestModel& fourPointTwoRequestModel() const { return fourPointTwoRequestModel_; }
  FourPointTwoRequestModel& fourPointTwoRequestModel() { return fourPointTwoRequestModel_; }

  // ---- Load and busy flags ----
  bool isLeadInfo41Loaded() const { return isLeadInfo41Loaded_; }
  bool isLeadInfo42Loaded() const { return isLeadInfo42Loaded_; }
  // The last load of that screen's data ended in a failure (cleared when the next one starts):
  // the screens lift their loading veil instead of waiting for ever.
  bool isLeadInfo41Failed() const { return isLeadInfo41Failed_; }
  bool isLeadInfo42Failed() const { return isLeadInfo42Failed_; }
  bool isCardsLoaded() const { return isCardsLoaded_; }
  // The last card catalogue load failed (cleared when the next one starts): the card block
  // stops waiting for it.
  bool isCardsFailed() const { return isCardsFailed_; }
  bool isLoading() const { return isLoading_; }
  bool isRegisteringOtp() const { return isRegisteringOtp_; }

  // ---- Screen 4.1 ----
  bool errorGender() const { return errorGender_; }
  bool usePermantAddressAsCurrentAddress() const { return usePermantAddressAsCurrentAddress_; }
  int selectedUsesIndex() const { return selectedUsesIndex_; }
  bool residentalFourPointOneAddressError() const { return residentalFourPointOneAddressError_; }
  bool currentFourPointOneAddressError() const { return currentFourPointOneAddressError_; }
  bool currentFourPointOneCityError() const { return currentFourPointOneCityError_; }
  bool currentFourPointOneDistrictError() const { return currentFourPointOneDistrictError_; }
  bool currentFourPointOneWardError() const { return currentFourPointOneWardError_; }

  // ---- Screen 4.2 ----
  int selectedIndexOpenOrlentOrCorvane() const { return selectedIndexOpenOrlentOrCorvane_; }
  bool hasGmcCard() const { return hasGmcCard_; }
  const QList<EKycCard>& allCards() const { return allCards_; }
  const QList<EKycCard>& shownCards() const { return shownCards_; }
  int openOrlentCard() const { return openOrlentCard_; }
  int openVirtualCard() const { return openVirtualCard_; }
  int receiveCardAt() const { return receiveCardAt_; }
  bool isReceiveAtCurrentAddressProvinceError() const { return isReceiveAtCurrentAddressProvinceError_; }
  bool isReceiveAtCurrentAddressDistrictError() const { return isReceiveAtCurrentAddressDistrictError_; }
  bool isReceiveAtCurrentAddressWardError() const { return isReceiveAtCurrentAddressWardError_; }
  bool isReceiveAtCurrentAddressAddressError() const { return isReceiveAtCurrentAddressAddressError_; }
  bool errorReceiveCardBrannchCode() const { return errorReceiveCardBrannchCode_; }
  bool shouldEnableUserNameRegisterVexa() const { return shouldEnableUserNameRegisterVexa_; }
  const QString& emailError() const { return emailError_; }
  const QString& userNameError() const { return userNameError_; }
  const QString& errCardRegister() const { return errCardRegister_; }
  const QString& errorVirtualCard() const { return errorVirtualCard_; }
  const QString& answerError() const { return answerError_; }
  const QString& cardGiftUrl() const { return cardGiftUrl_; }
  const QString& daoNumber() const { return daoNumber_; }
  const QString& daoName() const { return daoName_; }
  const QString& daoError() const { return daoError_; }
  bool isDaoEditable() const { return isDaoEditable_; }
  // The 4.2 lead names a customer aged 15 to 18 (reduced confirm, contract title, success).
  bool isTeenCustomer() const { return leadInfoResponseModel_.data.ekycCusType == kTeenCustomerType; }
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
  bool isCardDeliveryShown() const { return isCardsLoaded_ && !shownCards_.isEmpty() && openOrlentCard_ == 0; }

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
  // Asks for the final code; on "SUCCESS" hands the token to step one at once and opens
  // "/otp_step_four" over the confirm page, at once or, when another page covers it, once it is
  // shown again (the busy flag set until then).
  void registerOTPFinalStep(Context context);
  // Reads the lead once more and sends the success usage events; nobody waits for it.
  void logEventEkycSuccess(Context context, const QString& accountNumber, const QString& transactionId);

 private:
  void showDialogChooseCard(Context context);
  // A submit for the page of `context`; its answer, through the guard, clears the busy flag.
  AnswerFor submitFor(Context context);
  void finishLeadInfo42(Context context, bool ok);
  void loadCatalogues(Context context, std::function<void(bool ok)> done);

  LeadInfoResponseModel41 leadInfoResponseModel41_;
  LeadInfoResponseModel leadInfoResponseModel_;
  QList<ProvinceInfos> provinceInfos_;
  QList<ProvinceInfos> provinceInfosHasBrannch_;
  FourPointOneRequestModel fourPointOneRequestModel_;
  FourPointTwoRequestModel fourPointTwoRequestModel_;

  bool isLeadInfo41Loaded_ = false;
  bool isLeadInfo42Loaded_ = false;
  bool isLeadInfo41Failed_ = false;
  bool isLeadInfo42Failed_ = false;
  bool isCardsLoaded_ = false;
  bool isCardsFailed_ = false;
  quint64 cardsRequest_ = 0;  // only the answer of the latest card request counts
  bool isLoading_ = false;
  bool isRegisteringOtp_ = false;

  bool errorGender_ = false;
  bool usePermantAddressAsCurrentAddress_ = true;
  int selectedUsesIndex_ = 0;
  bool residentalFourPointOneAddressError_ = false;
  bool currentFourPointOneAddressError_ = false;
  bool currentFourPointOneCityError_ = false;
  bool currentFourPointOneDistrictError_ = false;
  bool currentFourPointOneWardError_ = false;

  int selectedIndexOpenOrlentOrCorvane_ = 0;
  bool hasGmcCard_ = false;
  QList<EKycCard> allCards_;
  QList<EKycCard> shownCards_;
  int openOrlentCard_ = -1;
  int openVirtualCard_ = -1;
  int receiveCardAt_ = 0;
  bool isReceiveAtCurrentAddressProvinceError_ = false;
  bool isReceiveAtCurrentAddressDistrictError_ = false;
  bool isReceiveAtCurrentAddressWardError_ = false;
  bool isReceiveAtCurrentAddressAddressError_ = false;
  bool errorReceiveCardBrannchCode_ = false;
  bool shouldEnableUserNameRegisterVexa_ = true;
  QString emailError_;
  QString userNameError_;
  QString errCardRegister_;
  QString errorVirtualCard_;
  QString answerError_;
  QString cardGiftUrl_;
  QString daoNumber_;
  QString daoName_;
  QString daoError_;
  bool isDaoEditable_ = true;
};
