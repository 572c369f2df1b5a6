/*
 * Reads one catalogue card with its description blocks, and writes the blocks back as JSON.
 */
#include "apis/models/response/ekyc_card.h"

using namespace json_reader;

DescriptionNew DescriptionNew::fromJson(const Json& object) {
  DescriptionNew description;
  description.content = readTextList(object, "content");
  description.title = readText(object, "title");
  return description;
}

Json DescriptionNew::toJson() const {
  Json json = Json::object();
  json["title"] = title.toStdString();
  Json list = Json::array();
  for (const QString& line : content) list.push_back(line.toStdString());
  json["content"] = std::move(list);
  return json;
}

EKycCard EKycCard::fromJson(const Json& object) {
  EKycCard card;
  // This read stands outside the try, so its JsonReadError reaches the caller. Moved inside, a
  // broken block list would only cut the card short.
  card.descriptionNew = readList<DescriptionNew>(object, "descriptionNew");
  try {
    // The order of these reads decides what survives a failure: if urlImg throws, cardType and
    // title are kept, while urlImg, description, gift and linkGift stay empty.
    card.cardType = readText(object, "cardType");
    card.title = readText(object, "title");
    card.urlImg = readText(object, "urlImg");
    card.description = readValueList(object, "description");
    card.gift = readText(object, "gift");
    card.linkGift = readText(object, "link_gift");
  } catch (const JsonReadError&) {
    // The card is kept as far as it was read.
  }
  return card;
}
