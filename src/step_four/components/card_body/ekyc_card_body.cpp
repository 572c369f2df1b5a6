#include "step_four/components/card_body/ekyc_card_body.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "components/ekyc_medium_text.h"
#include "components/ekyc_palette.h"
#include "platform/base/assets.h"
#include "platform/base/settings.h"
#include "platform/state_registry.h"
#include "step_four/components/network_image/ekyc_network_image.h"
#include "step_four/components/step_four_text.h"
#include "step_four/ekyc_step_four_notifier.h"

namespace {

EKycMediumText* text(const QString& value, QFont::Weight weight, QWidget* parent) {
  EKycMediumText::Fields f;
  f.text = value;
  f.fontWeight = weight;
  return new EKycMediumText(f, parent);
}

}  // namespace

EKycLaidOutButton::EKycLaidOutButton(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize EKycLaidOutButton::sizeHint() const { return layout() ? layout()->sizeHint() : QSize(); }
QSize EKycLaidOutButton::minimumSizeHint() const { return layout() ? layout()->minimumSize() : QSize(); }

EKycCardGiftBanner::EKycCardGiftBanner(const EKycCardModel& card, std::function<void()> onGiftTap, QWidget* parent)
    : EKycLaidOutButton(parent), linkGift_(card.linkGift), onGiftTap_(std::move(onGiftTap)) {
  setObjectName(QStringLiteral("card_gift_banner"));
  setText(ShownText::cut(card.gift));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(16);
  auto* icon = new EKycNetworkImage(giftIconUrl(), kIconSize, kIconSize, 0, this);
  icon->setAttribute(Qt::WA_TransparentForMouseEvents);
  StepFourText::Style giftStyle;
  giftStyle.size = 13;
  giftStyle.colour = QColor::fromRgba(kGreen);
  giftStyle.wrap = true;
  QLabel* gift = StepFourText::label(card.gift, giftStyle, this);
  gift->setObjectName(QStringLiteral("card_gift_text"));
  gift->setAlignment(Qt::AlignCenter);
  QFont f = gift->font();
  f.setUnderline(true);
  gift->setFont(f);
  gift->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(icon, 0, Qt::AlignVCenter);
  row->addWidget(gift, 1);
  connect(this, &QAbstractButton::clicked, this, [this] {
    lookupState<EKycStepFourNotifier>().setCardGiftUrl(linkGift_);
    if (onGiftTap_) onGiftTap_();
  });
}

QString EKycCardGiftBanner::giftIconUrl() { return ModuleSettings::current().prodBaseUrl + QStringLiteral("banner/gift.png"); }

void EKycCardGiftBanner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(kFill));
  p.drawRoundedRect(QRectF(rect()), 2, 2);
}

EKycCardDescriptions::EKycCardDescriptions(const QList<DescriptionNew>& blocks, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("card_descriptions"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (const DescriptionNew& block : blocks) {
    auto* head = new QHBoxLayout();
    head->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setPixmap(QPixmap(Assets::resourcePath(QStringLiteral("assets/images/saldrin_icon.png"))));
    icon->setScaledContents(true);
    icon->setFixedSize(16, 16);
    head->addWidget(icon, 0, Qt::AlignTop);
    head->addWidget(text(block.title, QFont::Normal, this), 1);
    column->addLayout(head);
    column->addSpacing(8);
    for (const QString& line : block.content) {
      auto* row = new QHBoxLayout();
      row->setSpacing(0);
      row->addSpacing(16);
      row->addWidget(text(QStringLiteral("•"), QFont::Bold, this), 0, Qt::AlignTop);
      row->addSpacing(16);
      row->addWidget(text(line, QFont::Normal, this), 1);
      column->addLayout(row);
    }
    column->addSpacing(16);
  }
}

EKycCardDashedPanel::EKycCardDashedPanel(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16 + 3, 16 + 3, 16 + 3, 16 + 3);
  column->setSpacing(0);
}

void EKycCardDashedPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPen dashes(EKycPalette::color(EKycPalette::kLightGrey), 1);
  dashes.setDashPattern({3, 1});
  p.setPen(dashes);
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(outer, 12, 12);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xF4, 0xF5, 0xF7, 0xB3));
  p.drawRoundedRect(outer.adjusted(2.5, 2.5, -2.5, -2.5), 12, 12);
}
