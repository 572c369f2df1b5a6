/*
 * Checks what the lead, province, card and referrer answers hold after reading a body and what
 * they write back as JSON. Each test passes bodies to readOrFail and looks at the values or the
 * defaults given to missing and null members; some also compare toJson output by key count, key
 * order or exact text. The lead tests centre on flags whose default is not always false, the
 * province test on nested lists, and the card tests on how one bad member shortens a single card
 * while its neighbours are read in full.
 */
#include <gtest/gtest.h>

#include "api_models/model_reading.h"
#include "apis/models/response/card_info_response_model.h"
#include "apis/models/response/dao_response_model.h"
#include "apis/models/response/lead_info_response_model.h"
#include "apis/models/response/lead_info_response_model41.h"
#include "apis/models/response/province_response_model.h"

namespace {

// isUseCurAddress starts as true in this model, so a missing or null member reads as true and only
// an explicit false turns it off. LeadInfoResponseModel has a member of the same name that starts
// as false.
TEST(LeadInfoResponseModel41, DefaultsAndExplicitFalse) {
  const auto empty = readOrFail<LeadInfoResponseModel41>("{}");
  EXPECT_EQ(empty.status, "");
  EXPECT_TRUE(empty.data.isUseCurAddress);
  EXPECT_EQ(empty.data.gender, "");
  EXPECT_TRUE(readOrFail<LeadInfoResponseModel41>(R"({"data":{"isUseCurAddress":null}})").data.isUseCurAddress);

  const auto read = readOrFail<LeadInfoResponseModel41>(
      R"({"data":{"isEtb":"TRUE","gender":"1","currentWard":"Phường Bến Nghé","isUseCurAddress":false,"uses":"SALARY"}})");
  EXPECT_FALSE(read.data.isUseCurAddress);
  EXPECT_EQ(read.data.isEtb, "TRUE");
  EXPECT_EQ(read.data.currentWard, "Phường Bến Nghé");
  EXPECT_EQ(read.data.uses, "SALARY");
  const Json json = read.toJson();
  // The count includes members the body left out: five were given and 18 are written. A member
  // added to or dropped from toJson shows up as a failure here.
  EXPECT_EQ(json.at("data").size(), 18u);
  // Json keeps keys in the order they were written, so begin() is the first member toJson puts in,
  // not the first by alphabet.
  EXPECT_EQ(json.at("data").begin().key(), "isEtb");
  EXPECT_EQ(json.at("data").at("isUseCurAddress"), false);
}

// Two flags, isReceiveAtHome and isCanRegisterCardOrlentPhysical, start as true, so a missing flag
// cannot be taken as false in general.
TEST(LeadInfoResponseModel, DefaultsOfAnEmptyAnswer) {
  const auto model = readOrFail<LeadInfoResponseModel>("{}");
  EXPECT_EQ(model.path, "");
  EXPECT_FALSE(model.data.isUseCurAddress);
  EXPECT_TRUE(model.data.isReceiveAtHome);
  EXPECT_TRUE(model.data.isCanRegisterCardOrlentPhysical);
  EXPECT_FALSE(model.data.isCanRegisterCardVirtual);
  EXPECT_FALSE(model.data.isCanRegisterCardCorvaneVirtual);
  EXPECT_FALSE(model.data.isKALUserNamelExist);
  EXPECT_EQ(model.data.secretQuestion, "SQM");
  // A missing choice stays nullopt, which keeps undecided apart from an explicit false.
  EXPECT_EQ(model.data.isRegisterCard, std::nullopt);
  EXPECT_EQ(model.data.isRegisterCardVirtual, std::nullopt);
  EXPECT_EQ(model.data.daoCode, "");
}

TEST(LeadInfoResponseModel, SecretQuestionAndUndecidedCards) {
  struct Case {
    const char* data;
    const char* secretQuestion;
    std::optional<bool> isRegisterCard;
    std::optional<bool> isRegisterCardVirtual;
  };
  // Null falls back to SQM, but an empty text is a value and stays empty. The two optional flags
  // are independent: the last row sets isRegisterCard to true and leaves the absent
  // isRegisterCardVirtual undecided.
  const Case cases[] = {
      {R"({"secretQuestion":null,"isRegisterCard":null,"isRegisterCardVirtual":null})", "SQM", std::nullopt, std::nullopt},
      {R"({"secretQuestion":"","isRegisterCard":false,"isRegisterCardVirtual":true})", "", false, true},
      {R"({"secretQuestion":"SQS","isRegisterCard":true})", "SQS", true, std::nullopt},
  };
  for (const Case& c : cases) {
    // The joined string is a temporary that lives until this whole statement ends, so the pointer
    // from c_str() stays valid while readOrFail runs.
    const auto model = readOrFail<LeadInfoResponseModel>(("{\"data\":" + std::string(c.data) + "}").c_str());
    EXPECT_EQ(model.data.secretQuestion, c.secretQuestion) << c.data;
    EXPECT_EQ(model.data.isRegisterCard, c.isRegisterCard) << c.data;
    EXPECT_EQ(model.data.isRegisterCardVirtual, c.isRegisterCardVirtual) << c.data;
  }
}

TEST(LeadInfoResponseModel, ReadsStoredMembersAndWritesUndecidedAsNull) {
  const auto model = readOrFail<LeadInfoResponseModel>(
      R"({"status":"SUCCESS","data":{"type":"SPECIAL","ekycCusType":"15-18","daoCode":"19655","introducer":"I1",
          "isKALUserNamelExist":true,"isCanRegisterCardOrlentPhysical":false,"isReceiveAtHome":false,
          "onlineFeeAmount":"500000","feeCurrency":"VND","receiveCardBranchName":"Chi nhánh Hà Nội","isUseCurAddress":true}})");
  EXPECT_EQ(model.data.type, "SPECIAL");
  EXPECT_EQ(model.data.ekycCusType, "15-18");
  EXPECT_EQ(model.data.introducer, "I1");
  EXPECT_TRUE(model.data.isKALUserNamelExist);
  EXPECT_FALSE(model.data.isCanRegisterCardOrlentPhysical);
  EXPECT_FALSE(model.data.isReceiveAtHome);
  EXPECT_TRUE(model.data.isUseCurAddress);
  EXPECT_EQ(model.data.receiveCardBranchName, "Chi nhánh Hà Nội");
  const Json data = model.toJson().at("data");
  // The data record gives 11 members and 44 are written. An undecided flag is written as null
  // instead of being left out, so it counts too and at() finds its key.
  EXPECT_EQ(data.size(), 44u);
  EXPECT_TRUE(data.at("isRegisterCard").is_null());
  EXPECT_EQ(data.at("secretQuestion"), "SQM");
}

