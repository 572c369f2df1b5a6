// The hostile profile: every status, code, token and progress value as the normal answer has it,
// every other text and list as hard to show as a server can make them, within what a client reads.
#include "sim_test_support.h"

#include <set>

#include "backend_sim/hostile_profile.h"

namespace simtest {
namespace {

namespace hostile = sim::hostile;

// `text` without U+202A to U+202E and U+2066 to U+2069 (each three bytes of UTF-8).
std::string withoutBidi(const std::string& text) {
  static const std::set<std::string> controls = {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E",
                                                 "\u2066", "\u2067", "\u2068", "\u2069"};
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i + 3 <= text.size() && controls.count(text.substr(i, 3))) {
      i += 2;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

bool hasBidi(const std::string& text) { return withoutBidi(text) != text; }

// Every text of `j` at any depth, with the member name it stands under.
void texts(const Json& j, const std::string& key, std::vector<std::pair<std::string, std::string>>& out) {
  if (j.is_string()) out.emplace_back(key, j.get<std::string>());
  if (j.is_object())
    for (const auto& [k, v] : j.items()) texts(v, k, out);
  if (j.is_array())
    for (const auto& v : j) texts(v, key, out);
}

TEST(HostileProfile, KeepsWhatTheJourneyRunsOnAndMakesTheRestHardToShow) {
  const Json normal = {
      {"status", "SUCCESS"},
      {"code", "LEAD-01"},
      {"message", "Thành công"},
      {"data",
       {{"jwt", "sim-jwt-1"},
        {"lastStep", "3-3"},
        {"phoneT24", "0912345678"},
        {"email", "an@example.com"},
        {"phoneDB", ""},
        {"isEtb", "true"},
        {"receiveCardBranchStatus", "OK"},
        {"provinceInfos",
         {{{"provinceName", "Thành phố Hà Nội"}, {"provinceCode", "01"},
           {"districtsInfos", {{{"districtName", "Quận Ba Đình"}, {"districtCode", "001"}}}}},
          {{"provinceName", "Tỉnh Lào Cai"}, {"provinceCode", "10"}, {"districtsInfos", Json::array()}}}},
        {"vip7", {{{"account", "1686868"}, {"onlineFeeAmount", "0"}}}},
        {"vip8", Json::array()}}}};
  const hostile::Sizes sizes{1000, 10};
  const Json j = hostile::answer(normal, sizes);
  const Json& d = j["data"];

  // Kept as they are: statuses, codes, tokens, progress and choices; "" means none and stays.
  EXPECT_EQ(j["status"], "SUCCESS");
  EXPECT_EQ(j["code"], "LEAD-01");
  EXPECT_EQ(d["jwt"], "sim-jwt-1");
  EXPECT_EQ(d["lastStep"], "3-3");
  EXPECT_EQ(d["isEtb"], "true");
  EXPECT_EQ(d["receiveCardBranchStatus"], "OK");
  EXPECT_EQ(d["phoneDB"], "");
  EXPECT_EQ(d["provinceInfos"][0]["provinceCode"], "01");
  // Numbers and addresses: the same once the bidi controls are dropped.
  EXPECT_TRUE(hasBidi(d["email"].get<std::string>()));
  EXPECT_EQ(withoutBidi(d["email"].get<std::string>()), "an@example.com");
  EXPECT_EQ(withoutBidi(d["vip7"][0]["account"].get<std::string>()), "1686868");
  // Shown texts: the text itself (bidi controls dropped), then markup, control characters and
  // a long word; the first of "data" also megabytes (here `bigTextBytes`) of a word.
  const std::string phone = withoutBidi(d["phoneT24"].get<std::string>());
  EXPECT_EQ(phone.rfind("0912345678 <b>Lỗi</b><img src=", 0), 0u) << phone.substr(0, 80);
  EXPECT_NE(phone.find(std::string("\0\a\b\x1b[31m\r\n\t\x7f", 11)), std::string::npos);
  EXPECT_GE(phone.size(), sizes.bigTextBytes + 300);
  const std::string message = withoutBidi(j["message"].get<std::string>());
  EXPECT_EQ(message.rfind("Thành công <b>Lỗi</b>", 0), 0u);
  EXPECT_LT(message.size(), sizes.bigTextBytes) << "one text of megabytes an answer";

  // Each non-empty list grows to the list length with codes of their own; an empty one stays
  // empty, a list inside a list keeps its entries, and the copies' own lists are empty.
  ASSERT_EQ(d["provinceInfos"].size(), sizes.listLength);
  std::set<std::string> codes;
  for (const Json& p : d["provinceInfos"]) codes.insert(p["provinceCode"].get<std::string>());
  EXPECT_EQ(codes.size(), sizes.listLength);
  EXPECT_EQ(d["provinceInfos"][0]["districtsInfos"].size(), 1u);
  EXPECT_EQ(d["provinceInfos"][0]["districtsInfos"][0]["districtCode"], "001");
  EXPECT_TRUE(d["provinceInfos"][2]["districtsInfos"].empty());
  EXPECT_EQ(withoutBidi(d["provinceInfos"][2]["provinceName"].get<std::string>()).rfind("Thành phố Hà Nội <b>", 0), 0u);
  ASSERT_EQ(d["vip7"].size(), sizes.listLength);
  std::set<std::string> accounts;
  for (const Json& a : d["vip7"]) accounts.insert(withoutBidi(a["account"].get<std::string>()));
  EXPECT_EQ(accounts.size(), sizes.listLength);
  EXPECT_TRUE(d["vip8"].empty());
}

// Through the server: a registration and its code still go through, and no answer of the
// journey grows past what the module reads (8 MiB).
class HostileServer : public SimTest {
 protected:
  static sim::Options hostileOptions() {
    sim::Options o = quietOptions();
    o.profile = sim::Profile::Hostile;
    return o;
  }
  HostileServer() : SimTest(hostileOptions()) {}

  std::size_t bodySize(const std::string& path, const std::string& token, const Json& body = nullptr) {
    auto c = client();
    httplib::Headers h;
    if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
    h.emplace("isNewAppCardCorvane", "true");
    const auto r = body.is_null() ? c.Get(path.c_str(), h) : c.Post(path.c_str(), h, body.dump(), "application/json");
    EXPECT_TRUE(r && r->status == 200) << path;
    return r ? r->body.size() : 0;
  }
};

TEST_F(HostileServer, TheJourneyGoesOnWithinWhatTheModuleReads) {
  const Json reg = post("/user-api/lead-auth/public/api/register", {{"phone", "0912345678"}, {"pid", "001092012341"}});
  EXPECT_EQ(reg["status"], "SUCCESS");
  EXPECT_EQ(reg["code"], "LEAD-01");
  EXPECT_GE(reg["data"]["phoneT24"].get<std::string>().size(), std::size_t(2 * 1024 * 1024));
  const std::string token = tokenFor("0912345678", "001092012341");
  ASSERT_FALSE(token.empty());
  EXPECT_EQ(token.rfind("sim-jwt-", 0), 0u);

  constexpr std::size_t kModuleReads = 8 * 1024 * 1024;
  const std::string priv = "/user-api/lead-auth/private/api/";
  const std::pair<std::string, Json> calls[] = {
      {priv + "search/special-account", {{"range", "7-9"}, {"suffix", "686"}, {"isPhone", false}}},
      {"/user-api/static/province/find-all?hasBranch=false", nullptr},
      {"/user-api/static/province/find-all?hasBranch=true", nullptr},
      {priv + "get-lead", nullptr},
      {priv + "leadInfo", nullptr},
      {priv + "cardInfo", nullptr},
      {priv + "daoInfo?daoNumber=DAO001", nullptr},
  };
  for (const auto& [path, body] : calls) EXPECT_LT(bodySize(path, token, body), kModuleReads) << path;

  // Every list of the search holds thousands of numbers, each a number still.
  const Json found = post(priv + "search/special-account", {{"range", "7-9"}, {"suffix", "686"}, {"isPhone", false}}, token);
  EXPECT_EQ(found["status"], "SUCCESS");
  for (const char* group : {"vip7", "vip8", "vip9"}) EXPECT_EQ(found["data"][group].size(), 3000u) << group;
}

}  // namespace
}  // namespace simtest
