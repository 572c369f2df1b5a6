/*
 * Checks the values read from the base envelope and from the step-one, number search and selection
 * answers. readOrFail turns each body into a model, whose members are compared with what was given
 * or with their defaults. Three tests also compare toJson output, where the order of the keys
 * counts. The search tests give all five envelope members, since that model refuses an answer
 * without them.
 */
#include <gtest/gtest.h>

#include "api_models/model_reading.h"
#include "apis/models/response/base_response_model.h"
#include "apis/models/response/search_special_account_response_model.h"
#include "apis/models/response/select_account_response_model.h"
#include "apis/models/response/step_one_confirm_otp_response_model.h"
#include "apis/models/response/step_one_response_model.h"

namespace {

// Null and missing end as the same empty text, and the unknown key extra is dropped, so toJson
// writes the same five keys here. The body puts requestId first and the output puts it last.
TEST(BaseResponseModel, MissingAndNullAreEmptyAndToJsonKeepsTheEnvelopeOrder) {
  const auto model = readOrFail<BaseResponseModel>(R"({"requestId":"r1","status":"FAIL","code":null,"extra":1})");
  EXPECT_EQ(model.status, "FAIL");
  EXPECT_EQ(model.code, "");
  EXPECT_EQ(model.message, "");
  EXPECT_EQ(json_reader::dumpCompact(model.toJson()),
            R"({"status":"FAIL","code":"","message":"","path":"","requestId":"r1"})");
}

TEST(StepOneResponseModel, DataMembersDefaultWhenAbsent) {
  const auto model = readOrFail<StepOneResponseModel>(
      R"({"status":"SUCCESS","code":"LEAD-01","message":"Đã gửi","data":{"sessionToConfirmed":"s-1"}})");
  EXPECT_EQ(model.message, "Đã gửi");
  EXPECT_EQ(model.data.sessionToConfirmed, "s-1");
  EXPECT_EQ(model.data.jwt, "");
  EXPECT_EQ(model.data.lastStep, "");
  EXPECT_FALSE(model.data.showData);
  // The output has the four members this model requires, without path and requestId. The record is
  // written with all eight keys although the body gave one.
  EXPECT_EQ(json_reader::dumpCompact(model.toJson()),
            R"({"status":"SUCCESS","code":"LEAD-01","message":"Đã gửi","data":{"jwt":"","sessionToConfirmed":"s-1",)"
            R"("phoneInput":"","phoneDB":"","phoneT24":"","lastStep":"","type":"","showData":false}})");
}

TEST(StepOneConfirmOTPResponseModel, ReadsValuesAndDefaultsAMissingRecord) {
  const auto full = readOrFail<StepOneConfirmOTPResponseModel>(
      R"({"path":"/confirm","code":"LEAD-05","data":{"id":42,"jwt":"t","phoneDB":"0912345678","lastStep":"3-1","type":"SPECIAL","showData":true}})");
  EXPECT_EQ(full.path, "/confirm");
  EXPECT_EQ(full.code, "LEAD-05");
  EXPECT_EQ(full.data.id, 42);
  EXPECT_EQ(full.data.jwt, "t");
  EXPECT_EQ(full.data.phoneDB, "0912345678");
  EXPECT_EQ(full.data.lastStep, "3-1");
  EXPECT_EQ(full.data.type, "SPECIAL");
  EXPECT_TRUE(full.data.showData);

  // The path is given because the model requires it, even when empty. A null data record is
  // allowed and leaves its members at their defaults.
  const auto bare = readOrFail<StepOneConfirmOTPResponseModel>(R"({"path":"","data":null})");
  EXPECT_EQ(bare.data.id, 0);
  EXPECT_EQ(bare.data.jwt, "");
  EXPECT_FALSE(bare.data.showData);
}

// Fee amounts are texts and keep their spaces, while vatAmount is a number that takes both 1500
// and 12.5. The second element leaves out feeCurrency to show that defaults also apply inside a
// list.
TEST(SearchSpecialAccountResponseModel, ListsKeepTheirOrderAndTheOthersStayEmpty) {
  const auto model = readOrFail<SearchSpecialAccountResponseModel>(
      R"({"status":"SUCCESS","code":"00","message":"","path":"p","requestId":"r","data":{"vip5":[
           {"account":"68686","onlineFeeAmount":"1 000 000","offlineFeeAmount":"2 000 000","feeCurrency":"VND","vatAmount":1500,"vipCode":"V5"},
           {"account":"16868","vatAmount":12.5}]}})");
  ASSERT_EQ(model.data.vip5.size(), 2);
  EXPECT_EQ(model.data.vip5[0].account, "68686");
  EXPECT_EQ(model.data.vip5[0].onlineFeeAmount, "1 000 000");
  EXPECT_EQ(model.data.vip5[0].offlineFeeAmount, "2 000 000");
  EXPECT_EQ(model.data.vip5[0].vatAmount, 1500.0);
  EXPECT_EQ(model.data.vip5[1].account, "16868");
  EXPECT_EQ(model.data.vip5[1].vatAmount, 12.5);
  EXPECT_EQ(model.data.vip5[1].feeCurrency, "");
  for (int length = 3; length <= 15; ++length) {
    if (length == 5) continue;
    EXPECT_TRUE(model.data.ofLength(length).isEmpty()) << length;
  }
  // Comparing addresses shows that ofLength returns the member itself and not a copy.
  EXPECT_EQ(&model.data.ofLength(5), &model.data.vip5);
  EXPECT_EQ(&model.data.ofLength(15), &model.data.vip15);
  // Lengths just outside 3 to 15 give an empty list instead of failing, so a caller need not check
  // the range first.
  EXPECT_TRUE(model.data.ofLength(2).isEmpty());
  EXPECT_TRUE(model.data.ofLength(16).isEmpty());
}

