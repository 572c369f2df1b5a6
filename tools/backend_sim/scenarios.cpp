#include "scenarios.h"

#include <cctype>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>

#include "sim_data.h"

namespace sim {

using Json = nlohmann::ordered_json;

namespace {

const std::string kPublic = "user-api/lead-auth/public/api/";
const std::string kPrivate = "user-api/lead-auth/private/api/";
// A lead gets this many final codes; the back end refuses any further one.
constexpr int kFinalCodesPerCustomer = 5;

std::string lastDigits(const std::string& s, std::size_t n) {
  std::string digits;
  for (char c : s)
    if (std::isdigit(static_cast<unsigned char>(c))) digits.push_back(c);
  return digits.size() >= n ? digits.substr(digits.size() - n) : digits;
}

std::string text(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Answer json(Json j, int status = 200) {
  Answer a;
  a.status = status;
  a.json = std::move(j);
  return a;
}

Answer raw(std::string body, std::string contentType, int status = 200) {
  Answer a;
  a.status = status;
  a.body = std::move(body);
  a.contentType = std::move(contentType);
  return a;
}

const RecordedPart* part(const Request& r, const std::string& name) {
  for (const auto& p : r.rec.parts)
    if (p.name == name) return &p;
  return nullptr;
}

// A number on file that differs from the typed one in its leading digits.
std::string otherPhone(const std::string& phone) {
  std::string tail = phone.size() > 6 ? phone.substr(phone.size() - 6) : phone;
  return (phone.rfind("0977", 0) == 0 ? "0988" : "0977") + tail;
}

}  // namespace

Scenario scenarioFor(const std::string& phone, const std::string& pid) {
  Scenario s;
  const std::string p = lastDigits(pid, 1);
  if (p == "2") s.registerCode = "LEAD-02";
  if (p == "3") s.registerCode = "LEAD-03";
  if (p == "9") s.registerCode = "LEAD-09";
  if (p == "8") s.registerFails = true;
  if (p == "4") s.confirmCode = "LEAD-04";
  if (p == "5") s.confirmCode = "LEAD-05";
  const std::string tens = lastDigits(pid, 2).substr(0, 1);
  if (tens == "2") s.knownLead = true;
  if (tens == "3") s.emptyLead = true;
  if (tens == "6") s.longValues = true;
  if (tens == "5") s.cards = CardOffer::One;
  if (tens == "7") s.cards = CardOffer::TwoStandard;
  if (tens == "8") s.cards = CardOffer::None;
  if (tens == "9") s.cards = CardOffer::PremiumOnly;

  const std::string t = lastDigits(phone, 2);
  if (t.size() == 2 && t[0] >= '1' && t[0] <= '4') s.lastStep = std::string(1, t[0]) + "-" + t[1];
  if (t == "50") {
    s.type = "SPECIAL";
    s.lastStep = "3-3";
  }
  return s;
}

Scenarios::Scenarios(const Options& options)
    : otp_(options.otp),
      printOtp_(options.printOtp),
      dravikTokenKey_(options.dravikTokenKey),
      dravikCsrfToken_(options.dravikCsrfToken) {}

void Scenarios::setOtp(const std::string& otp) {
  std::lock_guard<std::mutex> lock(mutex_);
  otp_ = otp;
}

Json Scenarios::failEnvelope(const std::string& path, const std::string& code, const std::string& message) {
  return {{"status", "FAIL"}, {"code", code}, {"message", message}, {"path", "/" + path}, {"requestId", "sim-fail"}, {"data", Json::object()}};
}

Json Scenarios::envelope(const std::string& path, const std::string& code, const std::string& message) const {
  return {{"status", "SUCCESS"}, {"code", code}, {"message", message}, {"path", "/" + path},
          {"requestId", "sim-" + std::to_string(counter_)}};
}

std::string Scenarios::newToken(const std::string& kind) {
  static const char* hex = "0123456789abcdef";
  std::string t = "sim-" + kind + "-";
  unsigned long v = 0x9e3779b9UL * static_cast<unsigned long>(++counter_) + 0x7f4a7c15UL;
  for (int i = 0; i < 16; ++i, v = v * 6364136223846793005UL + 1442695040888963407UL) t.push_back(hex[(v >> 59) & 0xF]);
  return t + "-" + std::to_string(counter_);
}

void Scenarios::sendOtp(const std::string& phone) {
  if (!printOtp_) return;
  std::cout << Json{{"otp", otp_}, {"phone", phone}}.dump() << std::endl;
}

Answer Scenarios::answer(const Request& r) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++counter_;
  const std::string& path = r.path;
  if (path == kPublic + "register") return registerLead(r, false);
  if (path == kPublic + "update-phone") return registerLead(r, true);
  if (path == kPublic + "confirmOTP") return confirmStepOne(r);
  if (path.rfind(kPrivate, 0) == 0) {
    Customer* c = bearer(r);
    if (!c)
      return json({{"status", "FAIL"}, {"code", "401"}, {"message", "Phiên đăng nhập đã hết hạn, vui lòng thực hiện lại"},
                   {"path", "/" + path}, {"requestId", "sim-" + std::to_string(counter_)}},
                  401);
    return privateEndpoint(r, *c);
  }
  if (path == "user-api/static/province/find-all") {
    const bool branches = r.query.count("hasBranch") && r.query.at("hasBranch") == "true";
    return json({{"status", "SUCCESS"}, {"code", "00"}, {"message", "Thành công"},
                 {"data", {{"provinceInfos", data::provinces(branches)}}}});
  }
  if (path.rfind("rest/v1/services/", 0) == 0) return dravik(r);
  return publicPage(r);
}

Answer Scenarios::registerLead(const Request& r, bool changePhone) {
  Json body = Json::parse(r.rec.body, nullptr, false);
  const std::string phone = body.is_object() ? text(body, "phone") : "";
  const std::string pid = body.is_object() ? text(body, "pid") : "";
  auto fail = [&](const std::string& code, const std::string& message) {
    return json({{"status", "FAIL"}, {"code", code}, {"message", message}, {"data", Json::object()}});
  };
  if (phone.size() != 10 || phone[0] != '0' || lastDigits(phone, 10) != phone)
    return fail("LEAD-11", "Số điện thoại không hợp lệ, vui lòng kiểm tra lại");
  if ((pid.size() != 9 && pid.size() != 12) || lastDigits(pid, 12) != pid)
    return fail("LEAD-12", "Số giấy tờ tùy thân không hợp lệ, vui lòng kiểm tra lại");

  Scenario s = scenarioFor(phone, pid);
  if (s.registerFails)
    return fail("LEAD-08", "Số giấy tờ tùy thân đã được đăng ký với số điện thoại khác, vui lòng liên hệ chi nhánh gần nhất");
  // The change of phone number answers as for a new customer.
  if (changePhone && s.registerCode == "LEAD-02") s.registerCode = "LEAD-01";

  Customer& c = customers_[phone];
  c.phone = phone;
  c.pid = pid;
  c.scenario = s;
  c.phoneOnFile = (s.registerCode == "LEAD-02" || s.registerCode == "LEAD-09") ? otherPhone(phone) : "";
  Json data = {{"jwt", ""}, {"sessionToConfirmed", ""}, {"phoneInput", phone}, {"phoneDB", c.phoneOnFile},
               {"phoneT24", s.registerCode == "LEAD-09" ? c.phoneOnFile : phone}, {"lastStep", ""},
               {"type", ""}, {"showData", false}};
  std::string message = "Thành công";
  if (s.registerCode == "LEAD-02") {
    message = "Số điện thoại khác với số điện thoại đã đăng ký tại ngân hàng";
  } else if (s.registerCode == "LEAD-03") {
    // A lead that is already confirmed goes on without a code.
    if (c.jwt.empty()) {
      c.jwt = newToken("jwt");
      tokens_[c.jwt] = phone;
    }
    c.session = newToken("session");
    data["jwt"] = c.jwt;
    data["sessionToConfirmed"] = c.session;
    data["lastStep"] = s.lastStep.empty() ? "1-1" : s.lastStep;
    data["type"] = s.type;
    message = "Khách hàng đã xác thực, tiếp tục hồ sơ";
  } else {
    c.session = newToken("session");
    data["sessionToConfirmed"] = c.session;
    message = "Mã OTP đã được gửi về số điện thoại của Quý khách";
    sendOtp(s.registerCode == "LEAD-09" ? c.phoneOnFile : phone);
  }
  return json({{"status", "SUCCESS"}, {"code", s.registerCode}, {"message", message}, {"data", data}});
}

Answer Scenarios::confirmStepOne(const Request& r) {
  Json body = Json::parse(r.rec.body, nullptr, false);
  const std::string phone = body.is_object() ? text(body, "phone") : "";
  auto it = customers_.find(phone);
  Json env = envelope(r.path, "", "");
  auto fail = [&](const std::string& code, const std::string& message) {
    Json j = env;
    j["status"] = "FAIL";
    j["code"] = code;
    j["message"] = message;
    j["data"] = Json::object();
    return json(j);
  };
  if (it == customers_.end() || it->second.session.empty() || text(body, "sessionToConfirmed") != it->second.session)
    return fail("OTP-02", "Phiên xác thực không hợp lệ, vui lòng đăng ký lại");
  if (text(body, "otp") != otp_) return fail("OTP-01", "Mã OTP không chính xác, vui lòng kiểm tra lại");
  Customer& c = it->second;
  const Scenario& s = c.scenario;
  if (s.confirmCode == "LEAD-04") {
    env["code"] = "LEAD-04";
    env["message"] = "Quý khách đã sở hữu tài khoản, vui lòng đăng nhập ứng dụng để mở tài khoản mới";
    env["data"] = Json::object();
    return json(env);
  }
  if (s.confirmCode == "LEAD-05") {
    env["code"] = "LEAD-05";
    env["message"] = "Quý khách chưa đăng ký dịch vụ ngân hàng số. Vui lòng đăng ký để tiếp tục.";
    env["data"] = Json::object();
    return json(env);
  }
  if (c.jwt.empty()) {
    c.jwt = newToken("jwt");
    tokens_[c.jwt] = c.phone;
  }
  c.session.clear();  // a code confirms once
  env["code"] = "LEAD-00";
  env["message"] = "Xác thực OTP thành công";
  env["data"] = {{"id", 1000 + static_cast<long>(customers_.size())}, {"jwt", c.jwt}, {"sessionToConfirmed", ""},
                 {"phoneInput", c.phone}, {"phoneDB", c.phoneOnFile.empty() ? c.phone : c.phoneOnFile},
                 {"phoneT24", c.phoneOnFile.empty() ? c.phone : c.phoneOnFile}, {"lastStep", s.lastStep},
                 {"type", s.type}, {"showData", false}};
  return json(env);
}

Scenarios::Customer* Scenarios::bearer(const Request& r) {
  auto auth = r.rec.header("Authorization");
  const std::string prefix = "Bearer ";
  if (!auth || auth->rfind(prefix, 0) != 0) return nullptr;
  auto it = tokens_.find(auth->substr(prefix.size()));
  if (it == tokens_.end()) return nullptr;
  return &customers_[it->second];
}

Answer Scenarios::privateEndpoint(const Request& r, Customer& c) {
  const std::string name = r.path.substr(kPrivate.size());
  Json body = Json::parse(r.rec.body, nullptr, false);
  Json env = envelope(r.path, "00", "Thành công");
  auto fail = [&](const std::string& code, const std::string& message) {
    Json j = env;
    j["status"] = "FAIL";
    j["code"] = code;
    j["message"] = message;
    j["data"] = Json::object();
    return json(j);
  };
  const bool teen = lastDigits(c.pid, 1) == "7";

  if (name == "search/special-account") {
    const std::string suffix = body.is_object() ? text(body, "suffix") : "";
    const std::string range = body.is_object() ? text(body, "range") : "";
    if (suffix.empty() || lastDigits(suffix, suffix.size()) != suffix || suffix.size() > 15)
      return fail("ACC-01", "Số tài khoản tìm kiếm không hợp lệ");
    env["data"] = data::specialAccounts(range, suffix);
    return json(env);
  }
  if (name == "select/special-account") {
    const std::string account = body.is_object() ? text(body, "accountNumber") : "";
    if (account.empty()) return fail("ACC-02", "Vui lòng chọn số tài khoản");
    if (lastDigits(account, 3) == "999") return fail("ACC-03", "Số tài khoản đã có khách hàng khác lựa chọn, vui lòng chọn số khác");
    c.account = account;
    c.accountIsPhone = body.is_object() && body.contains("isPhone") && body["isPhone"].is_boolean() && body["isPhone"].get<bool>();
    env["data"] = {{"id", 5000 + counter_}, {"accountNumber", account}, {"status", "HOLD"},
                   {"createdDate", "2024-05-20T09:15:00"}, {"updatedDate", "2024-05-20T09:15:00"}, {"alCode", "AL" + lastDigits(account, 4)}};
    return json(env);
  }
  if (name == "un-selected/special-account") {
    c.account.clear();
    return json(env);
  }
  if (name == "pid/front" || name == "pid/back" || name == "pid/liveness") {
    const RecordedPart* file = part(r, "file");
    if (!file || file->size == 0) return fail("15-01", "Ảnh không hợp lệ, vui lòng chụp lại");
    if (name == "pid/front") {
      env["data"] = {{"pid", c.pid}, {"name", "NGUYỄN THỊ THU HƯƠNG"}, {"dob", teen ? "12/03/2008" : "15/08/1992"},
                     {"doe", "15/08/2032"}, {"address", "Số 12 Ngõ 45 Phố Kim Mã, Phường Kim Mã, Quận Ba Đình, Hà Nội"},
                     {"message", ""}, {"code", 0}, {"croppedImage", ""}, {"home", "Xã Nghĩa Hưng, Huyện Lạng Giang, Bắc Giang"},
                     {"nationality", "Việt Nam"}, {"phone", c.phone}, {"requestId", "sim-ocr-" + std::to_string(counter_)},
                     {"residentialDistrict", "Quận Ba Đình"}, {"residentialDistrictCode", "001"},
                     {"residentialProvince", "Thành phố Hà Nội"}, {"residentialProvinceCode", "01"},
                     {"residentialStreet", "Số 12 Ngõ 45 Phố Kim Mã"}, {"residentialWard", "Phường Kim Mã"},
                     {"residentialWardCode", "00025"}, {"sessionId", "sim-ocr-session"}, {"sex", "Nữ"},
                     {"type", "CCCD"}, {"typeNew", "CCCD_CHIP"}};
    } else if (name == "pid/back") {
      if (teen) {
        env["code"] = "15-18";
        env["message"] = kTeenMessage;
      }
      env["data"] = {{"issueDate", "10/09/2021"}, {"issueLoc", "Cục Cảnh sát quản lý hành chính về trật tự xã hội"}, {"type", "CCCD"}};
    } else {
      env["data"] = {{"issueDate", "10/09/2021"}, {"issueLoc", "Cục Cảnh sát quản lý hành chính về trật tự xã hội"}};
    }
    return json(env);
  }
  if (std::optional<Answer> a = stepFour(r, c, name, body)) return *a;
  return json({{"status", "FAIL"}, {"code", "404"}, {"message", "Không tìm thấy dịch vụ"}, {"path", "/" + r.path},
               {"requestId", ""}},
              404);
}

Json Scenarios::dravikRefusal(int statusCode, const std::string& messageKey, const std::string& message) {
  return {{"errorType", "VALIDATION"}, {"errorDetail", message},         {"statusCode", statusCode},
          {"statusMessage", message},  {"statusMessageKey", messageKey}, {"cifNo", ""}};
}

Json Scenarios::dravikAccepted(Json data) {
  Json answer = {{"errorType", ""},          {"errorDetail", ""},
                 {"statusCode", 0},          {"statusMessage", "Success"},
                 {"statusMessageKey", "SUCCESS"}, {"cifNo", "0012345678"}};
  answer["data"] = std::move(data);
  return answer;
}

Answer Scenarios::dravik(const Request& r) {
  if (r.rec.header("TokenKey").value_or("") != dravikTokenKey_ ||
      r.rec.header("x-csrf-token").value_or("") != dravikCsrfToken_)
    return json(dravikRefusal(401, "INVALID_TOKEN", "Invalid token"), 401);
  if (r.rec.header("ChannelType").value_or("") != "Web") return json(dravikRefusal(3, "UNSUPPORTED_CHANNEL", "Unsupported channel"));
  auto q = [&](const char* k) {
    auto it = r.query.find(k);
    return it == r.query.end() ? std::string() : it->second;
  };
  const bool liveness = r.path == "rest/v1/services/liveness";
  const std::string parseType = q("parseType");
  const char* field = liveness ? "filename" : parseType == "RegisterFaceId" ? "video" : "image";
  const RecordedPart* file = part(r, field);
  if (!file) return json(dravikRefusal(2, "MISSING_PART", std::string("Missing part \"") + field + "\""));
  if (file->size == 0) return json(dravikRefusal(1, "EMPTY_FILE", "Không nhận diện được dữ liệu, vui lòng thử lại"));
  Json d;
  if (liveness) {
    if (q("action") != "verify") return json(dravikRefusal(4, "UNKNOWN_ACTION", "Unknown action"));
    d = {{"isLive", true}, {"score", 0.982}, {"sourceType", q("sourceType")}};
  } else if (parseType == "LegalIdFront") {
    d = {{"legalId", "001092012345"}, {"fullName", "NGUYỄN THỊ THU HƯƠNG"}, {"dateOfBirth", "15/08/1992"},
         {"gender", "Nữ"}, {"nationality", "Việt Nam"}, {"placeOfOrigin", "Lạng Giang, Bắc Giang"},
         {"placeOfResidence", "Số 12 Ngõ 45 Phố Kim Mã, Kim Mã, Ba Đình, Hà Nội"}, {"dateOfExpiry", "15/08/2032"},
         {"faceIdType", q("faceIdType")}, {"sourceType", q("sourceType")}};
  } else if (parseType == "LegalIdBack") {
    d = {{"issueDate", "10/09/2021"}, {"issuePlace", "Cục Cảnh sát quản lý hành chính về trật tự xã hội"},
         {"faceIdType", q("faceIdType")}, {"sourceType", q("sourceType")}};
  } else if (parseType == "RegisterFaceId") {
    d = {{"faceId", "sim-face-" + std::to_string(counter_)}, {"isLive", true}, {"faceIdType", q("faceIdType")}};
  } else {
    return json(dravikRefusal(4, "UNKNOWN_PARSE_TYPE", "Unknown parseType"));
  }
  return json(dravikAccepted(std::move(d)));
}

Answer Scenarios::publicPage(const Request& r) {
  const std::string& path = r.path;
  if (path == kPublic + "card/images") {
    auto it = r.query.find("fileName");
    if (it == r.query.end() || it->second.empty()) return raw("", "text/plain", 404);
    const std::uint32_t colour = it->second.find("corvane") != std::string::npos ? 0x1C1C1C
                                 : it->second.find("visa") != std::string::npos  ? 0x1A4FA0
                                                                                : 0xC8102E;
    return raw(data::solidPng(320, 200, colour), "image/png");
  }
  if (path == "contract") {
    auto token = r.query.find("token");
    const bool valid = token != r.query.end() && tokens_.count(token->second) != 0;
    return raw(data::contractPage(valid), "text/html; charset=utf-8");
  }
  // The contract's own markup, for a page that loads it by script (the page's query passed on).
  if (path == "contract-text") {
    auto token = r.query.find("token");
    const bool valid = token != r.query.end() && tokens_.count(token->second) != 0;
    return raw(data::contractBody(valid), "text/html; charset=utf-8");
  }
  if (path == "banner/gift.png") return raw(data::solidPng(48, 48, 0x2E9E4F), "image/png");
  if (path == "tutorial") return raw(data::helpPage(), "text/html; charset=utf-8");
  if (path == "leak-worker.js") return raw(data::leakWorkerScript(), "text/javascript; charset=utf-8");
  if (path == "logo.png" || path == "static/logo.png") return raw(data::solidPng(240, 60, 0x004B8D), "image/png");
  return raw("<html><body><h1>404 Not Found</h1></body></html>", "text/html; charset=utf-8", 404);
}

namespace {

// The envelope turned into a "FAIL" answer with an empty `data`.
Answer refusal(Json env, const std::string& code, const std::string& message) {
  env["status"] = "FAIL";
  env["code"] = code;
  env["message"] = message;
  env["data"] = Json::object();
  return json(env);
}

// Card titles of the finish answer by card type.
std::string finishCardName(const std::string& type) {
  if (type == "VISA_DEBIT") return "Thẻ ghi nợ quốc tế Visa";
  if (type == "GMC") return "Corvane Platinum Debit";
  return "Thẻ ghi nợ nội địa Orlent";
}

bool flag(const Json& j, const char* key, bool otherwise) {
  auto it = j.find(key);
  return it != j.end() && it->is_boolean() ? it->get<bool>() : otherwise;
}

// Copies the named members of `from` (when it is an object and holds them) into `to`.
void overlay(Json& to, const Json& from, std::initializer_list<const char*> keys) {
  if (!from.is_object()) return;
  for (const char* k : keys)
    if (from.contains(k)) to[k] = from[k];
}

const std::initializer_list<const char*> kAddressKeys = {
    "residentialAddress", "residentialWard", "residentialWardCode", "residentialDistrict", "residentialDistrictCode",
    "residentialProvince", "residentialProvinceCode", "currentAddress", "currentWard", "currentWardCode",
    "currentDistrict", "currentDistrictCode", "currentProvince", "currentProvinceCode"};

}  // namespace

std::optional<Answer> Scenarios::stepFour(const Request& r, Customer& c, const std::string& name, const Json& body) {
  Json env = envelope(r.path, "00", "Thành công");
  auto fail = [&](const std::string& code, const std::string& message) { return refusal(env, code, message); };
  const Scenario& s = c.scenario;
  const bool teen = lastDigits(c.pid, 1) == "7";
  Json address = {{"residentialAddress", "Số 12 Ngõ 45 Phố Kim Mã"}, {"residentialWard", "Phường Kim Mã"},
                  {"residentialWardCode", "00025"}, {"residentialDistrict", "Quận Ba Đình"},
                  {"residentialDistrictCode", "001"}, {"residentialProvince", "Thành phố Hà Nội"},
                  {"residentialProvinceCode", "01"}, {"currentAddress", "93 Hàm Nghi"}, {"currentWard", "Phường Bến Nghé"},
                  {"currentWardCode", "26740"}, {"currentDistrict", "Quận 1"}, {"currentDistrictCode", "760"},
                  {"currentProvince", "Thành phố Hồ Chí Minh"}, {"currentProvinceCode", "79"}};
  if (s.emptyLead)
    for (auto& [k, v] : address.items()) v = "";
  if (s.longValues) {
    address["residentialAddress"] = kLongResidentialAddress;
    address["currentAddress"] = kLongCurrentAddress;
  }
  overlay(address, c.fourPointOne, kAddressKeys);
  const bool useCurrent = flag(c.fourPointOne, "isUseCurAddress", s.knownLead);

  if (name == "get-lead") {
    Json d = {{"isEtb", s.registerCode == "LEAD-09" ? "true" : "false"},
              {"gender", s.emptyLead ? "" : s.knownLead ? "0" : "1"}};
    for (auto& [k, v] : address.items()) d[k] = v;
    d["isUseCurAddress"] = useCurrent;
    d["uses"] = s.emptyLead ? "" : s.knownLead ? "SALARY" : "OTHER";
    overlay(d, c.fourPointOne, {"gender", "uses"});
    d["id"] = 1000;
    d["type"] = s.type;
    d["phone"] = c.phone;
    d["pid"] = c.pid;
    d["fullName"] = "NGUYỄN THỊ THU HƯƠNG";
    env["data"] = d;
    return json(env);
  }
  if (name == "leadInfo") {
    const std::string email = s.emptyLead ? "" : s.longValues ? kLongEmail : "huong.nguyen@example.com";
    Json d = {{"type", s.type}, {"phone", c.phone}, {"email", email}, {"ekycCusType", teen ? "15-18" : ""}};
    for (auto& [k, v] : address.items()) d[k] = v;
    const bool noBranch = s.emptyLead;
    d.update(Json{{"accountNumber", c.account.empty() ? c.phone.substr(1) : c.account},
                  {"receiveCardBranchCode", noBranch ? "" : "VN0010001"},
                  {"isRegisterCard", s.knownLead ? Json(true) : Json(nullptr)},
                  {"isReceiveAtHome", !s.knownLead},
                  {"cardRegister", s.knownLead ? "VISA_DEBIT" : ""},
                  {"userNameRegisterVexa", s.knownLead ? "huong.nguyen92" : c.phone},
                  {"emailRegisterVexa", email},
                  {"daoCode", s.knownLead ? "19655" : s.longValues ? kLongDaoCode : ""},
                  {"introducer", s.knownLead ? "DAO001" : ""},
                  {"secretQuestion", s.knownLead ? "SQS" : s.emptyLead ? "" : "SQM"},
                  {"answerQuestion", s.knownLead ? "Trường Tiểu học Kim Đồng" : s.longValues ? kLongAnswer : ""},
                  {"isKALUserNamelExist", s.knownLead},
                  {"isCanRegisterCardVirtual", true},
                  {"isCanRegisterCardCorvaneVirtual", !teen && s.cards != CardOffer::PremiumOnly},
                  {"isCanRegisterCardOrlentPhysical", s.cards != CardOffer::None},
                  {"nameInCard", "NGUYEN THI THU HUONG"},
                  {"isRegisterCardVirtual", s.knownLead ? Json(true) : Json(nullptr)},
                  {"onlineFeeAmount", c.account.empty() || c.accountIsPhone ? "0" : "1100000"},
                  {"feeCurrency", "VND"},
                  {"receiveCardBranchProvince", noBranch ? "" : "Thành phố Hà Nội"},
                  {"receiveCardBranchProvinceCode", noBranch ? "" : "01"},
                  {"receiveCardBranchDistrict", noBranch ? "" : "Quận Ba Đình"},
                  {"receiveCardBranchDistrictCode", noBranch ? "" : "001"},
                  {"receiveCardBranchName", noBranch ? "" : "Chi nhánh Ba Đình"},
                  {"receiveCardBranchAddress",
                   noBranch ? "" : "198 Trần Quang Khải, Phường Trúc Bạch, Quận Ba Đình, Hà Nội"},
                  {"isUseCurAddress", useCurrent}, {"fullName", "NGUYỄN THỊ THU HƯƠNG"}, {"pid", c.pid}});
    // What the customer sent last time comes back as the lead's own values.
    overlay(d, c.fourPointTwo,
            {"answerQuestion", "cardRegister", "daoCode", "isReceiveAtHome", "isRegisterCard", "isRegisterCardVirtual",
             "receiveCardBranchCode", "secretQuestion", "userNameRegisterVexa", "emailRegisterVexa",
             "receiveCardBranchAddress", "receiveCardBranchProvince", "receiveCardBranchProvinceCode",
             "receiveCardBranchDistrict", "receiveCardBranchDistrictCode", "receiveCardBranchName"});
    if (c.fourPointTwo.is_object()) {
      d["email"] = d["emailRegisterVexa"];
      d["introducer"] = "";
    }
    env["data"] = d;
    return json(env);
  }
  if (name == "cardInfo") {
    Json all = data::cards();
    auto premium = r.rec.header("isNewAppCardCorvane");
    const bool newApp = premium && *premium == "true";  // older apps do not get the premium card
    Json cards = Json::array();
    for (const Json& card : all) {
      const std::string type = card["cardType"].get<std::string>();
      bool offered = false;
      switch (s.cards) {
        case CardOffer::Full: offered = true; break;
        case CardOffer::One: offered = type == "ORLENT"; break;
        case CardOffer::TwoStandard: offered = type != "GMC"; break;
        case CardOffer::None: offered = false; break;
        case CardOffer::PremiumOnly: offered = type == "GMC"; break;
      }
      if (offered && (type != "GMC" || newApp)) cards.push_back(card);
    }
    env["data"] = {{"cards", cards}};
    return json(env);
  }
  if (name == "daoInfo") {
    auto it = r.query.find("daoNumber");
    const std::string code = it == r.query.end() ? "" : it->second;
    // DAO100 to DAO105: blanks, and the texts that mean "no referrer" with blanks or another letter case.
    static const std::map<std::string, std::string> holders = {
        {"DAO001", "Trần Thị Bích Ngọc"},
        {"19655", "Phòng Kinh doanh Số"},
        {"A&B=C #1", "Lê Hoàng Phúc"},
        {"DAO100", "   "},
        {"DAO101", "  Mã DAO không chính xác "},
        {"DAO102", " Mã giới thiệu không được ghi nhận trên kênh eKYC"},
        {"DAO103", "Mã giới thiệu không hợp lệ, vui lòng kiểm tra lại.  "},
        {"DAO104", " Nguyễn Văn An "},
        {"DAO105", "Mã DAO Không chính xác"},
    };
    const auto found = holders.find(code);
    const std::string holder = found == holders.end() ? "" : found->second;
    env["data"] = {{"id", holder.empty() ? 0 : 77}, {"name", holder}, {"area", "Miền Bắc"}, {"misId", code}};
    return json(env);
  }
  if (name == "additional/information") {
    if (!body.is_object() || text(body, "gender").empty() || text(body, "uses").empty())
      return fail("S4-01", "Vui lòng nhập đầy đủ thông tin");
    c.fourPointOne = body;
    c.scenario.lastStep = "4-1";
    return json(env);
  }
  if (name == "stepFourSubmit") {
    if (!body.is_object()) return fail("S4-02", "Vui lòng nhập đầy đủ thông tin");
    c.fourPointTwo = body;
    c.scenario.lastStep = "4-2";
    return json(env);
  }
  if (name == "registerOTP") {
    if (++c.finalCodes > kFinalCodesPerCustomer) return fail("OTP-03", "Quý khách đã hết lượt gửi OTP");
    c.finalSession = newToken("final");
    sendOtp(c.phone);
    return json({{"status", "SUCCESS"}, {"code", "00"}, {"message", "Mã OTP đã được gửi về số điện thoại của Quý khách"},
                 {"data", {{"jwt", ""}, {"sessionToConfirmed", c.finalSession}, {"phoneInput", c.phone},
                           {"phoneDB", ""}, {"phoneT24", c.phone}, {"lastStep", "4-2"}, {"type", s.type},
                           {"showData", false}}}});
  }
  if (name == "confirmOTP") {
    if (c.finalSession.empty() || !body.is_object() || text(body, "sessionToConfirmed") != c.finalSession)
      return fail("OTP-02", "Phiên xác thực không hợp lệ, vui lòng yêu cầu mã OTP mới");
    if (text(body, "otp") != otp_) return fail("OTP-01", "Mã OTP không chính xác, vui lòng kiểm tra lại");
    c.finalSession.clear();
    const std::string account = c.account.empty() ? c.phone.substr(1) : c.account;
    const Json& four = c.fourPointTwo;
    std::string cardName = finishCardName(four.is_object() ? text(four, "cardRegister") : "");
    std::string receiveAt = "Số 12 Ngõ 45 Phố Kim Mã, Phường Kim Mã, Quận Ba Đình, Thành phố Hà Nội";
    std::string branch = "Chi nhánh Ba Đình - 198 Trần Quang Khải, Phường Trúc Bạch, Quận Ba Đình, Hà Nội";
    if (four.is_object()) {
      branch = text(four, "receiveCardBranchName") + " - " + text(four, "receiveCardBranchAddress");
      if (!flag(four, "isRegisterCard", true)) {
        cardName.clear();
        receiveAt.clear();
      } else if (flag(four, "isReceiveAtHome", true)) {
        receiveAt = text(four, "receiveAtHomeDetail") + ", " + text(four, "receiveAtHomeWards") + ", " +
                    text(four, "receiveAtHomeDistrict") + ", " + text(four, "receiveAtHomeProvince");
      } else {
        receiveAt = branch;  // picked up at the account's branch
      }
    }
    env["message"] = "Mở tài khoản thành công";
    env["data"] = {{"code", "00"}, {"message", "Thành công"}, {"status", "SUCCESS"}, {"cif", "10" + lastDigits(c.pid, 6)},
                   {"accountNumber", account}, {"debitCardNumber", cardName.empty() ? "" : "970400******" + lastDigits(c.phone, 4)},
                   {"dravikUserName", teen ? "" : c.phone}, {"dravikReason", ""},
                   {"fee", c.account.empty() || c.accountIsPhone ? "0" : "1100000"}, {"registerFATCAStatus", "SUCCESS"},
                   {"updateCifStatus", "SUCCESS"}, {"dravikStatus", teen ? "" : "SUCCESS"},
                   {"van", "9704" + lastDigits(c.phone, 8)}, {"holdStatus", "SUCCESS"},
                   {"timeOfHolding", c.account.empty() || c.accountIsPhone ? "" : "23:59 ngày 27/05/2024"},
                   {"accountNumberTransactionId", "TXN" + std::to_string(900000 + counter_)},
                   {"sessionId", "sim-onboarding-" + c.phone}, {"fullName", "NGUYỄN THỊ THU HƯƠNG"},
                   {"cardName", cardName}, {"addressBranch", branch}, {"addressReceiveCard", receiveAt}};
    return json(env);
  }
  return std::nullopt;
}

}  // namespace sim
