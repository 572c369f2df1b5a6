#include "step_four/components/single_card/ekyc_single_card.h"

#include <QVBoxLayout>

#include "components/ekyc_medium_text.h"
#include "step_four/components/card_body/ekyc_card_body.h"
#include "step_four/components/network_image/ekyc_network_image.h"

EKycSingleCard::EKycSingleCard(const QString& cardName, const QString& imageUrl, const QList<EKycCardModel>& cards,
                               std::function<void()> onGiftTap, QWidget* parent)
    : QWidget(parent), picture_(new EKycNetworkImage(imageUrl, kPictureWidth, 0, 10, this)) {
  setObjectName(QStringLiteral("single_card"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  picture_->setObjectName(QStringLiteral("single_card_picture"));
  column->addWidget(picture_, 0, Qt::AlignHCenter);
  EKycMediumText::Fields nameFields;
  nameFields.text = cardName;
  nameFields.textAlign = Qt::AlignHCenter;
  auto* name = new EKycMediumText(nameFields, this);
  name->setObjectName(QStringLiteral("single_card_name"));
  // A name that wraps keeps the insets of the banner below it.
  auto* nameRow = new QVBoxLayout();
  nameRow->setContentsMargins(16, 0, 16, 0);
  nameRow->addWidget(name, 0, Qt::AlignHCenter);
  column->addLayout(nameRow);
  const EKycCardModel first = cards.isEmpty() ? EKycCardModel{} : cards.first();
  // Banner and panel inset 16 at both sides: the banner as wide as the screen less 32.
  auto* inset = new QVBoxLayout();
  inset->setContentsMargins(16, 0, 16, 0);
  inset->setSpacing(16);
  inset->addWidget(new EKycCardGiftBanner(first, std::move(onGiftTap), this));
  auto* panel = new EKycCardDashedPanel(this);
  panel->layout()->addWidget(new EKycCardDescriptions(first.ekycCard.descriptionNew, panel));
  inset->addWidget(panel);
  column->addLayout(inset);
}
