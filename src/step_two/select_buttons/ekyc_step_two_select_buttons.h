#pragma once

#include <QList>
#include <QWidget>
#include <functional>

#include "step_two/select_buttons/ekyc_step_two_select_button_model.h"

class QHBoxLayout;

// One row of length-group buttons: the picked group filled, the others outlined. The row
// neither wraps nor scrolls.
class EKycStepTwoSelectButtons : public QWidget {
  Q_OBJECT
 public:
  using OnSelect = std::function<void(const EKycStepTwoSelectButtonModel&)>;

  EKycStepTwoSelectButtons(QList<EKycStepTwoSelectButtonModel> items, int selectedIndex, OnSelect onSelect,
                           QWidget* parent = nullptr);

  void setItems(QList<EKycStepTwoSelectButtonModel> items, int selectedIndex);
  void setOnSelect(OnSelect onSelect) { onSelect_ = std::move(onSelect); }

  const QList<EKycStepTwoSelectButtonModel>& items() const { return items_; }
  int selectedIndex() const { return selectedIndex_; }
  // The button drawn for the group `id` ("step_two_group_<id>"), or null.
  QWidget* buttonFor(int id) const;

  static constexpr int kGap = 8;

 private:
  void rebuild();

  QList<EKycStepTwoSelectButtonModel> items_;
  int selectedIndex_;
  OnSelect onSelect_;
  QHBoxLayout* row_;
};
