// Amounts as the screens show them (fees, limits).
#include <gtest/gtest.h>

#include "support/qt_printers.h"
#include "utils/amount_format.h"

namespace {

TEST(AmountFormat, AmountsInGroupsOfThreeWithBlanks) {
  const std::pair<const char*, const char*> cases[] = {
      {"0", "0"},           {"999", "999"},           {"1000", "1 000"},          {"1100000", "1 100 000"},
      {"1234567.5", "1 234 568"}, {" 50000 ", "50 000"}, {"-1500", "-1 500"},     {"abc", "abc"},
      {"", ""},             {"1e3", "1 000"},
      // A half rounds away from zero, as the pattern does.
      {"2.5", "3"},         {"3.5", "4"},             {"0.5", "1"},               {"-2.5", "-3"},
      {"1000.5", "1 001"},  {"2.4999", "2"},          {"-0.4", "0"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(AmountFormat::withBlanks(QLatin1String(in)), QLatin1String(out)) << in;
}

}  // namespace
