#pragma once

#include <QList>

#include "apis/models/response/ekyc_card.h"
#include "apis/models/response/province_response_model.h"

// The catalogues step four loads: the address catalogue, the provinces that have a branch,
// and the card catalogue with what it offers. Loads overwrite what an earlier visit left.
class StepFourCatalogues {
 public:
  QList<ProvinceInfos> provinceInfos;
  QList<ProvinceInfos> provinceInfosHasBrannch;
  QList<EKycCard> allCards;
  bool isCardsLoaded = false;
  // The last card catalogue load failed (cleared when the next one starts).
  bool isCardsFailed = false;
  // The premium tier is offered: this catalogue holds a "GMC" card.
  bool hasGmcCard = false;
  // Only the answer of the latest card request counts.
  quint64 cardsRequest = 0;

  // Forgets the cards of an earlier load; an answer still on its way no longer counts.
  void forgetCards();
  // Takes the card catalogue of the latest request.
  void takeCards(const QList<EKycCard>& cards);
  // The first card of the premium tier, or of the standard one; null when there is none.
  const EKycCard* firstCardOf(bool premium) const;
};
