#pragma once

#include <QString>

// Body of the account-number selection.
struct SelectSpecialAccountRequestModel {
  QString accountNumber;
  bool isPhone = false;

  // Compact JSON text of the body, members in body order, non-ASCII written as itself.
  QString toJson() const;
};
