#pragma once

#include <QAbstractButton>
#include <functional>

#include "step_four/components/checked_buttons/ekyc_checked_button_model.h"

// One option box: 48 high, a mark square and the option's name. Selected: white, border and
// name in the brand colour, the tick in the square; otherwise a light grey border and dark
// grey name. Every tap reports the model, also on the box already selected.
class EKycCheckedButton : public QAbstractButton {
  Q_OBJECT
 public:
  EKycCheckedButton(EKycCheckedButtonModel model, bool isChecked, bool isLast,
                    std::function<void(const EKycCheckedButtonModel&)> onTap, QWidget* parent = nullptr);

  const EKycCheckedButtonModel& model() const { return model_; }
  bool isCheckedBox() const { return isChecked_; }
  bool isLast() const { return isLast_; }
  void setCheckedBox(bool isChecked);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  static constexpr int kHeight = 48;
  static constexpr int kMark = 18;
  static constexpr int kPadding = 12;
  static constexpr int kGapAfter = 20;  // to the next box, unless this is the last

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  EKycCheckedButtonModel model_;
  bool isChecked_;
  bool isLast_;
  std::function<void(const EKycCheckedButtonModel&)> onTap_;
};
