#pragma once

#include <QString>

// One length group of the last special-number search.
struct EKycStepTwoSelectButtonModel {
  int id = 0;      // position among the groups of the search
  QString name;    // label of the group's button
  QString value;   // account length in decimal digits, "3" to "15"

  bool operator==(const EKycStepTwoSelectButtonModel&) const = default;
};
