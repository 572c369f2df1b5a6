/*
 * Checks the text that each request model writes with toJson. Most tests fill the fields and
 * compare the whole body with a literal, which pins the order of the members, the escaping and the
 * unquoted booleans, so a member that is added, renamed or moved shows up at once. Members are not
 * left out when they have no value: an empty text is written as "" and an undecided choice as
 * null.
 */
#include <gtest/gtest.h>

#include "api_models/model_reading.h"
#include "apis/models/request/four_point_one_request_model.h"
#include "apis/models/request/four_point_two_request_model.h"
#include "apis/models/request/search_special_account_request_model.h"
#include "apis/models/request/select_special_account_request_model.h"
#include "apis/models/request/step_four_otp_confirm_request_model.h"
#include "apis/models/request/step_one_confirm_otp_request_model.h"
#include "apis/models/request/step_one_request_model.h"

namespace {

TEST(StepOneRequestModel, TwelveMembersInOrderWithEmptyAttribution) {
  // The six adjust fields are left unset on purpose. They must still be written as empty texts, so
  // the body has the same twelve keys with or without them.
  StepOneRequestModel model;
  model.phone = "0912345678";
  model.pid = "001090000001";
  model.channel = "MOBILE_KAL/android";
  model.partnerCode = "P1";
  model.referralCode = "";
  model.campaignId = "C1";
  // Raw literals keep the JSON quotes readable. The compiler joins the adjacent pieces into one
  // string, so the line breaks between them are not part of the expected body.
  EXPECT_EQ(model.toJson(),
            R"({"phone":"0912345678","pid":"001090000001","channel":"MOBILE_KAL/android","partnerCode":"P1",)"
            R"("referralCode":"","campaignId":"C1","adjustAdid":"","adjustNetworkName":"","adjustCampaignName":"",)"
            R"("adjustTrackerName":"","adjustAdgroupName":"","adjustCreativeName":""})");
}

TEST(StepOneConfirmOTPRequestModel, TokenAndCodeStandBetweenChannelAndPartnerCode) {
  // The twelve members of StepOneRequestModel plus two more. Each field gets a value of its own,
  // so two swapped fields would change the body and be noticed.
  StepOneConfirmOTPRequestModel model;
  model.phone = "0912345678";
  model.pid = "123456789";
  model.channel = "MOBILE_KAL/ios";
  model.sessionToConfirmed = "s-1";
  model.otp = "123456";
  model.partnerCode = "P";
  model.referralCode = "R";
  model.campaignId = "C";
  model.adjustAdid = "ad";
  model.adjustNetworkName = "Mạng";
  model.adjustCampaignName = "cn";
  model.adjustTrackerName = "tn";
  model.adjustAdgroupName = "gn";
  model.adjustCreativeName = "kn";
  EXPECT_EQ(model.toJson(),
            R"({"phone":"0912345678","pid":"123456789","channel":"MOBILE_KAL/ios","sessionToConfirmed":"s-1","otp":"123456",)"
            R"("partnerCode":"P","referralCode":"R","campaignId":"C","adjustAdid":"ad","adjustNetworkName":"Mạng",)"
            R"("adjustCampaignName":"cn","adjustTrackerName":"tn","adjustAdgroupName":"gn","adjustCreativeName":"kn"})");
}

TEST(StepTwoRequestModels, BooleansAreJsonBooleans) {
  SearchSpecialAccountRequestModel search;
  search.range = "7-9";
  search.suffix = "68";
  // isPhone was not set above, so this also pins its default: false, written without quotes.
  EXPECT_EQ(search.toJson(), R"({"range":"7-9","suffix":"68","isPhone":false})");

  SelectSpecialAccountRequestModel select;
  select.accountNumber = "0912345678";
  select.isPhone = true;
  EXPECT_EQ(select.toJson(), R"({"accountNumber":"0912345678","isPhone":true})");
}

TEST(FourPointOneRequestModel, EighteenMembersInOrder) {
  FourPointOneRequestModel model;
  model.gender = "1";
  model.isUSCitizen = false;
  model.residentialProvince = "Hà Nội";
  // Codes are texts, so their leading zeros must survive: "01" here and "00001" for the ward.
  model.residentialProvinceCode = "01";
  model.residentialDistrict = "Ba Đình";
  model.residentialDistrictCode = "001";
  model.residentialWard = "Phúc Xá";
  model.residentialWardCode = "00001";
  // The field holds plain quotes; the backslashes here belong to C++. In the raw literal below,
  // the backslash before each quote is the JSON escape that toJson must add.
  model.residentialAddress = "12 Đường \"Số 1\"";
  model.isUseCurAddress = true;
  // The current address has its three names first and its three codes after them, whereas the
  // residential one pairs each name with its code. The body must keep both orders as they are.
  model.currentProvince = "Hà Nội";
  model.currentDistrict = "Ba Đình";
  model.currentWard = "Phúc Xá";
  model.currentProvinceCode = "01";
  model.currentDistrictCode = "001";
  model.currentWardCode = "00001";
  // The field holds a single backslash, which JSON writes as two.
  model.currentAddress = "a\\b";
  model.uses = "NATIONAL_PAYMENT";
  EXPECT_EQ(model.toJson(),
            R"({"gender":"1","isUSCitizen":false,"residentialProvince":"Hà Nội","residentialProvinceCode":"01",)"
            R"("residentialDistrict":"Ba Đình","residentialDistrictCode":"001","residentialWard":"Phúc Xá",)"
            R"("residentialWardCode":"00001","residentialAddress":"12 Đường \"Số 1\"","isUseCurAddress":true,)"
            R"("currentProvince":"Hà Nội","currentDistrict":"Ba Đình","currentWard":"Phúc Xá","currentProvinceCode":"01",)"
            R"("currentDistrictCode":"001","currentWardCode":"00001","currentAddress":"a\\b","uses":"NATIONAL_PAYMENT"})");
}

