#include "step_four/components/checked_buttons/ekyc_checked_buttons.h"

#include <QHBoxLayout>

#include "step_four/components/checked_buttons/ekyc_checked_button.h"

EKycCheckedButtons::EKycCheckedButtons(QList<EKycCheckedButtonModel> items, OnSelected onSelected, int selectedIndex,
                                       QWidget* parent)
    : QWidget(parent), items_(std::move(items)), onSelected_(std::move(onSelected)), selectedIndex_(selectedIndex) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(this, &QObject::objectNameChanged, this, [this] { nameButtons(); });
  rebuild();
}

void EKycCheckedButtons::nameButtons() {
  for (int p = 0; p < buttons_.size(); ++p)
    buttons_[p]->setObjectName(objectName() + QStringLiteral("_option_") + QString::number(p));
}

void EKycCheckedButtons::setItems(QList<EKycCheckedButtonModel> items, int selectedIndex) {
  items_ = std::move(items);
  selectedIndex_ = selectedIndex;
  rebuild();
}

void EKycCheckedButtons::setSelectedIndex(int selectedIndex) {
  selectedIndex_ = selectedIndex;
  for (int p = 0; p < buttons_.size(); ++p) buttons_[p]->setCheckedBox(p == selectedIndex_);
}

void EKycCheckedButtons::rebuild() {
  auto* row = static_cast<QHBoxLayout*>(layout());
  while (QLayoutItem* item = row->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // The tap that led here may still be running in it.
      w->hide();
      w->setObjectName(QString());
      w->deleteLater();
    }
    delete item;
  }
  buttons_.clear();
  for (int p = 0; p < items_.size(); ++p) {
    const bool last = p == items_.size() - 1;
    auto* box = new EKycCheckedButton(items_[p], p == selectedIndex_, last,
                                      [this](const EKycCheckedButtonModel& m) { onTap(m); }, this);
    row->addWidget(box, 1);
    if (!last) row->addSpacing(EKycCheckedButton::kGapAfter);
    buttons_.append(box);
  }
  nameButtons();
}

void EKycCheckedButtons::onTap(const EKycCheckedButtonModel& model) {
  setSelectedIndex(model.index);
  if (onSelected_) onSelected_(model);
}
