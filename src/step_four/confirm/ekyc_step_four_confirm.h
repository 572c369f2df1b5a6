#pragma once

#include "step_four/confirm/step_four_confirm_page.h"

// The ordinary confirmation: three declarations, the three general-terms documents and the
// link to the registration form and contract.
class EKycStepFourConfirm : public StepFourConfirmPage {
  Q_OBJECT
 public:
  explicit EKycStepFourConfirm(QWidget* parent = nullptr);

  static inline const QString kRefused = QStringLiteral("Lỗi không tìm thấy Saldrin Vexa");

  // One of the document links (payment account, debit card, digital banking).
  void openUrl(const QString& url);
  void onLink(const QString& link);
};
