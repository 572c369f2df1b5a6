#pragma once

#include <QList>
#include <QString>

#include "apis/models/response/ekyc_card.h"

// One offered card as the card blocks of screen 4.2 show it.
struct EKycCardModel {
  int index = 0;  // position in the offered list; identifies the card in a list of several
  QString cardName;
  QList<Json> cardDescription;  // the plain description list; not shown
  QString cardImage;            // file name of the picture
  QString cardType;             // the value stored as the card choice
  QString gift;
  QString linkGift;
  EKycCard ekycCard;

  static EKycCardModel fromCard(const EKycCard& card, int index) {
    return {index, card.title, card.description, card.urlImg, card.cardType, card.gift, card.linkGift, card};
  }
  static QList<EKycCardModel> fromCards(const QList<EKycCard>& cards) {
    QList<EKycCardModel> models;
    for (int i = 0; i < cards.size(); ++i) models.append(fromCard(cards.at(i), i));
    return models;
  }
};