// A province holds districts and branches, and a district holds wards and branches; each of these
// lists is empty when its key is missing.
TEST(ProvinceResponseModel, NestedListsKeepOrderAndDefaults) {
  const auto empty = readOrFail<ProvinceResponseModel>("{}");
  EXPECT_EQ(empty.message, "");
  EXPECT_TRUE(empty.data.provinceInfos.isEmpty());

  const auto model = readOrFail<ProvinceResponseModel>(R"({"status":"SUCCESS","data":{"provinceInfos":[
      {"provinceName":"Hà Nội","provinceCode":"01","districtsInfos":[
         {"districtName":"Ba Đình","districtCode":"001","wardsInfos":[{"wardName":"Phúc Xá","wardCode":"00001","wardId":null},{"wardName":"Trúc Bạch"}],
          "branchInfos":[{"branchName":"CN Ba Đình","branchCode":"B01","branchAddress":"1 Liễu Giai"}]}]},
      {"provinceName":"Hồ Chí Minh","provinceCode":"79"}]}})");
  // ASSERT ends the test on a wrong size, since the references and indexes below would reach
  // outside a shorter list.
  ASSERT_EQ(model.data.provinceInfos.size(), 2);
  const ProvinceInfos& hanoi = model.data.provinceInfos[0];
  EXPECT_EQ(hanoi.provinceCode, "01");
  ASSERT_EQ(hanoi.districtsInfos.size(), 1);
  const DistrictsInfos& baDinh = hanoi.districtsInfos[0];
  ASSERT_EQ(baDinh.wardsInfos.size(), 2);
  EXPECT_EQ(baDinh.wardsInfos[0].wardId, "");
  EXPECT_EQ(baDinh.wardsInfos[1].wardName, "Trúc Bạch");
  ASSERT_EQ(baDinh.branchInfos.size(), 1);
  EXPECT_EQ(baDinh.branchInfos[0].branchAddress, "1 Liễu Giai");
  const ProvinceInfos& hcm = model.data.provinceInfos[1];
  EXPECT_TRUE(hcm.districtsInfos.isEmpty());
  EXPECT_TRUE(hcm.branchInfos.isEmpty());

  // The second province was read from two keys but is written with five: provinceType as an empty
  // text and both lists as []. The exact text also fixes the key order and requires the Vietnamese
  // letters to be written unescaped.
  EXPECT_EQ(json_reader::dumpCompact(model.toJson().at("data").at("provinceInfos").at(1)),
            R"({"provinceName":"Hồ Chí Minh","provinceCode":"79","provinceType":"","districtsInfos":[],"branchInfos":[]})");
}

