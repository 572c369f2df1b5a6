/*
 * Checks the conversions between 16-bit and 32-bit floats in both directions: against a table of
 * known values, against a reference over the 65536 bit patterns except NaN, and on rounding ties.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "reference_model.h"
#include "runtime/half_float.h"

namespace nnrt {
namespace {

TEST(HalfFloat, KnownValuesConvertExactly) {
  const std::pair<uint16_t, float> table[] = {
      {0x0000, 0.0f},           {0x8000, -0.0f},         {0x3c00, 1.0f},       {0xc000, -2.0f},
      {0x3555, 0.333251953125f}, {0x7bff, 65504.0f},      {0x0400, 6.103515625e-05f},
      {0x0001, 5.9604644775390625e-08f}, {0x03ff, 6.097555160522461e-05f}, {0x7c00, INFINITY}, {0xfc00, -INFINITY},
  };
  for (const auto& [bits, value] : table) {
    // 0.0f equals -0.0f in a comparison, so the sign of zero is tested only by the line after.
    EXPECT_EQ(halfToFloat(bits), value) << std::hex << bits;
    EXPECT_EQ(floatToHalf(value), bits) << value;
  }
  EXPECT_TRUE(std::isnan(halfToFloat(0x7e00)));
  EXPECT_TRUE(std::isnan(halfToFloat(floatToHalf(NAN))));
}

TEST(HalfFloat, EveryHalfRoundTripsAndMatchesTheReference) {
  // A 16-bit counter would wrap to 0 and never reach 0x10000.
  for (uint32_t bits = 0; bits < 0x10000; ++bits) {
    const uint16_t h = static_cast<uint16_t>(bits);
    const float v = halfToFloat(h);
    if (std::isnan(v)) continue;
    ASSERT_EQ(v, reference::halfBitsToFloat(h)) << std::hex << bits;
    ASSERT_EQ(floatToHalf(v), h) << std::hex << bits;
  }
}

// Near 1, halves lie 1/1024 apart, so 1 + 1/2048 falls midway between 0x3c00 and 0x3c01.
TEST(HalfFloat, RoundsToNearestEven) {
  EXPECT_EQ(floatToHalf(1.0f + 1.0f / 2048), 0x3c00);         // halfway, even stays
  EXPECT_EQ(floatToHalf(1.0f + 3.0f / 2048), 0x3c02);         // halfway, odd goes up
  EXPECT_EQ(floatToHalf(65520.0f), 0x7c00);                   // beyond the largest half
  EXPECT_EQ(floatToHalf(2.9802322387695312e-08f), 0x0000);    // half of the smallest subnormal
  EXPECT_EQ(floatToHalf(4.0e-08f), 0x0001);
}

}  // namespace
}  // namespace nnrt
