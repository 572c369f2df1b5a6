/*
 * Checks what the simulator keeps of each request and how it treats uploads, certificates and
 * ports. Requests go out through httplib or, where exact bytes matter, through a raw socket, and
 * are then read back from the recording of the server. The upload tests send multipart bodies with
 * good and bad fields and compare the envelopes. The TLS tests write certificates to a temporary
 * directory first, since the server needs the files when it starts.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "sim_test_support.h"

namespace simtest {
namespace {

class SimRecordingTest : public SimTest {};

// The target must be recorded as it was sent. Tidying the double slash or cutting off the query
// would hide what a client really asked for.
TEST_F(SimRecordingTest, TargetKeepsTheDoubleSlashAndTheQuery) {
  auto c = client();
  c.Post("//user-api/lead-auth/public/api/confirmOTP", "{}", "application/json");
  c.Get("/user-api/static/province/find-all?hasBranch=true");
  auto list = server.requests();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].target, "//user-api/lead-auth/public/api/confirmOTP");
  EXPECT_EQ(list[1].target, "/user-api/static/province/find-all?hasBranch=true");
  // The filter is given without a leading slash and without the rest of the path, so it matches
  // the start of the target.
  EXPECT_EQ(server.lastRequest("user-api/static")->method, "GET");
  EXPECT_FALSE(server.lastRequest("user-api/nothing"));
  server.clearRequests();
  EXPECT_TRUE(server.requests().empty());
}

// The request is written by hand because httplib keeps headers in a sorted map that ignores case,
// which would lose the very order under test.
TEST_F(SimRecordingTest, HeadersKeepTheirOrderAndCase) {
  const std::string body = R"({"phone":"0912345678","pid":"001092012341"})";
  std::string request = "POST /user-api/lead-auth/public/api/register HTTP/1.1\r\n"
                        "Host: 127.0.0.1\r\n"
                        "Content-Type: application/json\r\n"
                        "clientId: MOBILE_KAL/android\r\n"
                        "partnerCode: \r\n"
                        "lang: vi\r\n"
                        "channel: SDK\r\n"
                        "deviceType: MOBILE\r\n"
                        "version: 1.0.0\r\n"
                        "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  std::string answer = rawExchange(server.port(), request);
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u);
  auto rec = server.lastRequest();
  ASSERT_TRUE(rec);
  std::vector<std::string> names;
  for (const auto& [k, v] : rec->headers) names.push_back(k);
  EXPECT_EQ(names, (std::vector<std::string>{"Host", "Content-Type", "clientId", "partnerCode", "lang", "channel",
                                             "deviceType", "version", "Content-Length"}));
  // Names are recorded as sent but looked up without regard to case.
  EXPECT_EQ(rec->header("CLIENTID").value_or("?"), "MOBILE_KAL/android");
  // An empty value must differ from a missing header: the fallback would show as a question mark
  // here, whereas Authorization below gives no value.
  EXPECT_EQ(rec->header("partnercode").value_or("?"), "");
  EXPECT_FALSE(rec->header("Authorization"));
  EXPECT_EQ(rec->body, body);
}

// Sends a file part and a plain part, then compares names, type, size and content in the order of
// sending.
TEST_F(SimRecordingTest, MultipartPartsAreRecordedInOrder) {
  const std::string token = tokenFor("0912345678", "001092012341");
  auto c = client();
  // The length of 1234 is checked twice below, as the recorded size and through the content.
  httplib::MultipartFormDataItems items = {{"file", std::string(1234, 'x'), "front.jpeg", "file/jpeg"},
                                           {"extra", "abc", "", ""}};
  auto r = c.Post("/user-api/lead-auth/private/api/pid/front", {{"Authorization", "Bearer " + token}}, items);
  ASSERT_TRUE(r);
  Json a = Json::parse(r->body);
  EXPECT_EQ(a["status"], "SUCCESS");
  EXPECT_EQ(a["data"]["pid"], "001092012341");
  EXPECT_TRUE(a["data"]["code"].is_number_integer());
  auto rec = server.lastRequest("user-api/lead-auth/private/api/pid/front");
  ASSERT_TRUE(rec);
  ASSERT_EQ(rec->parts.size(), 2u);
  EXPECT_EQ(rec->parts[0].name, "file");
  EXPECT_EQ(rec->parts[0].filename, "front.jpeg");
  EXPECT_EQ(rec->parts[0].contentType, "file/jpeg");
  EXPECT_EQ(rec->parts[0].size, 1234u);
  EXPECT_EQ(rec->parts[0].content, std::string(1234, 'x'));
  EXPECT_EQ(rec->parts[1].name, "extra");
  EXPECT_EQ(rec->parts[1].content, "abc");
}

// Sends each upload once under the field name file and once under another name. The first must
// give the string members of its row, the second a FAIL envelope.
TEST_F(SimRecordingTest, UploadsAnswerTheirShapesAndRefuseAMissingFile) {
  const std::string token = tokenFor("0912345678", "001092012347");  // 7: teenager
  auto c = client();
  httplib::Headers auth = {{"Authorization", "Bearer " + token}};
  struct Row {
    std::string path;
    std::vector<std::string> keys;
  };
  for (const Row& row : {Row{"pid/front", {"pid", "name", "dob", "doe", "address", "message"}},
                         Row{"pid/back", {"issueDate", "issueLoc", "type"}},
                         Row{"pid/liveness", {"issueDate", "issueLoc"}}}) {
    const std::string path = "/user-api/lead-auth/private/api/" + row.path;
    auto ok = c.Post(path.c_str(), auth, httplib::MultipartFormDataItems{{"file", "data", "x.jpeg", "file/jpeg"}});
    ASSERT_TRUE(ok);
    Json a = Json::parse(ok->body);
    EXPECT_EQ(a["status"], "SUCCESS") << row.path;
    for (const auto& k : row.keys) EXPECT_TRUE(a["data"][k].is_string()) << row.path << " " << k;
    // The pid ending in 7 makes the back side answer with the age group as its code.
    if (row.path == "pid/back") {
      EXPECT_EQ(a["code"], "15-18");
    }
    auto missing = c.Post(path.c_str(), auth, httplib::MultipartFormDataItems{{"other", "data", "x.jpeg", "file/jpeg"}});
    EXPECT_EQ(Json::parse(missing->body)["status"], "FAIL") << row.path;
  }
}

// Starts from a request that passes and changes one thing at a time: the field name, the content,
// the token and the channel header. This way each refusal has a single cause.
TEST_F(SimRecordingTest, DravikChecksTokensChannelAndPart) {
  auto c = client();
  const httplib::Headers good = {{"TokenKey", "sim-token-key"}, {"x-csrf-token", "sim-csrf-token"}, {"ChannelType", "Web"}};
  // Returns the HTTP status with the parsed body, or -1 and a null value when no answer came.
  auto upload = [&](const std::string& path, const httplib::Headers& h, const std::string& field, const std::string& content) {
    auto r = c.Post(path.c_str(), h, httplib::MultipartFormDataItems{{field, content, "front.jpeg", "image/jpeg"}});
    return std::make_pair(r ? r->status : -1, r ? Json::parse(r->body, nullptr, false) : Json());
  };
  struct Row {
    std::string path, field;
  };
  for (const Row& row : {Row{"/rest/v1/services/parse?parseType=LegalIdFront&faceIdType=", "image"},
                         Row{"/rest/v1/services/parse?parseType=LegalIdBack&faceIdType=X&sourceType=CardService", "image"},
                         Row{"/rest/v1/services/parse?parseType=RegisterFaceId&faceIdType=X", "video"},
                         Row{"/rest/v1/services/liveness?action=verify&sourceType=CardService", "filename"}}) {
    auto [status, a] = upload(row.path, good, row.field, "jpegdata");
    EXPECT_EQ(status, 200) << row.path;
    EXPECT_EQ(a["statusCode"], 0) << row.path;
    EXPECT_TRUE(a["data"].is_object()) << row.path;
    // These refusals are told by a statusCode other than 0 in the body; the HTTP status is left
    // unchecked.
    EXPECT_NE(upload(row.path, good, "wrong", "jpegdata").second["statusCode"], 0) << row.path;
    EXPECT_NE(upload(row.path, good, row.field, "").second["statusCode"], 0) << row.path;
    httplib::Headers badToken = {{"TokenKey", "other"}, {"x-csrf-token", "sim-csrf-token"}, {"ChannelType", "Web"}};
    // A wrong token is refused at the HTTP level, unlike the faulty uploads above.
    EXPECT_EQ(upload(row.path, badToken, row.field, "jpegdata").first, 401) << row.path;
    httplib::Headers noChannel = {{"TokenKey", "sim-token-key"}, {"x-csrf-token", "sim-csrf-token"}};
    EXPECT_NE(upload(row.path, noChannel, row.field, "jpegdata").second["statusCode"], 0) << row.path;
  }
}

// Makes a fresh set of certificates for each test and removes the directory afterwards.
class SimTlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's directory.
    dir = std::filesystem::temp_directory_path() / ("ekyc-sim-certs-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // A fatal failure here makes the test framework skip the test body, so no server starts
    // without its files.
    ASSERT_TRUE(sim::makeTestCertificates(dir.string()));
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

TEST_F(SimTlsTest, ServesHttpsWithAChainThatVerifiesAgainstTheTestCa) {
  sim::Options o = quietOptions();
  o.tlsCertFile = (dir / "server.pem").string();
  o.tlsKeyFile = (dir / "server-key.pem").string();
  sim::BackendSim server(o);
  ASSERT_TRUE(server.start());
  EXPECT_EQ(server.baseUrl().rfind("https://127.0.0.1:", 0), 0u);

  // This client is given the test CA and checks the chain, so a success shows that the server
  // certificate was signed by it.
  httplib::SSLClient trusting("127.0.0.1", server.port());
  trusting.set_ca_cert_path((dir / "ca.pem").string().c_str());
  trusting.enable_server_certificate_verification(true);
  auto ok = trusting.Get("/user-api/static/province/find-all?hasBranch=true");
  ASSERT_TRUE(ok) << httplib::to_string(ok.error());
  EXPECT_EQ(ok->status, 200);

  // The counterpart: with the same check and no CA to rely on, the handshake must fail and no
  // answer arrives.
  httplib::SSLClient untrusting("127.0.0.1", server.port());
  untrusting.set_ca_cert_path((dir / "server-key.pem").string().c_str());  // no CA at all
  untrusting.enable_server_certificate_verification(true);
  EXPECT_FALSE(untrusting.Get("/tutorial"));

  // The head is read after TLS, so order and target are kept as over plain HTTP.
  trusting.Post("//user-api/lead-auth/public/api/confirmOTP", "{}", "application/json");
  EXPECT_EQ(server.lastRequest()->target, "//user-api/lead-auth/public/api/confirmOTP");
}

// Both failures are reported through the return value, so callers have to look at it before using
// the files or the server.
TEST(SimCertificates, FailsForAMissingDirectoryAndStartFailsForBadFiles) {
  EXPECT_FALSE(sim::makeTestCertificates("/nonexistent/dir/for/certs"));
  sim::Options o = quietOptions();
  o.tlsCertFile = "/nonexistent/server.pem";
  o.tlsKeyFile = "/nonexistent/server-key.pem";
  sim::BackendSim server(o);
  EXPECT_FALSE(server.start());
}

TEST(SimPorts, StartFailsWhenThePortIsTaken) {
  sim::BackendSim first(quietOptions());
  ASSERT_TRUE(first.start());
  sim::Options o = quietOptions();
  // The first server stays alive until the end of the test, so its port is still taken when the
  // second one tries to start.
  o.port = first.port();
  sim::BackendSim second(o);
  EXPECT_FALSE(second.start());
}

}  // namespace
}  // namespace simtest
