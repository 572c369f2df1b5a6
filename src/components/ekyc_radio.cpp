/*
 * Turns a button into a row made of an icon and a label, which do the drawing while the button
 * handles clicks and keys. A click only runs the callback; the icon changes when setSelected is
 * called.
 */
#include "components/ekyc_radio.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

#include "components/ekyc_medium_text.h"
#include "platform/base/assets.h"

EKycRadio::EKycRadio(bool isSelected, const QString& label, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent),
      isSelected_(isSelected),
      onTap_(std::move(onTap)),
      icon_(new QLabel(this)),
      label_(new EKycMediumText(label, this)) {
  setObjectName(QStringLiteral("ekycRadio"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  icon_->setFixedSize(kIconSize, kIconSize);
  icon_->setScaledContents(true);
  // The row takes the taps; its parts only draw.
  icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
  label_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  layout->addWidget(icon_, 0, Qt::AlignVCenter);
  layout->addWidget(label_, 1);
  // The button's own text is not drawn; it serves accessibility tools and has to match the label,
  // so setLabel changes both.
  setText(label);
  setSelected(isSelected);
  // onTap_ is read at the moment of the click, so a callback set later takes effect and an empty
  // one does nothing.
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (onTap_) onTap_();
  });
}

QString EKycRadio::iconKey() const {
  return isSelected_ ? QStringLiteral("./assets/images/ic_radio_active.png")
                     : QStringLiteral("./assets/images/ic_radio.png");
}

void EKycRadio::setSelected(bool isSelected) {
  isSelected_ = isSelected;
  icon_->setPixmap(QPixmap(Assets::resourcePath(iconKey())));
}

void EKycRadio::setLabel(const QString& label) {
  setText(label);
  label_->setText(label);
}

QSize EKycRadio::sizeHint() const { return layout()->sizeHint(); }
QSize EKycRadio::minimumSizeHint() const { return layout()->minimumSize(); }

// QAbstractButton leaves this pure virtual, so it must exist; the child labels paint themselves.
void EKycRadio::paintEvent(QPaintEvent*) {}
