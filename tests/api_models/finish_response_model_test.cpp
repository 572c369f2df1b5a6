#include <gtest/gtest.h>

#include <QStringList>

#include "api_models/model_reading.h"
#include "apis/models/response/finish_response_model.h"

namespace {

const QStringList kDataKeys = {
    "code", "message", "status", "cif", "accountNumber", "debitCardNumber", "dravikUserName", "dravikReason",
    "fee", "registerFATCAStatus", "updateCifStatus", "dravikStatus", "van", "holdStatus", "timeOfHolding",
    "accountNumberTransactionId", "sessionId", "fullName", "cardName", "addressBranch", "addressReceiveCard"};

QString emptyInnerText() {
  QStringList members;
  for (const QString& key : kDataKeys) members << "\\\"" + key + "\\\":\\\"\\\"";
  return "{" + members.join(',') + "}";
}

TEST(FinishResponseModel, OnlyPathGivesSixMembersWithTheEmbeddedRecordText) {
  const auto model = readOrFail<FinishResponseModel>(R"({"path":""})");
  EXPECT_EQ(model.toJsonString(),
            R"({"status":"","code":"","message":"","path":"","requestId":"","data":")" + emptyInnerText() + R"("})");
}

TEST(FinishResponseModel, InnerTextKeepsTheRecordOrderWhateverTheAnswerOrder) {
  const auto model = readOrFail<FinishResponseModel>(
      R"({"data":{"addressReceiveCard":"z","fullName":"Nguyễn Thị Ánh","code":"00","accountNumber":"123"},"requestId":"r","path":"/p","status":"SUCCESS"})");
  const QString inner = model.data.toJsonString();
  const Json parsed = Json::parse(inner.toStdString());
  QStringList keys;
  for (auto it = parsed.begin(); it != parsed.end(); ++it) keys << QString::fromStdString(it.key());
  EXPECT_EQ(keys, kDataKeys);
  EXPECT_TRUE(inner.startsWith(R"({"code":"00","message":"","status":"","cif":"","accountNumber":"123",)")) << str(inner);
  EXPECT_TRUE(inner.endsWith(R"("fullName":"Nguyễn Thị Ánh","cardName":"","addressBranch":"","addressReceiveCard":"z"})")) << str(inner);

  const QString outer = model.toJsonString();
  EXPECT_TRUE(outer.startsWith(R"({"status":"SUCCESS","code":"","message":"","path":"/p","requestId":"r","data":"{\"code\":\"00\")"))
      << str(outer);
  // The host parses twice: the outer "data" is exactly the inner text.
  EXPECT_EQ(QString::fromStdString(Json::parse(outer.toStdString()).at("data").get<std::string>()), inner);
}

TEST(FinishResponseModel, EscapingInBothTexts) {
  const auto model = readOrFail<FinishResponseModel>(
      R"({"path":"","message":"Lỗi \"A\"","data":{"message":"say \"hi\"","fullName":"Đặng Văn Ứng","cardName":"a\\b\nc"}})");
  const QString inner = model.data.toJsonString();
  EXPECT_TRUE(inner.contains(R"("message":"say \"hi\"")")) << str(inner);
  EXPECT_TRUE(inner.contains(R"("fullName":"Đặng Văn Ứng")")) << str(inner);
  EXPECT_TRUE(inner.contains(R"("cardName":"a\\b\nc")")) << str(inner);

  const QString outer = model.toJsonString();
  EXPECT_TRUE(outer.contains(R"("message":"Lỗi \"A\"")")) << str(outer);
  EXPECT_TRUE(outer.contains(R"(\"message\":\"say \\\"hi\\\"\")")) << str(outer);
  EXPECT_TRUE(outer.contains(R"(\"fullName\":\"Đặng Văn Ứng\")")) << str(outer);
  EXPECT_TRUE(outer.contains(R"(\"cardName\":\"a\\\\b\\nc\")")) << str(outer);
  EXPECT_FALSE(outer.contains("\": ") || outer.contains(", \"")) << "no blanks between tokens";
  EXPECT_FALSE(outer.contains("\\u")) << "non-ASCII written as itself";
}

// The account is open although the back end wrote some members unquoted: the host gets them as
// the texts they arrived as, like every other member.
TEST(FinishResponseModel, MembersWrittenAsNumbersOrBooleansReachTheHostDigitForDigit) {
  const auto model = readOrFail<FinishResponseModel>(
      R"({"status":"SUCCESS","code":"00","path":"/p","requestId":770001,
          "data":{"fee":50000,"van":1.50,"holdStatus":true,"cif":123456789012345678901234567890}})");
  EXPECT_EQ(model.requestId, "770001");
  EXPECT_EQ(model.data.fee, "50000");
  const QString outer = model.toJsonString();
  EXPECT_TRUE(outer.startsWith(R"({"status":"SUCCESS","code":"00","message":"","path":"/p","requestId":"770001",)"))
      << str(outer);
  const QString inner = model.data.toJsonString();
  for (const char* member : {R"("fee":"50000")", R"("van":"1.50")", R"("holdStatus":"true")",
                             R"("cif":"123456789012345678901234567890")"})
    EXPECT_TRUE(inner.contains(QLatin1String(member))) << member << "\n" << str(inner);
  EXPECT_EQ(QString::fromStdString(Json::parse(outer.toStdString()).at("data").get<std::string>()), inner);
}

TEST(FinishResponseModel, ReadsEveryMember) {
  const auto model = readOrFail<FinishResponseModel>(
      R"({"path":"","data":{"van":"VAN1","timeOfHolding":"23:59 01/01/2025","dravikUserName":"0912345678","fee":"0","accountNumberTransactionId":"tx"}})");
  EXPECT_EQ(model.data.van, "VAN1");
  EXPECT_EQ(model.data.timeOfHolding, "23:59 01/01/2025");
  EXPECT_EQ(model.data.dravikUserName, "0912345678");
  EXPECT_EQ(model.data.accountNumberTransactionId, "tx");
  EXPECT_EQ(model.data.cif, "");
  EXPECT_EQ(model.toJson().at("data").size(), 21u);
}

}  // namespace
