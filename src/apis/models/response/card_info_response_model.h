/*
 * Holds the envelope together with a list of cards; the payload has no writer, so the answer's
 * toJson writes it.
 */
#pragma once

#include <QList>

#include "apis/models/response/base_response_model.h"
#include "apis/models/response/ekyc_card.h"

// Answer of the card catalogue.
struct CardInfoResponseModel : BaseResponseModel {
  struct Data {
    QList<EKycCard> lstCard;  // key "cards"

    static Data fromJson(const Json& object);
  };

  Data data;

  static CardInfoResponseModel fromJson(const Json& object);
  Json toJson() const;
};
