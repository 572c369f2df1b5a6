/*
 * Walks the simulated backend through the registration flow as a client would and checks the shape
 * and codes of its answers. A register call yields a session token, and confirming the code with
 * that session yields the jwt. The private calls then take a bearer token, which tests get from
 * tokenFor. Phone and pid numbers choose the case that the server plays, as the parameter table
 * lists. Other tests cover the search for account numbers, the static catalogue, pages and
 * pictures, and unusual input.
 */
#include "sim_test_support.h"

#include <algorithm>
#include <set>

namespace simtest {
namespace {

class SimFlowTest : public SimTest {};

// A second stop must be harmless, because a test may stop the server itself before the fixture is
// torn down.
TEST_F(SimFlowTest, ListensOnAFreePortAndStopsIdempotently) {
  EXPECT_GT(server.port(), 0);
  EXPECT_EQ(server.baseUrl(), "http://127.0.0.1:" + std::to_string(server.port()) + "/");
  server.stop();
  server.stop();
  auto c = client();
  // After the stop nothing listens on the port, so the result holds no response.
  EXPECT_FALSE(c.Get("/tutorial"));
}

TEST(SimLifecycle, StopRightAfterStartReturns) {
  // Repeated, since the race between the listen loop starting and stop() is narrow.
  for (int i = 0; i < 20; ++i) {
    // A new simulator for each round, so every round goes through the start of a fresh listen
    // loop.
    sim::BackendSim s;
    ASSERT_TRUE(s.start());
    s.stop();
  }
}

// Checks the register answer in full: the envelope, then the exact members of data and their
// order.
TEST_F(SimFlowTest, RegisterAnswersEveryStepOneMember) {
  Json a = post("user-api/lead-auth/public/api/register", {{"phone", "0912345678"}, {"pid", "001092012341"}});
  ASSERT_TRUE(a.is_object());
  EXPECT_EQ(a["status"], "SUCCESS");
  EXPECT_EQ(a["code"], "LEAD-01");
  EXPECT_TRUE(a["message"].is_string());
  std::vector<std::string> keys;
  for (auto& [k, v] : a["data"].items()) keys.push_back(k);
  // The names are compared in order, so Json must keep members as they were sent. Sorted keys
  // would put lastStep second and fail here.
  EXPECT_EQ(keys, (std::vector<std::string>{"jwt", "sessionToConfirmed", "phoneInput", "phoneDB", "phoneT24",
                                            "lastStep", "type", "showData"}));
  EXPECT_FALSE(a["data"]["sessionToConfirmed"].get<std::string>().empty());
  EXPECT_TRUE(a["data"]["showData"].is_boolean());
}

// Sends the wrong code, the wrong session, the right pair and then the right pair again. The order
// matters: the two refused tries must leave the session usable, and the accepted one must use it
// up.
TEST_F(SimFlowTest, ConfirmationAcceptsBothSlashFormsAndChecksCodeAndToken) {
  Json reg = post("user-api/lead-auth/public/api/register", {{"phone", "0912345678"}, {"pid", "001092012341"}});
  const std::string session = reg["data"]["sessionToConfirmed"];
  // The session is right and the code is wrong, so the refusal can come from the code alone. The
  // path starts with two slashes, and the tries below mix both forms.
  Json wrongCode = post("//user-api/lead-auth/public/api/confirmOTP",
                        {{"phone", "0912345678"}, {"sessionToConfirmed", session}, {"otp", "000000"}});
  EXPECT_EQ(wrongCode["status"], "FAIL");
  EXPECT_EQ(wrongCode["code"], "OTP-01");
  EXPECT_TRUE(wrongCode["path"].is_string());
  // Here the code is right and the session unknown, which isolates the check of the session.
  Json wrongSession = post("/user-api/lead-auth/public/api/confirmOTP",
                           {{"phone", "0912345678"}, {"sessionToConfirmed", "other"}, {"otp", "123456"}});
  EXPECT_EQ(wrongSession["status"], "FAIL");
  Json ok = post("/user-api/lead-auth/public/api/confirmOTP",
                 {{"phone", "0912345678"}, {"sessionToConfirmed", session}, {"otp", "123456"}});
  EXPECT_EQ(ok["status"], "SUCCESS");
  EXPECT_EQ(ok["path"], "/user-api/lead-auth/public/api/confirmOTP");
  // The id must be a JSON integer; a number in quotes would fail this check.
  EXPECT_TRUE(ok["data"]["id"].is_number_integer());
  EXPECT_FALSE(ok["data"]["jwt"].get<std::string>().empty());
  // A code confirms once.
  Json again = post("//user-api/lead-auth/public/api/confirmOTP",
                    {{"phone", "0912345678"}, {"sessionToConfirmed", session}, {"otp", "123456"}});
  EXPECT_EQ(again["status"], "FAIL");
}

TEST_F(SimFlowTest, OtpCanBeChanged) {
  // Set before registering, so the new code is in force when the session is made and when it is
  // confirmed.
  server.setOtp("654321");
  Json reg = post("user-api/lead-auth/public/api/register", {{"phone", "0912345678"}, {"pid", "001092012341"}});
  Json ok = post("//user-api/lead-auth/public/api/confirmOTP",
                 {{"phone", "0912345678"}, {"sessionToConfirmed", reg["data"]["sessionToConfirmed"]}, {"otp", "654321"}});
  EXPECT_EQ(ok["status"], "SUCCESS");
}

// One row of the table: the numbers to type, the codes expected from both calls, and the lastStep
// and type to compare. confirmCode stays empty where the flow ends before a confirmation.
struct NumberCase {
  std::string phone, pid, registerStatus, registerCode, confirmCode, lastStep, type;
};

class SimNumberTest : public SimTest, public ::testing::WithParamInterface<NumberCase> {};

// Follows one row as far as its case goes. A refused number ends after register, LEAD-03 ends
// there with a jwt, LEAD-02 passes through update-phone first, and the others go straight on to
// the confirmation.
TEST_P(SimNumberTest, DocumentedNumbersGiveTheirCase) {
  const NumberCase& c = GetParam();
  Json reg = post("user-api/lead-auth/public/api/register", {{"phone", c.phone}, {"pid", c.pid}});
  EXPECT_EQ(reg["status"], c.registerStatus);
  EXPECT_EQ(reg["code"], c.registerCode);
  // A refused registration must carry a data object as well, so this check stands before the early
  // return.
  ASSERT_TRUE(reg["data"].is_object());
  if (c.registerStatus == "FAIL") return;
  // The person is known under another phone number: phoneDB holds that number and must differ from
  // the typed one.
  if (c.registerCode == "LEAD-02") {
    EXPECT_FALSE(reg["data"]["phoneDB"].get<std::string>().empty());
    EXPECT_NE(reg["data"]["phoneDB"], c.phone);
    Json changed = post("user-api/lead-auth/public/api/update-phone", {{"phone", c.phone}, {"pid", c.pid}});
    EXPECT_EQ(changed["code"], "LEAD-01");
    // Replaces the first answer, because the confirmation below must use the session from
    // update-phone.
    reg = changed;
  }
  // This case hands out the jwt without a code, so there is nothing to confirm and lastStep is
  // already in the register answer.
  if (c.registerCode == "LEAD-03") {
    EXPECT_FALSE(reg["data"]["jwt"].get<std::string>().empty());
    EXPECT_EQ(reg["data"]["lastStep"], c.lastStep);
    return;
  }
  // Both stored numbers must be present and equal; phoneDB is compared again after the
  // confirmation.
  if (c.registerCode == "LEAD-09") {
    EXPECT_FALSE(reg["data"]["phoneDB"].get<std::string>().empty());
    EXPECT_EQ(reg["data"]["phoneT24"], reg["data"]["phoneDB"]);
  }
  Json ok = post("//user-api/lead-auth/public/api/confirmOTP",
                 {{"phone", c.phone}, {"sessionToConfirmed", reg["data"]["sessionToConfirmed"]}, {"otp", "123456"}});
  EXPECT_EQ(ok["status"], "SUCCESS");
  EXPECT_EQ(ok["code"], c.confirmCode);
  // LEAD-04 and LEAD-05 appear at the confirmation although register said LEAD-01; their rows
  // state no step or type to compare.
  if (c.confirmCode != "LEAD-00") return;
  EXPECT_EQ(ok["data"]["lastStep"], c.lastStep);
  EXPECT_EQ(ok["data"]["type"], c.type);
  if (c.registerCode == "LEAD-09") {
    EXPECT_EQ(ok["data"]["phoneDB"], reg["data"]["phoneDB"]);
  }
}

// With a pid ending in 1, the last two digits of the phone choose the step: 0912345642 gives 4-2
// and 0912345620 gives 2-0, while 05, 51 and 78 give none and 50 gives 3-3 with type SPECIAL. The
// last digit of the pid chooses the case: 2, 3, 8 and 9 show at register as LEAD-02, 03, 08 and
// 09, and 4 and 5 show at the confirmation. A phone of five digits is refused with LEAD-11.
INSTANTIATE_TEST_SUITE_P(
    Table, SimNumberTest,
    ::testing::Values(NumberCase{"0912345678", "001092012341", "SUCCESS", "LEAD-01", "LEAD-00", "", ""},
                      NumberCase{"0912345611", "001092012341", "SUCCESS", "LEAD-01", "LEAD-00", "1-1", ""},
                      NumberCase{"0912345620", "001092012341", "SUCCESS", "LEAD-01", "LEAD-00", "2-0", ""},
                      NumberCase{"0912345630", "001092012341", "SUCCESS", "LEAD-01", "LEAD-00", "3-0", ""},
                      NumberCase{"0912345631", "001092012341", "SUCCESS", "LEAD-01", "LEAD-00", "3-1", ""},
                      NumberCase{"0912345632", "001092012341", "SUCCESS", "LEAD-01", "LEAD-00", "3-2", ""},
                      NumberCase{"0912345633", "001092012341", "SUCCESS", "LEAD-01", "LEAD-00", "3-3", ""},
                      NumberCase{"0912345639", "001092012341", "SUCCESS", "LEAD-01", "LEAD-00", "3-9", ""},
                      NumberCase{"0912345641", "001092012341", "SUCCESS", "LEAD-01", "LEAD-00", "4-1", ""},
                      NumberCase{"0912345642", "001092012341", "SUCCESS", "LEAD-01", "LEAD-00", "4-2", ""},
                      NumberCase{"0912345625", "001092012341", "SUCCESS", "LEAD-01", "LEAD-00", "2-5", ""},
                      NumberCase{"0912345645", "001092012341", "SUCCESS", "LEAD-01", "LEAD-00", "4-5", ""},
                      NumberCase{"0912345605", "001092012341", "SUCCESS", "LEAD-01", "LEAD-00", "", ""},
                      NumberCase{"0912345651", "001092012341", "SUCCESS", "LEAD-01", "LEAD-00", "", ""},
                      NumberCase{"0912345650", "001092012341", "SUCCESS", "LEAD-01", "LEAD-00", "3-3", "SPECIAL"},
                      NumberCase{"0912345678", "001092012342", "SUCCESS", "LEAD-02", "LEAD-00", "", ""},
                      NumberCase{"0912345678", "001092012343", "SUCCESS", "LEAD-03", "", "1-1", ""},
                      NumberCase{"0912345642", "001092012343", "SUCCESS", "LEAD-03", "", "4-2", ""},
                      NumberCase{"0912345678", "001092012344", "SUCCESS", "LEAD-01", "LEAD-04", "", ""},
                      NumberCase{"0912345678", "001092012345", "SUCCESS", "LEAD-01", "LEAD-05", "", ""},
                      NumberCase{"0912345678", "001092012348", "FAIL", "LEAD-08", "", "", ""},
                      NumberCase{"0912345620", "001092012349", "SUCCESS", "LEAD-09", "LEAD-00", "2-0", ""},
                      NumberCase{"12345", "001092012341", "FAIL", "LEAD-11", "", "", ""}));

// Tries three read endpoints and the one that sends the final code. Each must answer 401 with a
// FAIL envelope that still parses as JSON.
TEST_F(SimFlowTest, PrivateEndpointsRefuseWithoutAValidBearer) {
  const std::vector<std::string> paths = {"user-api/lead-auth/private/api/get-lead",
                                          "user-api/lead-auth/private/api/leadInfo",
                                          "user-api/lead-auth/private/api/cardInfo"};
  for (const auto& p : paths) {
    // Covers an empty token and one that the server never gave out, since both must be refused
    // alike.
    for (const std::string token : {"", "not-issued"}) {
      int status = 0;
      Json a = get(p, token, &status);
      EXPECT_EQ(status, 401) << p;
      EXPECT_EQ(a["status"], "FAIL") << p;
    }
  }
  int status = 0;
  Json a = post("user-api/lead-auth/private/api/registerOTP", nullptr, "", &status);
  EXPECT_EQ(status, 401);
  EXPECT_EQ(a["status"], "FAIL");
}

// The second code check, made with a bearer token: registerOTP opens a session and the private
// confirmOTP closes it with the finish data.
TEST_F(SimFlowTest, FinalCodeFlowAnswersTheFinishData) {
  const std::string token = tokenFor("0912345642", "001092012341");
  // This call has no values to send, so the body is null and the token alone tells the server
  // whose code to send.
  Json sent = post("user-api/lead-auth/private/api/registerOTP", nullptr, token);
  EXPECT_EQ(sent["status"], "SUCCESS");
  const std::string session = sent["data"]["sessionToConfirmed"];
  ASSERT_FALSE(session.empty());
  // A wrong code must not end the session, because the next call uses the same one.
  Json wrong = post("//user-api/lead-auth/private/api/confirmOTP", {{"sessionToConfirmed", session}, {"otp", "111111"}}, token);
  EXPECT_EQ(wrong["status"], "FAIL");
  EXPECT_TRUE(wrong["path"].is_string());
  Json done = post("//user-api/lead-auth/private/api/confirmOTP", {{"sessionToConfirmed", session}, {"otp", "123456"}}, token);
  EXPECT_EQ(done["status"], "SUCCESS");
  EXPECT_TRUE(done["path"].is_string());
  // The count, the string check on each value and the first and last names together pin down the
  // shape without listing 21 names.
  ASSERT_EQ(done["data"].size(), 21u);
  for (auto& [k, v] : done["data"].items()) EXPECT_TRUE(v.is_string()) << k;
  EXPECT_EQ(done["data"].begin().key(), "code");
  // Stepping back from the end reaches the last member, which again relies on Json keeping the
  // order of the answer.
  EXPECT_EQ((--done["data"].end()).key(), "addressReceiveCard");
}

// Each answer carries a list for every length from vip3 to vip15, and the range decides which of
// them are filled.
TEST_F(SimFlowTest, SpecialNumberSearchFillsOnlyTheChosenLengthGroup) {
  const std::string token = tokenFor("0912345678", "001092012341");
  struct Row {
    std::string range;
    int from, to;
  };
  for (const Row& row : {Row{"3-6", 3, 6}, Row{"7-9", 7, 9}, Row{"10-12", 10, 12}, Row{"13-15", 13, 15}}) {
    Json a = post("user-api/lead-auth/private/api/search/special-account",
                  {{"range", row.range}, {"suffix", "68"}, {"isPhone", false}}, token);
    ASSERT_EQ(a["status"], "SUCCESS") << row.range;
    for (const char* k : {"status", "code", "message", "path", "requestId"}) EXPECT_TRUE(a[k].is_string()) << k;
    // Visits all lengths and not just those of the range. For 7-9, vip7 to vip9 must hold numbers
    // while vip3 to vip6 and vip10 to vip15 must be present but empty.
    for (int len = 3; len <= 15; ++len) {
      const Json& list = a["data"]["vip" + std::to_string(len)];
      ASSERT_TRUE(list.is_array());
      EXPECT_EQ(!list.empty(), len >= row.from && len <= row.to) << row.range << " vip" << len;
      for (const auto& item : list) {
        const std::string account = item["account"];
        EXPECT_EQ(account.size(), static_cast<std::size_t>(len));
        EXPECT_EQ(account.substr(account.size() - 2), "68");
        // The fee is a string while the tax is a number; clients have to read the two in different
        // ways.
        EXPECT_TRUE(item["onlineFeeAmount"].is_string());
        EXPECT_TRUE(item["vatAmount"].is_number());
      }
    }
  }
  // A tail without matches empties every list, including those inside the range.
  Json none = post("user-api/lead-auth/private/api/search/special-account", {{"range", "3-6"}, {"suffix", "000"}, {"isPhone", false}}, token);
  for (int len = 3; len <= 15; ++len) EXPECT_TRUE(none["data"]["vip" + std::to_string(len)].empty());
}

// A group never offers the same number twice, and every number ends with the typed tail,
// including a tail as long as the numbers of a length.
TEST_F(SimFlowTest, SpecialNumbersAreDistinctAndEndWithTheTail) {
  const std::string token = tokenFor("0912345678", "001092012341");
  struct Row {
    std::string range, suffix;
    int from, to;
  };
  // The tails run from none at all to as long as the longest number of a range, to reach each
  // branch of the expected count.
  for (const Row& row : {Row{"3-6", "", 3, 6}, Row{"3-6", "6", 3, 6}, Row{"3-6", "168", 3, 6}, Row{"3-6", "12345", 3, 6},
                         Row{"7-9", "1234567", 7, 9}, Row{"10-12", "123456789012", 10, 12},
                         Row{"13-15", "123456789012345", 13, 15}}) {
    SCOPED_TRACE(row.range + " / " + row.suffix);
    Json a = post("user-api/lead-auth/private/api/search/special-account",
                  {{"range", row.range}, {"suffix", row.suffix}, {"isPhone", false}}, token);
    // A search without a tail is refused, so there are no lists to look at in that row.
    if (row.suffix.empty()) {
      EXPECT_EQ(a["status"], "FAIL");
      continue;
    }
    ASSERT_EQ(a["status"], "SUCCESS");
    for (int len = row.from; len <= row.to; ++len) {
      const Json& list = a["data"]["vip" + std::to_string(len)];
      std::set<std::string> seen;
      for (const auto& item : list) {
        const std::string account = item["account"];
        EXPECT_EQ(account.size(), static_cast<std::size_t>(len));
        // The min keeps the unsigned subtraction from wrapping if a number were shorter than the
        // tail. With 6 digits and the tail 12345 it compares from index 1.
        EXPECT_EQ(account.substr(account.size() - std::min(account.size(), row.suffix.size())), row.suffix);
        EXPECT_TRUE(seen.insert(account).second) << "repeated " << account;
      }
      // A tail longer than the number fits nowhere, one of equal length is itself the single
      // match, and a shorter one gives three. For 12345 in 3-6 this means 0 for vip3 and vip4, 1
      // for vip5 and 3 for vip6.
      const std::size_t expected = int(row.suffix.size()) > len ? 0 : int(row.suffix.size()) == len ? 1 : 3;
      EXPECT_EQ(list.size(), expected) << "vip" << len;
    }
  }
}

// Values that the answers echo may come in any form; every answer stays a JSON answer.
TEST_F(SimFlowTest, OddInputStillGetsJsonAnswers) {
  const std::string token = tokenFor("0912345678", "001092012341");
  int status = 0;
  // The bytes FF and FE cannot occur in UTF-8, so copying them into the answer would break its
  // JSON. The lookup must simply find no name.
  Json dao = get("user-api/lead-auth/private/api/daoInfo?daoNumber=%FF%FE", token, &status);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(dao["data"]["name"], "");
  // isPhone is normally a boolean; a string in its place must not upset the answer.
  Json sel = post("user-api/lead-auth/private/api/select/special-account", {{"accountNumber", "6868668"}, {"isPhone", "yes"}},
                  token, &status);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(sel["status"], "SUCCESS");
  httplib::Headers dravik = {{"TokenKey", "sim-token-key"}, {"x-csrf-token", "sim-csrf-token"}, {"ChannelType", "Web"}};
  httplib::MultipartFormDataItems parts = {{"image", "jpeg-bytes", "front.jpeg", "image/jpeg"}};
  // C3 opens a two-byte UTF-8 sequence and 28 cannot continue it, so faceIdType is broken text
  // inside an otherwise good upload.
  auto res = client().Post("/rest/v1/services/parse?parseType=LegalIdFront&faceIdType=%C3%28", dravik, parts);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // Parsed without exceptions, so a broken answer fails at the assertion below, which prints the
  // body.
  Json front = Json::parse(res->body, nullptr, false);
  ASSERT_TRUE(front.is_object()) << res->body;
  EXPECT_EQ(front["statusCode"], 0);
}

// Goes through the calls made after the phone is confirmed: choosing and dropping an account
// number, reading the lead and the cards, looking up names and submitting the form.
TEST_F(SimFlowTest, AccountSelectionAndStepFourAnswers) {
  const std::string token = tokenFor("0912345633", "001092012341");
  Json sel = post("user-api/lead-auth/private/api/select/special-account", {{"accountNumber", "6868668"}, {"isPhone", false}}, token);
  EXPECT_EQ(sel["status"], "SUCCESS");
  EXPECT_EQ(sel["data"]["accountNumber"], "6868668");
  EXPECT_TRUE(sel["data"]["id"].is_number_integer());
  // This number stands for one that cannot be chosen; the refusal is read from the envelope, not
  // from the HTTP status.
  EXPECT_EQ(post("user-api/lead-auth/private/api/select/special-account", {{"accountNumber", "1234999"}, {"isPhone", false}}, token)["status"], "FAIL");
  EXPECT_EQ(post("user-api/lead-auth/private/api/un-selected/special-account", nullptr, token)["status"], "SUCCESS");

  Json lead41 = get("user-api/lead-auth/private/api/get-lead", token);
  EXPECT_EQ(lead41["status"], "SUCCESS");
  EXPECT_TRUE(lead41["data"]["isUseCurAddress"].is_boolean());
  EXPECT_TRUE(lead41["data"]["residentialProvinceCode"].is_string());
  Json lead42 = get("user-api/lead-auth/private/api/leadInfo", token);
  // Null is expected here and not false, so a client can tell an open choice from a refusal.
  EXPECT_TRUE(lead42["data"]["isRegisterCard"].is_null());
  EXPECT_TRUE(lead42["data"]["isReceiveAtHome"].is_boolean());
  EXPECT_EQ(lead42["data"]["secretQuestion"], "SQM");

  // The extra argument marks a newer client, which must be offered exactly one card more than an
  // older one, placed at the end.
  Json cardsNew = get("user-api/lead-auth/private/api/cardInfo", token, nullptr, {{"isNewAppCardCorvane", "true"}});
  Json cardsOld = get("user-api/lead-auth/private/api/cardInfo", token);
  ASSERT_TRUE(cardsNew["data"]["cards"].is_array());
  EXPECT_GE(cardsNew["data"]["cards"].size(), 3u);
  EXPECT_EQ(cardsNew["data"]["cards"].back()["cardType"], "GMC");
  EXPECT_EQ(cardsOld["data"]["cards"].size() + 1, cardsNew["data"]["cards"].size());
  // Checks each card for the members a client reads, the last one included; link_gift has to exist
  // but may hold any value.
  for (const auto& card : cardsNew["data"]["cards"]) {
    EXPECT_TRUE(card["descriptionNew"].is_array());
    EXPECT_TRUE(card.contains("link_gift"));
  }

  EXPECT_EQ(get("user-api/lead-auth/private/api/daoInfo?daoNumber=DAO001", token)["data"]["name"], "Trần Thị Bích Ngọc");
  // The number decodes to A&B=C #1. Splitting the query must come before decoding, or the & would
  // cut the value short.
  EXPECT_EQ(get("user-api/lead-auth/private/api/daoInfo?daoNumber=A%26B%3DC%20%231", token)["data"]["name"], "Lê Hoàng Phúc");
  // An unknown number is a normal answer with an empty name, not an error.
  EXPECT_EQ(get("user-api/lead-auth/private/api/daoInfo?daoNumber=nobody", token)["data"]["name"], "");

  EXPECT_EQ(post("user-api/lead-auth/private/api/additional/information", {{"gender", "1"}, {"uses", "OTHER"}}, token)["status"], "SUCCESS");
  // An empty gender is refused, while the empty answerQuestion in the next call is accepted.
  EXPECT_EQ(post("user-api/lead-auth/private/api/additional/information", {{"gender", ""}}, token)["status"], "FAIL");
  EXPECT_EQ(post("user-api/lead-auth/private/api/stepFourSubmit", {{"answerQuestion", ""}}, token)["status"], "SUCCESS");
}

// Asks for the catalogue twice. The list limited to places with branches must be shorter, and each
// province and district left in it must really have a branch.
TEST_F(SimFlowTest, ProvinceCatalogueWithAndWithoutBranches) {
  Json all = get("user-api/static/province/find-all?hasBranch=false");
  Json branches = get("user-api/static/province/find-all?hasBranch=true");
  ASSERT_TRUE(all["data"]["provinceInfos"].is_array());
  EXPECT_GT(all["data"]["provinceInfos"].size(), branches["data"]["provinceInfos"].size());
  // Wards may be missing in some districts, so one district with wards anywhere is enough.
  bool anyWard = false;
  for (const auto& p : all["data"]["provinceInfos"]) {
    EXPECT_TRUE(p["provinceCode"].is_string());
    for (const auto& d : p["districtsInfos"]) anyWard |= !d["wardsInfos"].empty();
  }
  EXPECT_TRUE(anyWard);
  for (const auto& p : branches["data"]["provinceInfos"]) {
    EXPECT_FALSE(p["branchInfos"].empty()) << p["provinceName"];
    for (const auto& d : p["districtsInfos"]) EXPECT_FALSE(d["branchInfos"].empty());
  }
}

// Fetches resources that are not JSON and compares the status, the media type and the first bytes
// of each body.
TEST_F(SimFlowTest, PagesAndPictures) {
  auto c = client();
  struct Row {
    std::string path, contentType, starts;
  };
  // The picture rows expect the start of the PNG signature, byte 0x89 and then the letters PNG.
  // The hex escape ends at P because P is not a hex digit.
  for (const Row& row : {Row{"/user-api/lead-auth/public/api/card/images?fileName=card_orlent.png", "image/png", "\x89PNG"},
                         Row{"/logo.png", "image/png", "\x89PNG"},
                         Row{"/contract?token=abc", "text/html", "<!DOCTYPE html>"},
                         Row{"/tutorial", "text/html", "<!DOCTYPE html>"}}) {
    auto r = c.Get(row.path.c_str());
    ASSERT_TRUE(r) << row.path;
    EXPECT_EQ(r->status, 200) << row.path;
    EXPECT_EQ(r->get_header_value("Content-Type").rfind(row.contentType, 0), 0u) << row.path;
    EXPECT_EQ(r->body.rfind(row.starts, 0), 0u) << row.path;
  }
}

}  // namespace
}  // namespace simtest
