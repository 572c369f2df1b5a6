#pragma once

#include <QString>
#include <string>
#include <string_view>

// What the log shows of a value, by the name it goes under: a member of a JSON body at any
// depth, or the key of a usage event. The one list of the customer's secrets and personal data.
namespace LogMask {

enum class Kind {
  Shown,
  // Credentials, tokens, card read-outs, names, user names, addresses, e-mail addresses.
  Hidden,
  // Phone, identity, customer, account and card numbers: the last three characters stay,
  // enough to tell two records apart.
  LastThree,
};

inline constexpr const char* kMask = "***";

Kind forKey(std::string_view key);

// "***" followed by the last three characters of `text` (never a part of one); "***" for a
// text of three characters or fewer, "" for "".
std::string keepLastThree(const std::string& text);

// `value` as the log shows it under `key`.
QString forLog(std::string_view key, const QString& value);

}  // namespace LogMask
