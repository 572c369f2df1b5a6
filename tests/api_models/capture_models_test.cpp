#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_models/model_reading.h"
#include "apis/models/response/capture_back_response_model.h"
#include "apis/models/response/capture_front_response_model.h"
#include "apis/models/response/capture_liveness_response_model.h"

namespace {

TEST(CaptureFrontResponseModel, KeepsTheSixMembersAndChecksTheRest) {
  const auto model = readOrFail<CaptureFrontResponseModel>(R"({"status":"SUCCESS","data":{"pid":"X","code":0}})");
  EXPECT_EQ(model.status, "SUCCESS");
  EXPECT_EQ(model.message, "");
  EXPECT_EQ(model.data.pid, "X");
  for (const QString& member : {model.data.name, model.data.dob, model.data.doe, model.data.address, model.data.message})
    EXPECT_EQ(member, "");

  const auto full = readOrFail<CaptureFrontResponseModel>(
      R"({"data":{"pid":"001","name":"NGUYỄN VĂN A","dob":"01/01/1990","doe":"01/01/2030","address":"Hà Nội",
          "message":"ok","sex":"Nam","type":"CCCD","home":"Hà Nam","croppedImage":"b64"}})");
  EXPECT_EQ(full.data.name, "NGUYỄN VĂN A");
  EXPECT_EQ(full.data.address, "Hà Nội");
  EXPECT_EQ(json_reader::dumpCompact(full.toJson().at("data")),
            R"({"pid":"001","name":"NGUYỄN VĂN A","dob":"01/01/1990","doe":"01/01/2030","address":"Hà Nội","message":"ok"})");
}

// Every further key of the front payload is verified though not kept: its own kind passes,
// null passes, a number or true/false passes as a text, an object or a list fails the whole answer.
TEST(CaptureFrontResponseModel, EachVerifiedKeyRefusesOtherKinds) {
  const std::vector<std::string> textKeys = {
      "croppedImage", "home", "nationality", "phone", "requestId", "residentialDistrict", "residentialDistrictCode",
      "residentialProvince", "residentialProvinceCode", "residentialStreet", "residentialWard", "residentialWardCode",
      "sessionId", "sex", "type", "typeNew"};
  auto body = [](const std::string& key, const std::string& value) {
    return QByteArray::fromStdString(R"({"status":"SUCCESS","data":{")" + key + "\":" + value + "}}");
  };
  for (const std::string& key : textKeys) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(reads<CaptureFrontResponseModel>(body(key, "\"x\"")));
    EXPECT_TRUE(reads<CaptureFrontResponseModel>(body(key, "null")));
    for (const char* asText : {"1", "1.5", "true"}) EXPECT_TRUE(reads<CaptureFrontResponseModel>(body(key, asText))) << asText;
    for (const char* other : {"{}", "[]"}) EXPECT_FALSE(reads<CaptureFrontResponseModel>(body(key, other))) << other;
  }
  EXPECT_TRUE(reads<CaptureFrontResponseModel>(body("code", "7")));
  EXPECT_TRUE(reads<CaptureFrontResponseModel>(body("code", "null")));
  for (const char* other : {"\"7\"", "7.5", "false", "{}", "[]"}) EXPECT_FALSE(reads<CaptureFrontResponseModel>(body("code", other))) << other;
  // Keys outside the list are not verified.
  EXPECT_TRUE(reads<CaptureFrontResponseModel>(body("ocrScore", "{}")));
}

TEST(CaptureBackResponseModel, KeepsCodeAndDefaultsAMissingPayload) {
  const auto model = readOrFail<CaptureBackResponseModel>(R"({"status":"SUCCESS","code":"15-18"})");
  EXPECT_EQ(model.code, "15-18");
  EXPECT_EQ(model.data.issueDate, "");
  EXPECT_EQ(model.data.issueLoc, "");
  EXPECT_EQ(model.data.type, "");
  const auto full = readOrFail<CaptureBackResponseModel>(R"({"data":{"issueDate":"01/02/2021","issueLoc":"Cục CSQLHC","type":"NEW"}})");
  EXPECT_EQ(full.data.issueLoc, "Cục CSQLHC");
  EXPECT_EQ(full.data.type, "NEW");
}

TEST(CaptureLivenessResponseModel, ReadsTheSyntheticTimeOutAnswer) {
  const auto model = readOrFail<CaptureLivenessResponseModel>(
      R"({"status":"TIMED_OUT","code":"408","message":"Time out","path":"","requestId":"","data":{"issueDate":"FAIL","issueLoc":""}})");
  EXPECT_EQ(model.status, "TIMED_OUT");
  EXPECT_EQ(model.code, "408");
  EXPECT_EQ(model.message, "Time out");
  EXPECT_EQ(json_reader::dumpCompact(model.toJson()),
            R"({"status":"TIMED_OUT","code":"408","message":"Time out","path":"","requestId":"","data":{"issueDate":"","issueLoc":""}})");
}

}  // namespace
