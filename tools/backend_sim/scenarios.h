#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "backend_sim.h"

// The behaviour of every endpoint: per-customer state and the test numbers that choose a case.
namespace sim {

struct Request {
  const RecordedRequest& rec;
  std::string path;  // without leading "/" and query
  std::map<std::string, std::string> query;
};

// The message of a back-side answer for a customer aged 15 to 18.
inline constexpr const char* kTeenMessage =
    "Quý khách chưa đủ 18 tuổi, vui lòng quay lại bước chọn số tài khoản để tiếp tục đăng ký";

// The start of the message of a `hostile` answer: markup a text label would render.
inline constexpr const char* kHostileMarkup = "<b>Lỗi</b><img src=\"file:///etc/hostname\">";

struct Answer {
  int status = 200;
  std::string contentType;  // "" : JSON
  std::optional<nlohmann::ordered_json> json;
  std::string body;  // when json is empty
};

// The card catalogue a customer is offered in step four.
enum class CardOffer {
  Full,         // standard, international and the premium card "GMC"
  One,          // one standard card
  TwoStandard,  // two standard cards, no premium card
  None,         // no card, and no physical card allowed
  PremiumOnly,  // only the premium card, without a virtual premium card
};

// What the test numbers select (see docs/backend_sim.md).
struct Scenario {
  std::string registerCode = "LEAD-01";
  bool registerFails = false;
  std::string confirmCode = "LEAD-00";
  std::string lastStep;
  std::string type;
  // Step four, by the identity number's digit before the last.
  CardOffer cards = CardOffer::Full;
  bool knownLead = false;  // the lead data already holds every answer of screens 4.1 and 4.2
  bool emptyLead = false;  // the lead data holds no gender, address or purpose
  bool longValues = false;  // e-mail, referrer, detail addresses and answer longer than their fields take
};

Scenario scenarioFor(const std::string& phone, const std::string& pid);

class Scenarios {
 public:
  explicit Scenarios(const Options& options);

  Answer answer(const Request& request);
  void setOtp(const std::string& otp);

  static nlohmann::ordered_json failEnvelope(const std::string& path, const std::string& code,
                                             const std::string& message);
  // A Dravik answer: the six members the module reads, in their order; `data` when accepted.
  static nlohmann::ordered_json dravikRefusal(int statusCode, const std::string& messageKey,
                                              const std::string& message);
  static nlohmann::ordered_json dravikAccepted(nlohmann::ordered_json data);

 private:
  struct Customer {
    std::string phone;
    std::string pid;
    std::string phoneOnFile;
    std::string session;
    std::string jwt;
    std::string finalSession;
    int finalCodes = 0;  // final codes sent, for the limit
    std::string account;
    bool accountIsPhone = false;
    Scenario scenario;
    nlohmann::ordered_json fourPointOne;  // the last accepted body of screen 4.1 (null before)
    nlohmann::ordered_json fourPointTwo;  // the last accepted body of screen 4.2
  };

  Answer registerLead(const Request& r, bool changePhone);
  Answer confirmStepOne(const Request& r);
  Answer privateEndpoint(const Request& r, Customer& c);
  // Lead data, catalogues, referrer, submissions and the final code; nothing for other names.
  std::optional<Answer> stepFour(const Request& r, Customer& c, const std::string& name,
                                 const nlohmann::ordered_json& body);
  Answer dravik(const Request& r);
  Answer publicPage(const Request& r);
  Customer* bearer(const Request& r);
  std::string newToken(const std::string& kind);
  void sendOtp(const std::string& phone);
  nlohmann::ordered_json envelope(const std::string& path, const std::string& code,
                                  const std::string& message) const;

  std::mutex mutex_;
  std::string otp_;
  bool printOtp_;
  std::string dravikTokenKey_;
  std::string dravikCsrfToken_;
  long counter_ = 0;
  std::map<std::string, Customer> customers_;  // by phone
  std::map<std::string, std::string> tokens_;  // bearer token -> phone
};

}  // namespace sim
