#pragma once

#include <QList>
#include <QWidget>

#include "components/ekyc_drop_down_button.h"
#include "helpers/answer_guard.h"
#include "step_four/components/choose_address/ekyc_choose_address.h"
#include "step_four/components/checked_buttons/ekyc_checked_button_model.h"

class EKycButtonAction;
class EKycCheckedButtons;
class EKycStepFourNotifier;
class EKycStepIndicator;
class QLabel;
class QVBoxLayout;

// Screen of route "/step_four_point_one": gender, the US-person declaration, the permanent
// and current address and the account purpose, prefilled from the lead. It draws the
// step-four state and writes the customer's choices back; the state object loads, checks,
// sends and moves on to "/step_four_point_two".
//
// A failed load lifts the loading veil (the back-end client has shown its toast): the address
// placeholder gives way to a line that says so and "Thử lại", and the back icon works.
class EKycStepFourPointOne : public QWidget {
  Q_OBJECT
 public:
  explicit EKycStepFourPointOne(QWidget* parent = nullptr);

  static QList<EKycCheckedButtonModel> genderOptions();
  static QList<EKycCheckedButtonModel> usOptions();
  static QList<EKycDropDownButtonModel> purposeItems();

  void onBack();
  void onContinue();
  // Loads the data again after a failed load ("Thử lại"); nothing while a load is on its way.
  void reload();

  EKycStepIndicator* stepIndicator() const { return indicator_; }
  EKycCheckedButtons* genderButtons() const { return gender_; }
  EKycCheckedButtons* usButtons() const { return us_; }
  QLabel* genderError() const { return genderError_; }
  // The choosers once the data has loaded (nullptr before, and the current one while hidden).
  EKycChooseAddress* permanentChooser() const { return permanent_; }
  EKycChooseAddress* currentChooser() const { return current_; }
  QWidget* sameAddressRow() const { return sameAddress_; }
  QLabel* sameAddressIcon() const { return sameAddressIcon_; }
  EKycDropDownButton* purposeDropDown() const { return purpose_; }
  EKycButtonAction* continueButton() const { return continue_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  struct AddressKind;
  static const AddressKind kPermanent;
  static const AddressKind kCurrent;
  EKycChooseAddress::Inputs addressInputs(const AddressKind& kind, bool loaded);
  void refresh();
  void updateOverlay();
  // What the permanent-address slot holds.
  enum class PermanentShows { Nothing, Loading, LoadFailed, Chooser };
  void placePermanent(bool loaded);
  void placeCurrent(bool loaded);
  void clearKeyboardFocus();

  EKycStepFourNotifier& state_;
  GuardedShow overlay_{this, [this] { updateOverlay(); }};
  QWidget* content_ = nullptr;
  EKycStepIndicator* indicator_ = nullptr;
  EKycCheckedButtons* gender_ = nullptr;
  QLabel* genderError_ = nullptr;
  EKycCheckedButtons* us_ = nullptr;
  QVBoxLayout* permanentSlot_ = nullptr;
  QWidget* permanentWidget_ = nullptr;
  EKycChooseAddress* permanent_ = nullptr;
  QWidget* sameAddress_ = nullptr;
  QLabel* sameAddressIcon_ = nullptr;
  QVBoxLayout* currentSlot_ = nullptr;
  QWidget* currentWidget_ = nullptr;
  EKycChooseAddress* current_ = nullptr;
  bool currentMadeLoaded_ = false;
  PermanentShows permanentShows_ = PermanentShows::Nothing;
  EKycDropDownButton* purpose_ = nullptr;
  EKycButtonAction* continue_ = nullptr;
};
