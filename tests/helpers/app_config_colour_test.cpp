/*
 * Stores one colour text at a time in the shared configuration, reads it back as an ARGB value and
 * counts the log lines written while reading. TearDown resets that configuration, so no case sees
 * the colour of the one before.
 */
#include <gtest/gtest.h>

#include "helpers/app_config.h"
#include "support/log_capture.h"

namespace {

struct ColourCase {
  const char* text;
  QRgb expected;
  bool logs;
};

class AppConfigColour : public ::testing::TestWithParam<ColourCase> {
 protected:
  void TearDown() override { AppConfig::instance().resetForTests(); }
};

TEST_P(AppConfigColour, ParsesHexOrFallsBackToGreen) {
  const ColourCase c = GetParam();
  AppConfig::Values v;
  v.color = QString::fromUtf8(c.text);
  AppConfig::instance().setConfig(v);
  // Starts after setConfig, which logs a block of its own, so only lines from getColor are
  // counted.
  LogCapture log;
  EXPECT_EQ(AppConfig::instance().getColor(), c.expected);
  EXPECT_EQ(log.entries().size(), c.logs ? 1 : 0) << log.all().toStdString();
}

// Every # is dropped wherever it stands. Six hex digits get the alpha FF; eight bring their own,
// as 80FF0000 does. Three digits or none give green silently, while six characters with a non-hex
// one, a plus sign included, give green and one log line.
INSTANTIATE_TEST_SUITE_P(Cases, AppConfigColour,
                         ::testing::Values(ColourCase{"#1A2B3C", 0xFF1A2B3C, false},
                                           ColourCase{"1a2b3c", 0xFF1A2B3C, false},
                                           ColourCase{"##1A#2B3C#", 0xFF1A2B3C, false},
                                           ColourCase{"80FF0000", 0x80FF0000, false},
                                           ColourCase{"#abc", AppConfig::kGreen, false},
                                           ColourCase{"", AppConfig::kGreen, false},
                                           ColourCase{"12345G", AppConfig::kGreen, true},
                                           ColourCase{"+12345", AppConfig::kGreen, true}));

TEST(AppConfigColourDefault, GreenBeforeAnyConfiguration) {
  AppConfig::instance().resetForTests();
  EXPECT_EQ(AppConfig::instance().getColor(), 0xFF4CAF50u);
}

}  // namespace
