#pragma once

#include <QList>
#include <QWidget>

#include "components/ekyc_drop_down_button.h"
#include "step_four/field_limits.h"

class EKycEditText;
class EKycStepFourNotifier;
class QLabel;
class QVBoxLayout;

// The card-activation data: one of two security questions and the answer to it, both kept in
// the step-four request. Keeps the shown question while it lives (it starts at the first);
// the answer field is there only while the lead data is loaded and shows the stored answer.
class EKycSecretQuestions : public QWidget {
  Q_OBJECT
 public:
  explicit EKycSecretQuestions(QWidget* parent = nullptr);

  static QList<EKycDropDownButtonModel> questions();

  int selectedIndex() const { return selectedIndex_; }
  EKycDropDownButton* chooser() const { return chooser_; }
  EKycEditText* answerField() const { return answer_; }
  QLabel* errorLine() const { return error_; }

  static constexpr int kAnswerMaxLength = StepFourFieldLimits::kSecurityAnswer;

 private:
  void refresh();
  void onPicked(std::optional<int> id);

  EKycStepFourNotifier& state_;
  int selectedIndex_ = 0;
  EKycDropDownButton* chooser_;
  QVBoxLayout* answerSlot_;
  EKycEditText* answer_ = nullptr;
  QLabel* error_;
};
