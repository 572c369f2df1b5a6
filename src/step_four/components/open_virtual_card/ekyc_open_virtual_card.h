#pragma once

#include <QList>
#include <QWidget>

#include "step_four/components/checked_buttons/ekyc_checked_button_model.h"

class EKycCheckedButtons;
class QLabel;

// The question whether to add a virtual card, "Có" or "Không", with the validation's error
// line under it. Built from the step-four state; screen 4.2 builds it anew at every redraw.
class EKycOpenVirtualCard : public QWidget {
  Q_OBJECT
 public:
  explicit EKycOpenVirtualCard(QWidget* parent = nullptr);

  static QList<EKycCheckedButtonModel> options();
  // The pick of option `index`: the request's virtual-card flag, the answer, the error cleared.
  static void pick(int index);

  EKycCheckedButtons* buttons() const { return buttons_; }
  QLabel* errorLine() const { return error_; }

 private:
  EKycCheckedButtons* buttons_;
  QLabel* error_ = nullptr;
};
