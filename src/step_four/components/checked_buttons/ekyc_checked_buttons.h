#pragma once

#include <QList>
#include <QWidget>
#include <functional>

#include "step_four/components/checked_buttons/ekyc_checked_button_model.h"

class EKycCheckedButton;

// A row of option boxes, one per item, a gap of 20 between boxes. A tap selects the tapped
// box at once and reports its model; the selection lasts until the screen builds the group
// again with a selected index of its own (-1, or any index outside the list, selects none).
// Boxes are named "<objectName>_option_<position>".
class EKycCheckedButtons : public QWidget {
  Q_OBJECT
 public:
  using OnSelected = std::function<void(const EKycCheckedButtonModel&)>;

  EKycCheckedButtons(QList<EKycCheckedButtonModel> items, OnSelected onSelected, int selectedIndex,
                     QWidget* parent = nullptr);

  // Rebuilds the boxes with fresh ones, as a new group would be.
  void setItems(QList<EKycCheckedButtonModel> items, int selectedIndex);
  void setSelectedIndex(int selectedIndex);
  void setOnSelected(OnSelected onSelected) { onSelected_ = std::move(onSelected); }

  int selectedIndex() const { return selectedIndex_; }
  const QList<EKycCheckedButtonModel>& items() const { return items_; }
  QList<EKycCheckedButton*> buttons() const { return buttons_; }

 private:
  void rebuild();
  void nameButtons();
  void onTap(const EKycCheckedButtonModel& model);

  QList<EKycCheckedButtonModel> items_;
  OnSelected onSelected_;
  int selectedIndex_;
  QList<EKycCheckedButton*> buttons_;
};
