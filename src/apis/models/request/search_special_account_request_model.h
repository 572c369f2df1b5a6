#pragma once

#include <QString>

// Body of the special-number search; the search always sends `isPhone` false.
struct SearchSpecialAccountRequestModel {
  QString range;
  QString suffix;
  bool isPhone = false;

  // Compact JSON text of the body, members in body order, non-ASCII written as itself.
  QString toJson() const;
};
