#pragma once

#include "step_four/confirm/step_four_confirm_page.h"

class QLabel;

// The reduced confirmation of a customer aged 15 to 18: one declaration with the link to the
// registration information, and the 30-day note.
class EKycStepFourConfirm1518 : public StepFourConfirmPage {
  Q_OBJECT
 public:
  explicit EKycStepFourConfirm1518(QWidget* parent = nullptr);

  // The note for a reserved special number ("SPECIAL") or the ordinary one.
  static QString noteFor(const QString& leadType);
  QString shownNote() const;

 private:
  void refreshNote();

  QLabel* note_;
};
