/*
 * Reads a card catalogue answer and writes it back as JSON. The cards are written by a helper
 * here, since EKycCard has no writer of its own, and the payload object around them is built in
 * the answer's toJson.
 */
#include "apis/models/response/card_info_response_model.h"

using namespace json_reader;

CardInfoResponseModel::Data CardInfoResponseModel::Data::fromJson(const Json& object) {
  Data data;
  data.lstCard = readList<EKycCard>(object, "cards");
  return data;
}

namespace {

Json cardToJson(const EKycCard& card) {
  Json json = Json::object();
  json["cardType"] = card.cardType.toStdString();
  json["title"] = card.title.toStdString();
  json["urlImg"] = card.urlImg.toStdString();
  Json blocks = Json::array();
  for (const DescriptionNew& block : card.descriptionNew) blocks.push_back(block.toJson());
  json["descriptionNew"] = std::move(blocks);
  Json entries = Json::array();
  // These entries may be of any JSON kind, so they are appended as they are; the blocks above are
  // typed and go through their own toJson.
  for (const Json& entry : card.description) entries.push_back(entry);
  json["description"] = std::move(entries);
  json["gift"] = card.gift.toStdString();
  json["link_gift"] = card.linkGift.toStdString();
  return json;
}

}  // namespace

CardInfoResponseModel CardInfoResponseModel::fromJson(const Json& object) {
  CardInfoResponseModel model;
  static_cast<BaseResponseModel&>(model) = readEnvelope(object, Required::None);
  model.data = readRecord<Data>(object, "data");
  return model;
}

Json CardInfoResponseModel::toJson() const {
  Json json = BaseResponseModel::toJson();
  // Starting from an array and not a default Json makes an empty catalogue come out as [] and not
  // as null.
  Json cards = Json::array();
  for (const EKycCard& card : data.lstCard) cards.push_back(cardToJson(card));
  json["data"] = Json::object({{"cards", std::move(cards)}});
  return json;
}
