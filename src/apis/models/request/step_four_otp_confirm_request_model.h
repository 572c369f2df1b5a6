#pragma once

#include <QString>

// Body of the final OTP confirmation.
struct StepFourOTPConfirmRequestModel {
  QString sessionToConfirmed;
  QString otp;

  // Compact JSON text of the body, members in body order, non-ASCII written as itself.
  QString toJson() const;
};