TEST(FourPointTwoRequestModel, BodyOrderDiffersFromRecordOrderAndUndecidedIsNull) {
  FourPointTwoRequestModel model;
  model.answerQuestion = "Lê Thị Mẹ";
  model.cardRegister = "GMC";
  model.daoCode = "19655";
  // An empty email is written as "" and is a member apart from emailRegisterVexa, whose value must
  // not fill in for it.
  model.email = "";
  model.emailRegisterVexa = "a@b.vn";
  model.isReceiveAtHome = true;
  // nullopt must be written as null. Together with the true above and the false below, this covers
  // the three states of a choice in one body.
  model.isRegisterCard = std::nullopt;
  model.isRegisterCardVirtual = false;
  model.receiveAtHomeDetail = "1 Phố Huế";
  model.receiveAtHomeDistrict = "Hai Bà Trưng";
  model.receiveAtHomeDistrictCode = "007";
  model.receiveAtHomeProvince = "Hà Nội";
  model.receiveAtHomeProvinceCode = "01";
  model.receiveAtHomeWards = "Phố Huế";
  model.receiveAtHomeWardsCode = "00256";
  // The branch code is parted from the other branch members in the body: secretQuestion and
  // userNameRegisterVexa come right after it, and the branch address, province, district and name
  // follow at the end.
  model.receiveCardBranchCode = "B01";
  model.receiveCardBranchAddress = "1 Liễu Giai";
  model.receiveCardBranchProvince = "Hà Nội";
  model.receiveCardBranchProvinceCode = "01";
  model.receiveCardBranchDistrict = "Ba Đình";
  model.receiveCardBranchDistrictCode = "001";
  model.receiveCardBranchName = "CN Ba Đình";
  model.secretQuestion = "SQM";
  model.userNameRegisterVexa = "0912345678";
  EXPECT_EQ(model.toJson(),
            R"({"answerQuestion":"Lê Thị Mẹ","cardRegister":"GMC","daoCode":"19655","email":"","emailRegisterVexa":"a@b.vn",)"
            R"("isReceiveAtHome":true,"isRegisterCard":null,"isRegisterCardVirtual":false,"receiveAtHomeDetail":"1 Phố Huế",)"
            R"("receiveAtHomeDistrict":"Hai Bà Trưng","receiveAtHomeDistrictCode":"007","receiveAtHomeProvince":"Hà Nội",)"
            R"("receiveAtHomeProvinceCode":"01","receiveAtHomeWards":"Phố Huế","receiveAtHomeWardsCode":"00256",)"
            R"("receiveCardBranchCode":"B01","secretQuestion":"SQM","userNameRegisterVexa":"0912345678",)"
            R"("receiveCardBranchAddress":"1 Liễu Giai","receiveCardBranchProvince":"Hà Nội","receiveCardBranchProvinceCode":"01",)"
            R"("receiveCardBranchDistrict":"Ba Đình","receiveCardBranchDistrictCode":"001","receiveCardBranchName":"CN Ba Đình"})");
}

TEST(FourPointTwoRequestModel, EveryChoiceUndecidedWritesThreeNulls) {
  const QString body = FourPointTwoRequestModel{}.toJson();
  // The three choices stand next to each other in the body, so a single search covers them and
  // their order.
  EXPECT_TRUE(body.contains(R"("isReceiveAtHome":null,"isRegisterCard":null,"isRegisterCardVirtual":null)")) << str(body);
  // The same 24 members as in the filled body above, so nothing is dropped for being undecided or
  // empty. Json::parse would throw on a malformed body, so this also shows that the text is valid
  // JSON.
  EXPECT_EQ(Json::parse(body.toStdString()).size(), 24u);
}

TEST(StepFourOTPConfirmRequestModel, TwoMembersEvenWhenEmpty) {
  // The braces fill the fields by position, the token first and then the code. The extra
  // parentheses are needed because the preprocessor would otherwise split the macro's arguments at
  // the comma inside the braces.
  EXPECT_EQ((StepFourOTPConfirmRequestModel{"s-9", "654321"}).toJson(), R"({"sessionToConfirmed":"s-9","otp":"654321"})");
  EXPECT_EQ(StepFourOTPConfirmRequestModel{}.toJson(), R"({"sessionToConfirmed":"","otp":""})");
}

TEST(RequestModels, ControlCharactersUseOnlyTheEscapesJsonRequires) {
  SearchSpecialAccountRequestModel search;
  search.range = "a\tb";
  search.suffix = QString(QChar(0x01)) + "/";
  EXPECT_EQ(search.toJson(), R"({"range":"a\tb","suffix":"\u0001/","isPhone":false})");
}

}  // namespace
