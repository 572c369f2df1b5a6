#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "apis/models/json_reader.h"

// One description block of a card.
struct DescriptionNew {
  QString title;
  QStringList content;

  static DescriptionNew fromJson(const Json& object);
  Json toJson() const;
};

// One card of the card catalogue.
struct EKycCard {
  QString cardType;
  QString title;
  QString urlImg;
  QList<DescriptionNew> descriptionNew;
  QList<Json> description;  // entries of any JSON kind, handed on unchanged
  QString gift;
  QString linkGift;  // key "link_gift"

  // A wrong "descriptionNew" fails the whole answer. From "cardType" on, a member of the wrong
  // kind only ends the reading of this card: the members before it are kept, the rest keep
  // their defaults, and the card stays in the list.
  static EKycCard fromJson(const Json& object);
};
