#include "sim_test_support.h"

namespace simtest {
namespace {

class DravikSimTest : public SimTest {
 protected:
  // A multipart upload as the module sends it; the answer body decoded.
  Json upload(const std::string& target, const std::string& field, int* status, const std::string& token = "sim-token-key",
              const std::string& csrf = "sim-csrf-token") const {
    httplib::MultipartFormDataItems items{{field, std::string(100, 'x'), "picture.jpeg", "image/jpeg"}};
    httplib::Headers headers{{"TokenKey", token}, {"x-csrf-token", csrf}, {"ChannelType", "Web"}};
    auto r = client().Post(target.c_str(), headers, items);
    EXPECT_TRUE(r);
    if (!r) return Json();
    *status = r->status;
    return Json::parse(r->body, nullptr, false);
  }
};

TEST_F(DravikSimTest, AnswersInTheShapeTheModuleReads) {
  const std::vector<std::string> members = {"errorType", "errorDetail", "statusCode", "statusMessage", "statusMessageKey", "cifNo"};
  auto keys = [](const Json& j) {
    std::vector<std::string> k;
    for (auto it = j.begin(); it != j.end(); ++it) k.push_back(it.key());
    return k;
  };
  int status = 0;
  Json accepted = upload("/rest/v1/services/parse?parseType=LegalIdFront&faceIdType=CCCD", "image", &status);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(accepted["statusCode"], 0);
  std::vector<std::string> k = keys(accepted);
  EXPECT_EQ(std::vector<std::string>(k.begin(), k.begin() + 6), members);
  EXPECT_EQ(accepted["data"]["faceIdType"], "CCCD");

  Json refused = upload("/rest/v1/services/parse?parseType=LegalIdBack&faceIdType=", "video", &status);
  EXPECT_EQ(refused["statusCode"], 2) << "missing part \"image\"";
  EXPECT_EQ(keys(refused), members);

  refused = upload("/rest/v1/services/liveness?action=verify&sourceType=CardService", "filename", &status, "wrong");
  EXPECT_EQ(status, 401);
  EXPECT_EQ(refused["statusCode"], 401);
  refused = upload("/rest/v1/services/liveness?action=verify&sourceType=CardService", "filename", &status, "sim-token-key", "");
  EXPECT_EQ(status, 401) << "the CSRF token is checked too";
  EXPECT_EQ(upload("/rest/v1/services/liveness?action=verify&sourceType=CardService", "filename", &status)["statusCode"], 0);
}

TEST_F(DravikSimTest, FaultsForOneParseTypeOrForThePath) {
  int status = 0;
  server.setFault("rest/v1/services/parse?parseType=LegalIdBack", sim::Fault::StatusFail, 1);
  EXPECT_EQ(upload("/rest/v1/services/parse?parseType=LegalIdFront&faceIdType=", "image", &status)["statusCode"], 0);
  EXPECT_EQ(upload("//rest/v1/services/parse?faceIdType=&parseType=LegalIdBack", "image", &status)["statusCode"], 5)
      << "a Dravik refusal, not an onboarding envelope";
  EXPECT_EQ(upload("/rest/v1/services/parse?parseType=LegalIdBack&faceIdType=", "image", &status)["statusCode"], 0)
      << "used up";

  server.setFault("rest/v1/services/parse", sim::Fault::DravikTextCode);
  EXPECT_EQ(upload("/rest/v1/services/parse?parseType=RegisterFaceId&faceIdType=", "video", &status)["statusCode"], "0");
  server.setFault("/rest/v1/services/parse?parseType=RegisterFaceId", sim::Fault::DravikNoCode);
  Json noCode = upload("/rest/v1/services/parse?parseType=RegisterFaceId&faceIdType=", "video", &status);
  EXPECT_FALSE(noCode.contains("statusCode")) << "the parse type's fault comes before the path's";
  EXPECT_EQ(upload("/rest/v1/services/parse?parseType=LegalIdFront&faceIdType=", "image", &status)["statusCode"], "0");
}

}  // namespace
}  // namespace simtest
