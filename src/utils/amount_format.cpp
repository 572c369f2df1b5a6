#include "utils/amount_format.h"

#include <QLocale>
#include <cmath>

namespace AmountFormat {

std::optional<double> read(const QString& text) {
  bool ok = false;
  const double value = QLocale::c().toDouble(text.trimmed(), &ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

QString grouped(double value) {
  double rounded = std::round(value);  // a half away from zero: 2.5 is 3, -2.5 is -3
  if (rounded == 0) rounded = 0;  // no "-0"
  QString digits = QString::number(std::fabs(rounded), 'f', 0);
  for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
  return rounded < 0 ? QLatin1Char('-') + digits : digits;
}

QString withBlanks(const QString& amount) {
  const std::optional<double> value = read(amount);
  if (!value) return amount;
  QString text = grouped(*value);
  text.replace(QLatin1Char(','), QLatin1Char(' ')).replace(QLatin1Char('.'), QLatin1Char(' '));
  return text;
}

}  // namespace AmountFormat
