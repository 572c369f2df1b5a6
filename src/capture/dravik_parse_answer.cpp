#include "capture/dravik_parse_answer.h"

#include <array>
#include <utility>

using namespace json_reader;

namespace {

using TextMember = std::pair<const char*, QString DravikParseAnswer::*>;

// In member order, "statusCode" standing between the first two and the last three.
constexpr std::array<TextMember, 2> kLeadingTexts{{{"errorType", &DravikParseAnswer::errorType},
                                                    {"errorDetail", &DravikParseAnswer::errorDetail}}};
constexpr std::array<TextMember, 3> kTrailingTexts{{{"statusMessage", &DravikParseAnswer::statusMessage},
                                                     {"statusMessageKey", &DravikParseAnswer::statusMessageKey},
                                                     {"cifNo", &DravikParseAnswer::cifNo}}};

}  // namespace

DravikParseAnswer DravikParseAnswer::read(const Json& object) {
  requireObject(object);
  DravikParseAnswer answer;
  readTexts(object, answer, kLeadingTexts);
  answer.statusCode = readInt(object, "statusCode");
  readTexts(object, answer, kTrailingTexts);
  return answer;
}

Json DravikParseAnswer::toJson() const {
  Json json = Json::object();
  writeTexts(json, *this, kLeadingTexts);
  json["statusCode"] = statusCode;
  writeTexts(json, *this, kTrailingTexts);
  return json;
}
