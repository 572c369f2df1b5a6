#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "helpers/answer_guard.h"
#include "step_four/components/checked_buttons/ekyc_checked_button_model.h"
#include "step_four/components/choose_address/ekyc_choose_address.h"
#include "step_four/components/choose_address/ekyc_choose_branch.h"
#include "step_four/components/ekyc_card_model.h"
#include "utils/debouncer.h"

class EKycButtonAction;
class EKycCorvaneInfo;
class EKycEditText;
class EKycMediumText;
class EKycSecretQuestions;
class EKycStepFourAccountInfo;
class EKycStepFourNotifier;
class EKycStepFourTitleContentWithDot;
class QAbstractButton;
class QLabel;
class QVBoxLayout;

// Screen 4.2, route "/step_four_point_two": the account that will be opened, the digital-banking
// user name and e-mail, the card offers (tier, card, virtual card, security question,
// delivery), the account branch and a referrer. Every value lives in the step-four state; the
// screen draws it and writes the customer's input there. Parts that the state re-creates at
// each redraw (card blocks, option rows) are built anew; the premium block, the security
// question and each chooser keep their own state while they stay in their place.
//
// A failed load of the lead data lifts the loading veil (the back-end client has shown its
// toast) so that the back icon works; "Tiếp tục" stays disabled, and a line at the top says
// so with "Thử lại". A card catalogue that could not be loaded has the same in the card block.
class EKycStepFourPointTwo : public QWidget {
  Q_OBJECT
 public:
  explicit EKycStepFourPointTwo(QWidget* parent = nullptr);
  ~EKycStepFourPointTwo() override;

  static QList<EKycCheckedButtonModel> openCardOptions();
  static QList<EKycCheckedButtonModel> deliveryOptions();
  // The account line: the reserved number of a "SPECIAL" lead, else the note.
  static QString accountText(const QString& type, const QString& accountNumber);
  static inline const QString kNoAccountYet = QStringLiteral("Số tài khoản sẽ gửi về số\nđiện thoại bạn đăng ký");

  // Which layout the card part of the page is in.
  enum class Layout { BranchOnly, CardAtHome, CardAtBranch };
  Layout layoutKind() const { return layout_; }

  void openCardGiftLink();
  void onBackPressed();
  void onContinuePressed();
  // "Thử lại" after a failed load of the lead data, or of the card catalogue; nothing while a
  // load is on its way.
  void reload();
  void reloadCards();

  bool isBaseUrlLoaded() const { return isBaseUrlLoaded_; }
  EKycButtonAction* continueButton() const { return continue_; }
  EKycEditText* userNameField() const { return userName_; }
  EKycEditText* emailField() const { return email_; }
  EKycEditText* daoField() const { return dao_; }
  EKycCorvaneInfo* corvaneInfo() const { return corvane_; }
  EKycSecretQuestions* secretQuestions() const;
  EKycChooseBranch* branchChooser() const { return branch_.data(); }
  EKycChooseAddress* addressChooser() const { return address_.data(); }

 private:
  void loadBaseUrl();
  void later(std::function<void()> action);
  void scheduleRefresh();
  void refresh();
  void syncOverlay();
  void syncFields();
  void rebuildCardPart();
  void rebuildDelivery();
  QWidget* makeOpenCardQuestion();
  QWidget* makeCardBlock(const QList<EKycCardModel>& models);
  QWidget* makeDeliveryHead();
  QWidget* makeDeliveryOptions();
  QWidget* makeAddressChooser(bool loaded);
  QWidget* makeBranchChooser();
  EKycChooseAddress::Inputs addressInputs();
  EKycChooseBranch::Inputs branchInputs();
  void onOpenCardPicked(const EKycCheckedButtonModel& option, int modelCount);

  EKycStepFourNotifier& state_;
  QString baseUrl_;
  bool isBaseUrlLoaded_ = false;
  bool showDetail_ = false;
  bool refreshPending_ = false;
  bool overlayShownHere_ = false;
  GuardedShow overlay_{this, [this] { syncOverlay(); }};
  Layout layout_ = Layout::BranchOnly;
  int branchPlace_ = -1;
  Debouncer daoDebouncer_;

  QWidget* content_ = nullptr;
  QWidget* loadFailed_ = nullptr;
  QVBoxLayout* premiumSlot_ = nullptr;
  EKycCorvaneInfo* corvane_ = nullptr;
  EKycStepFourAccountInfo* accountInfo_ = nullptr;
  QWidget* detail_ = nullptr;
  EKycEditText* userName_ = nullptr;
  EKycEditText* email_ = nullptr;
  QWidget* premiumCardTitle_ = nullptr;
  QVBoxLayout* openCardSlot_ = nullptr;
  EKycStepFourTitleContentWithDot* nameOnCard_ = nullptr;
  QVBoxLayout* cardSlot_ = nullptr;
  QVBoxLayout* virtualCardSlot_ = nullptr;
  QVBoxLayout* deliverySlot_ = nullptr;
  QPointer<QWidget> secret_;
  QPointer<QWidget> deliveryHead_;
  QPointer<QWidget> deliveryOptions_;
  QPointer<QWidget> addressBlock_;
  bool addressIsReal_ = false;
  QPointer<EKycChooseAddress> address_;
  QPointer<QWidget> branchTitle_;
  QPointer<QWidget> branchBlock_;
  QPointer<EKycChooseBranch> branch_;
  EKycEditText* dao_ = nullptr;
  EKycMediumText* daoName_ = nullptr;
  QLabel* daoError_ = nullptr;
  EKycButtonAction* continue_ = nullptr;
};
