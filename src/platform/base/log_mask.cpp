#include "platform/base/log_mask.h"

namespace LogMask {

Kind forKey(std::string_view key) {
  static constexpr std::string_view hidden[] = {
      "jwt", "sessionToConfirmed", "otp", "answerQuestion", "sessionId",
      // What the back end read from an identity card: name, dates, addresses, picture; the
      // Dravik read-out names its dates so.
      "name", "dob", "doe", "address", "home", "residentialStreet", "issueDate", "issueLoc", "croppedImage",
      "dateOfBirth", "dateOfExpiry", "issuePlace",
      // The Dravik credentials of the host's settings answer.
      "dravik_token_key", "dravik_xcsrf_token",
      // The customer's names and user names, the referrer's name in the success events,
      // detail addresses and e-mail addresses.
      "fullName", "nameInCard", "userNameRegisterVexa", "dravikUserName", "test_daoName", "email",
      "emailRegisterVexa", "residentialAddress", "currentAddress", "receiveAtHomeDetail", "addressReceiveCard",
      "placeOfOrigin", "placeOfResidence"};
  static constexpr std::string_view lastThree[] = {
      "phone", "pid", "phoneInput", "phoneDB", "phoneT24", "accountNumber", "legalId", "cif", "van", "debitCardNumber"};
  for (std::string_view k : hidden)
    if (key == k) return Kind::Hidden;
  for (std::string_view k : lastThree)
    if (key == k) return Kind::LastThree;
  return Kind::Shown;
}

std::string keepLastThree(const std::string& text) {
  if (text.empty()) return text;
  // Three characters from the end of the UTF-8 text, never a part of one.
  std::size_t start = text.size();
  for (int kept = 0; kept < 3 && start > 0; ++kept) {
    do --start;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80);
  }
  if (start == 0) return kMask;
  return std::string(kMask) + text.substr(start);
}

QString forLog(std::string_view key, const QString& value) {
  switch (forKey(key)) {
    case Kind::Shown: return value;
    case Kind::Hidden: return QString::fromLatin1(kMask);
    case Kind::LastThree: return QString::fromStdString(keepLastThree(value.toStdString()));
  }
  return value;
}

}  // namespace LogMask
