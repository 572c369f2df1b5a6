#include "step_four/step_four_catalogues.h"

#include <algorithm>

#include "step_four/step_four_rules.h"

void StepFourCatalogues::forgetCards() {
  isCardsLoaded = false;
  isCardsFailed = false;
  allCards.clear();
  hasGmcCard = false;
  ++cardsRequest;
}

void StepFourCatalogues::takeCards(const QList<EKycCard>& cards) {
  allCards = cards;
  isCardsLoaded = true;
  // The premium tier is offered by this catalogue, not by an earlier one (another visit,
  // another customer of the same run).
  hasGmcCard = std::any_of(cards.cbegin(), cards.cend(),
                           [](const EKycCard& card) { return card.cardType == StepFourRules::kPremiumCardType; });
}

const EKycCard* StepFourCatalogues::firstCardOf(bool premium) const {
  auto it = std::find_if(allCards.cbegin(), allCards.cend(), [premium](const EKycCard& c) {
    return (c.cardType == StepFourRules::kPremiumCardType) == premium;
  });
  return it != allCards.cend() ? &*it : nullptr;
}
