#include "components/ekyc_drop_down_button.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

#include "components/ekyc_palette.h"
#include "components/ekyc_screen_width.h"
#include "platform/base/assets.h"
#include "platform/fonts.h"

EKycDropDownButton::EKycDropDownButton(QList<EKycDropDownButtonModel> items, int selectedIndex, OnChanged onChanged,
                                       QWidget* parent)
    : QWidget(parent),
      items_(std::move(items)),
      selectedIndex_(selectedIndex),
      onChanged_(std::move(onChanged)),
      combo_(new QComboBox(this)) {
  setObjectName(QStringLiteral("ekycDropDownButton"));
  combo_->setObjectName(QStringLiteral("ekycDropDownButtonList"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  const QFont font = Fonts::font(QStringLiteral("svn_gilroy"), 14);
  combo_->setFont(font);
  combo_->view()->setFont(font);
  combo_->setMinimumHeight(40);
  combo_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  combo_->setStyleSheet(QStringLiteral(
                            "QComboBox { border: none; background: transparent; color: #2B343D; padding-left: 12px; }"
                            "QComboBox::drop-down { border: none; width: 32px; subcontrol-position: center right; }"
                            "QComboBox::down-arrow { image: url(%1); width: %2px; height: %2px; }"
                            "QComboBox QAbstractItemView { color: #2B343D; background: white; border: none;"
                            " selection-background-color: #F3F4F5; selection-color: #2B343D; }")
                            .arg(Assets::resourcePath(QStringLiteral("assets/images/ic_arrow_down.png")))
                            .arg(kArrowSize));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(combo_);
  fillCombo();
  connect(combo_, &QComboBox::activated, this, &EKycDropDownButton::onActivated);
  new EKycScreenWidthWatcher(this, [this] { updateListWidth(); });
  updateListWidth();
}

void EKycDropDownButton::setItems(QList<EKycDropDownButtonModel> items, int selectedIndex) {
  items_ = std::move(items);
  selectedIndex_ = selectedIndex;
  fillCombo();
}

void EKycDropDownButton::setSelectedIndex(int selectedIndex) {
  selectedIndex_ = selectedIndex;
  const QSignalBlocker block(combo_);
  // An index outside the list shows nothing rather than failing.
  combo_->setCurrentIndex(selectedIndex_ >= 0 && selectedIndex_ < items_.size() ? selectedIndex_ : -1);
}

QString EKycDropDownButton::shownTitle() const { return combo_->currentText(); }

void EKycDropDownButton::fillCombo() {
  const QSignalBlocker block(combo_);
  combo_->clear();
  for (const EKycDropDownButtonModel& item : items_) combo_->addItem(item.title, item.id);
  setSelectedIndex(selectedIndex_);
}

void EKycDropDownButton::onActivated(int index) {
  // The screen decides what is shown: put the given index back before reporting the pick.
  setSelectedIndex(selectedIndex_);
  if (!onChanged_) return;
  if (index >= 0 && index < items_.size())
    onChanged_(items_[index].id);
  else
    onChanged_(std::nullopt);
}

void EKycDropDownButton::updateListWidth() {
  combo_->view()->setMinimumWidth(qMax(0, qRound(ekycScreenWidth(this)) - kListMargin));
}

void EKycDropDownButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
  p.fillPath(shape, EKycPalette::color(EKycPalette::kFieldFill));
}
