#pragma once

// How much the person may type into each text field of screens 4.1 and 4.2. A limit bounds only
// what is typed: a value the lead data prefills is shown, kept and sent whole, however long,
// unless the person edits it (LimitedInput).
namespace StepFourFieldLimits {

inline constexpr int kDetailAddress = 70;
inline constexpr int kUserName = 50;
inline constexpr int kEmail = 35;
inline constexpr int kReferrer = 10;
inline constexpr int kSecurityAnswer = 35;

}  // namespace StepFourFieldLimits
