#pragma once

#include <QWidget>

#include "step_four/components/rounded_box.h"

// One condition tile of the premium block: a label (may hold a line break), a figure in dark
// blue after a "greater than" mark, and its unit, on a very light grey rounded box.
class EKycECorvaneInfoItem : public EKycRoundedBox {
  Q_OBJECT
 public:
  EKycECorvaneInfoItem(const QString& title, const QString& value, const QString& unit, QWidget* parent = nullptr);

  static constexpr unsigned kFill = 0xFFF4F5F7;
  static constexpr unsigned kValueColour = 0xFF0B2A5B;
};