// A missing record, a null record and a null list all end as an empty lstCard, so its users need
// no separate null case.
TEST(CardInfoResponseModel, EmptyAndNullCardLists) {
  for (const char* body : {"{}", R"({"data":null})", R"({"data":{"cards":null}})"})
    EXPECT_TRUE(readOrFail<CardInfoResponseModel>(body).data.lstCard.isEmpty()) << body;
}

// The first card gives only cardType, to show the defaults. The second holds both link_gift and
// linkGift with different values; the field linkGift must come from the key link_gift, and the
// other key is ignored.
TEST(CardInfoResponseModel, CardMembersAndTheirDefaults) {
  const auto model = readOrFail<CardInfoResponseModel>(R"({"data":{"cards":[
      {"cardType":"GMC"},
      {"cardType":"VISA","title":"Thẻ ghi nợ","subTitle":5,"urlImg":"visa.png","description":["a",{"b":1},2],
       "descriptionNew":[{"content":["Miễn phí","Hoàn tiền"],"title":"Ưu đãi"}],"gift":"Quà","link_gift":"https://g","linkGift":"no"}]}})");
  ASSERT_EQ(model.data.lstCard.size(), 2);
  const EKycCard& gmc = model.data.lstCard[0];
  EXPECT_EQ(gmc.cardType, "GMC");
  EXPECT_EQ(gmc.title, "");
  EXPECT_EQ(gmc.urlImg, "");
  EXPECT_EQ(gmc.gift, "");
  EXPECT_EQ(gmc.linkGift, "");
  EXPECT_TRUE(gmc.description.isEmpty());
  EXPECT_TRUE(gmc.descriptionNew.isEmpty());

  const EKycCard& visa = model.data.lstCard[1];
  EXPECT_EQ(visa.title, "Thẻ ghi nợ");
  EXPECT_EQ(visa.urlImg, "visa.png");
  ASSERT_EQ(visa.description.size(), 3);
  // Elements of description are kept as the JSON they were, objects included, while content in
  // descriptionNew becomes a list of texts.
  EXPECT_EQ(visa.description[1], Json::parse(R"({"b":1})"));
  ASSERT_EQ(visa.descriptionNew.size(), 1);
  EXPECT_EQ(visa.descriptionNew[0].title, "Ưu đãi");
  EXPECT_EQ(visa.descriptionNew[0].content, QStringList({"Miễn phí", "Hoàn tiền"}));
  EXPECT_EQ(visa.gift, "Quà");
  EXPECT_EQ(visa.linkGift, "https://g");
  // The body gave content before title and toJson writes title first, so the order comes from the
  // model and not from the input.
  EXPECT_EQ(json_reader::dumpCompact(visa.descriptionNew[0].toJson()), R"({"title":"Ưu đãi","content":["Miễn phí","Hoàn tiền"]})");
}

