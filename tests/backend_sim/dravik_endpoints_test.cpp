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

// Answers as a broken proxy or server gives them, on a Dravik path.
TEST_F(DravikSimTest, BrokenAnswersKeepTheirHttpStatusAndDravikShape) {
  const std::string target = "/rest/v1/services/parse?parseType=LegalIdFront&faceIdType=";
  struct Row {
    const char* name;
    sim::Fault fault;
    int status;
    Json statusCode;  // null: no JSON
    std::size_t minBytes;
  } rows[] = {
      {"401", sim::Fault::Http401, 401, 401, 0},
      {"truncated", sim::Fault::Truncated, 200, nullptr, 0},
      {"empty", sim::Fault::EmptyBody, 200, nullptr, 0},
      {"hostile", sim::Fault::Hostile, 200, 5, 1024 * 1024},
      {"control", sim::Fault::ControlChars, 200, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    server.setFault("rest/v1/services/parse", row.fault, 1);
    httplib::MultipartFormDataItems items{{"image", std::string(100, 'x'), "front.jpeg", "image/jpeg"}};
    auto r = client().Post(target.c_str(), {{"TokenKey", "sim-token-key"}, {"x-csrf-token", "sim-csrf-token"}, {"ChannelType", "Web"}},
                           items);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, row.status);
    EXPECT_GE(r->body.size(), row.minBytes);
    const Json j = Json::parse(r->body, nullptr, false);
    if (row.statusCode.is_null()) {
      EXPECT_TRUE(j.is_discarded()) << r->body.substr(0, 200);
      continue;
    }
    ASSERT_FALSE(j.is_discarded());
    EXPECT_EQ(j["statusCode"], row.statusCode);
    if (row.fault == sim::Fault::Hostile) {
      EXPECT_EQ(j["statusMessage"].get<std::string>().rfind("<b>", 0), 0u) << "markup first";
    }
    if (row.fault == sim::Fault::ControlChars) {
      const std::string name = j["data"]["fullName"];
      EXPECT_NE(name.find('\0'), std::string::npos);
      EXPECT_NE(name.find("\x1b[31m\r\n"), std::string::npos);
    }
  }
  int status = 0;
  EXPECT_EQ(upload(target, "image", &status)["statusCode"], 0) << "each for one use";

  // The huge answer declares its 64 MB and starts like JSON; reading its first megabyte is enough.
  server.setFault("rest/v1/services/parse", sim::Fault::Huge, 1);
  std::string start;
  auto huge = client().Get(
      target.c_str(),
      [&](const httplib::Response& r) {
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.get_header_value("Content-Length"), std::to_string(64 * 1024 * 1024));
        return true;
      },
      [&](const char* data, std::size_t n) {
        start.append(data, n);
        return start.size() < 1024 * 1024;
      });
  EXPECT_GE(start.size(), std::size_t(1024 * 1024));
  EXPECT_EQ(start.rfind("{\"data\":\"xxx", 0), 0u);
  EXPECT_EQ(start.find('{', 1), std::string::npos) << "one opening only";
}

}  // namespace
}  // namespace simtest
