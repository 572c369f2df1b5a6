#include "step_two/select_buttons/ekyc_step_two_select_buttons.h"

#include <QHBoxLayout>

#include "step_two/select_buttons/ekyc_step_two_select_button_action.h"
#include "step_two/select_buttons/ekyc_step_two_select_button_action_no_bg.h"

EKycStepTwoSelectButtons::EKycStepTwoSelectButtons(QList<EKycStepTwoSelectButtonModel> items, int selectedIndex,
                                                   OnSelect onSelect, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), selectedIndex_(selectedIndex), onSelect_(std::move(onSelect)),
      row_(new QHBoxLayout(this)) {
  setObjectName(QStringLiteral("step_two_groups"));
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(0);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  rebuild();
}

void EKycStepTwoSelectButtons::setItems(QList<EKycStepTwoSelectButtonModel> items, int selectedIndex) {
  if (items == items_ && selectedIndex == selectedIndex_) return;
  items_ = std::move(items);
  selectedIndex_ = selectedIndex;
  rebuild();
}

QWidget* EKycStepTwoSelectButtons::buttonFor(int id) const {
  return findChild<QWidget*>(QStringLiteral("step_two_group_%1").arg(id), Qt::FindDirectChildrenOnly);
}

void EKycStepTwoSelectButtons::rebuild() {
  while (QLayoutItem* item = row_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Deleted later: the press that led here may still be running in it.
      w->setObjectName(QString());
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  row_->addSpacing(kGap);
  for (const EKycStepTwoSelectButtonModel& item : items_) {
    // The press may rebuild this row; the handler works on a copy of the entry.
    auto press = [this, item] {
      if (onSelect_) onSelect_(item);
    };
    QWidget* button = item.id == selectedIndex_
                          ? static_cast<QWidget*>(new EKycStepTwoSelectButtonAction(item.name, press, this))
                          : static_cast<QWidget*>(new EKycStepTwoSelectButtonActionNoBg(item.name, press, this));
    button->setObjectName(QStringLiteral("step_two_group_%1").arg(item.id));
    row_->addWidget(button);
    row_->addSpacing(kGap);
  }
  row_->addStretch(1);
}
