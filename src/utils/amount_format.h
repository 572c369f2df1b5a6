#pragma once

#include <QString>
#include <optional>

// Amounts as the screens show them: the pattern "#,##0" in locale en_US with blanks in place
// of "," and ".".
namespace AmountFormat {

// A decimal number in the C locale (blanks around it allowed); nothing when it is not one.
std::optional<double> read(const QString& text);

// The whole number nearest to `value` (a half away from zero), digits grouped by three with ",".
QString grouped(double value);

// `amount` as a number, grouped, with blanks for the separators; a text that is not a number
// comes back unchanged.
QString withBlanks(const QString& amount);

}  // namespace AmountFormat