// The members checked here are read in a fixed order: cardType, title, urlImg, description, gift,
// link_gift. The first of a wrong kind ends the reading: those before it keep their values, and it
// and those after it keep their defaults. In the first row title is a list, so cardType is "C"
// while urlImg and gift stay empty although the body gives "u" and "g". In the fifth row gift is
// an object, so the one-element description is kept and link_gift is dropped.
TEST(CardInfoResponseModel, AWrongMemberEndsOnlyThatCardsReading) {
  struct Case {
    const char* card;
    const char* cardType;
    const char* title;
    const char* urlImg;
    int descriptionCount;
    const char* gift;
    const char* linkGift;
  };
  const Case cases[] = {
      {R"({"cardType":"C","title":[5],"urlImg":"u","gift":"g"})", "C", "", "", 0, "", ""},
      {R"({"cardType":{},"title":"T"})", "", "", "", 0, "", ""},
      // Numbers and true/false are texts here too.
      {R"({"cardType":7,"title":5,"urlImg":"u","gift":"g","link_gift":false})", "7", "5", "u", 0, "g", "false"},
      {R"({"cardType":"C","title":"T","urlImg":"u","description":"not a list","gift":"g"})", "C", "T", "u", 0, "", ""},
      {R"({"cardType":"C","title":"T","urlImg":"u","description":[1],"gift":{},"link_gift":"l"})", "C", "T", "u", 1, "", ""},
      {R"({"cardType":"C","title":"T","urlImg":"u","description":[],"gift":"g","link_gift":[]})", "C", "T", "u", 0, "g", ""},
  };
  for (const Case& c : cases) {
    // The card under test stands between two good ones, so the checks can show that a stopped card
    // stays in the list and that its neighbours are read in full.
    const std::string body = std::string(R"({"data":{"cards":[{"cardType":"A"},)") + c.card + R"(,{"cardType":"Z","title":"After"}]}})";
    const auto model = readOrFail<CardInfoResponseModel>(body.c_str());
    ASSERT_EQ(model.data.lstCard.size(), 3) << c.card;
    const EKycCard& card = model.data.lstCard[1];
    EXPECT_EQ(card.cardType, c.cardType) << c.card;
    EXPECT_EQ(card.title, c.title) << c.card;
    EXPECT_EQ(card.urlImg, c.urlImg) << c.card;
    EXPECT_EQ(card.description.size(), c.descriptionCount) << c.card;
    EXPECT_EQ(card.gift, c.gift) << c.card;
    EXPECT_EQ(card.linkGift, c.linkGift) << c.card;
    EXPECT_EQ(model.data.lstCard[0].cardType, "A");
    EXPECT_EQ(model.data.lstCard[2].title, "After");
  }
}

// descriptionNew is outside the stop rule: the wrong title does not remove the block. The body
// also puts title before cardType, yet cardType is read, so the order is the reader's and not that
// of the keys in the body.
TEST(CardInfoResponseModel, DescriptionNewIsReadBeforeTheStopRule) {
  const auto model = readOrFail<CardInfoResponseModel>(
      R"({"data":{"cards":[{"title":[5],"cardType":"GMC","descriptionNew":[{"title":"Ưu đãi"}]}]}})");
  ASSERT_EQ(model.data.lstCard.size(), 1);
  EXPECT_EQ(model.data.lstCard[0].cardType, "GMC");
  ASSERT_EQ(model.data.lstCard[0].descriptionNew.size(), 1);
  EXPECT_TRUE(model.data.lstCard[0].descriptionNew[0].content.isEmpty());
}

TEST(DAOResponseModel, ReadsTheName) {
  EXPECT_EQ(readOrFail<DAOResponseModel>(R"({"status":"SUCCESS","data":{"id":7,"name":""}})").data.name, "");
  const auto model = readOrFail<DAOResponseModel>(R"({"status":"SUCCESS","data":{"name":"Trần Thị B"}})");
  EXPECT_EQ(model.data.name, "Trần Thị B");
  // The data record holds name alone, so an id that comes with the answer is not carried over into
  // the output.
  EXPECT_EQ(json_reader::dumpCompact(model.toJson()),
            R"({"status":"SUCCESS","code":"","message":"","path":"","requestId":"","data":{"name":"Trần Thị B"}})");
  EXPECT_EQ(readOrFail<DAOResponseModel>("{}").data.name, "");
}

}  // namespace