TEST(SearchSpecialAccountResponseModel, ToJsonWritesThirteenListsInLengthOrder) {
  const auto model = readOrFail<SearchSpecialAccountResponseModel>(
      R"({"status":"","code":"","message":"","path":"","requestId":"","data":{"vip15":[{"account":"1"}],"vip3":[]}})");
  const Json json = model.toJson();
  const Json& data = json.at("data");
  ASSERT_EQ(data.size(), 13u);
  int length = 3;
  // The counter rises after each key, so the loop expects vip3 up to vip15. Keys sorted as text
  // would fail here, because vip10 comes before vip3.
  for (auto it = data.begin(); it != data.end(); ++it) EXPECT_EQ(it.key(), "vip" + std::to_string(length++));
  // The missing vatAmount is written as the real number 0.0, not as 0 or an empty text.
  EXPECT_EQ(json_reader::dumpCompact(data.at("vip15")),
            R"([{"account":"1","onlineFeeAmount":"","offlineFeeAmount":"","feeCurrency":"","vatAmount":0.0,"vipCode":""}])");
}

// A missing data record is accepted and gives id 0 and empty texts, so id 0 alone does not show
// that the answer held a record.
TEST(SelectAccountResponseModel, MissingDataGivesDefaults) {
  const auto model = readOrFail<SelectAccountResponseModel>(R"({"status":"SUCCESS"})");
  EXPECT_EQ(model.status, "SUCCESS");
  EXPECT_EQ(model.data.id, 0);
  EXPECT_EQ(model.data.accountNumber, "");
  const auto full = readOrFail<SelectAccountResponseModel>(R"({"data":{"id":9,"accountNumber":"0912345678","alCode":"A"}})");
  EXPECT_EQ(full.data.id, 9);
  EXPECT_EQ(full.data.accountNumber, "0912345678");
  EXPECT_EQ(full.data.alCode, "A");
}

}  // namespace
