#include "hostile_profile.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace sim::hostile {

namespace {

const char* const kRlo = "\u202E";  // right-to-left override
const char* const kPdf = "\u202C";  // its end
const char* const kRli = "\u2067";  // right-to-left isolate
const char* const kPdi = "\u2069";  // its end

bool endsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Codes a list entry is picked by: a copy gets one of its own.
bool isCode(const std::string& key) { return endsWith(key, "Code") || key == "code" || key == "wardId"; }

// Numbers a list entry is told apart by: a copy gets digits of its own.
bool isNumber(const std::string& key) { return key == "account" || key == "accountNumber"; }

// Bytes of the UTF-8 character that starts at `at`.
std::size_t characterLength(const std::string& s, std::size_t at) {
  const auto lead = static_cast<unsigned char>(s[at]);
  const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return std::min(n, s.size() - at);
}

std::string word(std::size_t bytes) {
  std::string w;
  while (w.size() < bytes) w += "ĐườngNguyễnHuệ";
  return w;
}

// Markup a label would render and the control characters a terminal would act on.
std::string shortTail() {
  return std::string(" <b>Lỗi</b><img src=\"file:///etc/hostname\"><a href=\"https://example.invalid/\">liên kết</a>&amp;") +
         std::string("\0\a\b\x1b[31m\r\n\t\x7f", 11);
}

// A copy's text: short, so that thousands of entries stay within what a client reads.
std::string copyText(const std::string& text) { return withBidiControls(text) + shortTail(); }

class Walker {
 public:
  explicit Walker(const Sizes& sizes) : sizes_(sizes) {}

  void walk(Json& value, const std::string& key, bool insideList) {
    if (value.is_string()) {
      text(value, key);
    } else if (value.is_object()) {
      for (auto& [k, v] : value.items()) walk(v, k, insideList);
    } else if (value.is_array()) {
      list(value, insideList);
    }
  }

 private:
  void text(Json& value, const std::string& key) {
    std::string t = value.get<std::string>();
    if (t.empty()) return;
    switch (kindOf(key)) {
      case Kind::Kept:
        return;
      case Kind::BidiOnly:
        value = withBidiControls(t);
        return;
      case Kind::Hostile:
        t = withBidiControls(t) + hostileTail();
        if (!bigUsed_) {
          bigUsed_ = true;
          t += word(sizes_.bigTextBytes);
        }
        value = t;
        return;
    }
  }

  void list(Json& value, bool insideList) {
    const Json pristine = value;
    for (auto& entry : value) walk(entry, std::string(), true);
    if (insideList || pristine.empty()) return;
    for (std::size_t i = pristine.size(); i < sizes_.listLength; ++i) {
      Json entry = pristine[i % pristine.size()];
      copy(entry, std::string(), i);
      value.push_back(std::move(entry));
    }
  }

  static void copy(Json& value, const std::string& key, std::size_t index) {
    if (value.is_string()) {
      const std::string t = value.get<std::string>();
      if (t.empty()) return;
      if (isCode(key)) {
        value = t + "-" + std::to_string(index);
      } else if (isNumber(key)) {
        value = withBidiControls(t + std::to_string(index));
      } else {
        switch (kindOf(key)) {
          case Kind::Kept: break;
          case Kind::BidiOnly: value = withBidiControls(t); break;
          case Kind::Hostile: value = copyText(t); break;
        }
      }
    } else if (value.is_object()) {
      for (auto& [k, v] : value.items()) copy(v, k, index);
    } else if (value.is_array()) {
      value = Json::array();
    }
  }

  const Sizes& sizes_;
  bool bigUsed_ = false;
};

}  // namespace

Kind kindOf(const std::string& key) {
  static const std::set<std::string> kept = {
      "status",     "statusMessageKey", "errorType",     "jwt",         "sessionToConfirmed", "lastStep",
      "type",       "typeNew",          "gender",        "uses",        "isEtb",              "ekycCusType",
      "cardType",   "cardRegister",     "secretQuestion", "introducer", "faceIdType",         "sourceType",
      "wardId"};
  static const std::set<std::string> bidiOnly = {
      "phone",      "phoneInput",  "phoneDB",     "email",           "emailRegisterVexa", "userNameRegisterVexa",
      "accountNumber", "account",  "pid",         "legalId",         "cif",               "cifNo",
      "van",        "debitCardNumber", "urlImg",  "link_gift",       "onlineFeeAmount",   "offlineFeeAmount",
      "fee",        "dob",         "doe",         "dateOfBirth",     "dateOfExpiry",      "issueDate",
      "accountNumberTransactionId", "dravikUserName", "faceId",     "misId",             "createdDate",
      "updatedDate", "sessionId",  "requestId"};
  if (kept.count(key) || isCode(key) || endsWith(key, "Status")) return Kind::Kept;
  // "isRegisterCard" and the like: choices, whatever their kind.
  if (key.size() > 2 && key.compare(0, 2, "is") == 0 && std::isupper(static_cast<unsigned char>(key[2]))) return Kind::Kept;
  if (bidiOnly.count(key)) return Kind::BidiOnly;
  return Kind::Hostile;
}

std::string withBidiControls(const std::string& text) {
  if (text.empty()) return text;
  const std::size_t first = characterLength(text, 0);
  std::size_t middle = first + (text.size() - first) / 2;
  while (middle < text.size() && (static_cast<unsigned char>(text[middle]) & 0xC0) == 0x80) ++middle;
  return text.substr(0, first) + kRlo + text.substr(first, middle - first) + kRli + text.substr(middle) + kPdi + kPdf;
}

std::string hostileTail() { return shortTail() + " " + word(300); }

Json answer(Json answer, const Sizes& sizes) {
  Walker walker(sizes);
  // The text of megabytes goes to the first shown text of "data", the answer's own content.
  if (answer.is_object() && answer.contains("data")) walker.walk(answer["data"], "data", false);
  if (answer.is_object()) {
    for (auto& [k, v] : answer.items())
      if (k != "data") walker.walk(v, k, false);
  } else {
    walker.walk(answer, std::string(), false);
  }
  return answer;
}

}  // namespace sim::hostile
