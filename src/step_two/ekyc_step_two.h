#pragma once

#include <QWidget>

class QAbstractButton;
class QLabel;
class QLineEdit;
class EKycAccountList;
class EKycButtonAction;
class EKycDropDownButton;
class EKycEditText;
class EKycMediumText;
class EKycRadio;
class OnboardingSession;
class EKycStepTwoNotifier;
class EKycStepTwoSelectButtons;
class ProgressIndicator;

// Screen of route "/step_two": the phone number as account number, a special number found by
// its last digits, or no special number. It draws the step-two state and forwards input; the
// state object makes the back-end calls and moves the flow on.
class EKycStepTwo : public QWidget {
  Q_OBJECT
 public:
  explicit EKycStepTwo(QWidget* parent = nullptr);
  ~EKycStepTwo() override;

  void onTailNumberChanged(const QString& text);
  // The back icon: back to step one, or out of the flow when this screen was opened first.
  void onBackPressed();

  QLineEdit* tailInput() const { return tailInput_; }
  EKycButtonAction* mainButton() const { return mainButton_; }
  EKycDropDownButton* lengthDropDown() const { return lengthDropDown_; }
  EKycStepTwoSelectButtons* groupButtons() const { return groupButtons_; }
  EKycAccountList* accountList() const { return accountList_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void refresh();
  bool isFirstPage();
  // The phone's back action leaves the flow as the back icon does when nothing lies below.
  void holdSystemBack();
  void onFocusChange(bool hasFocus);
  void clearKeyboardFocus();

  EKycStepTwoNotifier& state_;
  OnboardingSession& session_;
  QWidget* content_ = nullptr;
  EKycRadio* phoneRadio_ = nullptr;
  EKycEditText* phoneField_ = nullptr;
  EKycRadio* tailRadio_ = nullptr;
  QLineEdit* tailInput_ = nullptr;
  QWidget* lengthBlock_ = nullptr;
  EKycDropDownButton* lengthDropDown_ = nullptr;
  EKycButtonAction* mainButton_ = nullptr;
  EKycStepTwoSelectButtons* groupButtons_ = nullptr;
  EKycAccountList* accountList_ = nullptr;
  QWidget* declineRow_ = nullptr;
  ProgressIndicator* declineProgress_ = nullptr;
  QAbstractButton* feeLink_ = nullptr;
};
