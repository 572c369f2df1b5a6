/*
 * Checks how dashes are spread over a width, first through the static position calculation and
 * then on a drawn widget. The number of dashes follows from the width, and the gaps stretch so
 * that the last dash ends exactly at the right edge.
 */
#include <gtest/gtest.h>

#include "component_test_util.h"
#include "components/ekyc_dashed_seperator.h"
#include "components/ekyc_palette.h"

using namespace component_test;

namespace {

struct DashCase {
  qreal width;
  int count;
};

class DashedSeperatorWidths : public ::testing::TestWithParam<DashCase> {};

TEST_P(DashedSeperatorWidths, CountAndSpread) {
  const DashCase c = GetParam();
  const QVector<qreal> starts = EKycDashedSeperator::dashPositions(c.width);
  ASSERT_EQ(starts.size(), c.count);
  if (c.count == 0) return;
  EXPECT_DOUBLE_EQ(starts.first(), 0);
  // A single dash stays at 0 and need not reach the right edge, and there is no second start to
  // measure a gap from.
  if (c.count == 1) return;
  EXPECT_DOUBLE_EQ(starts.last() + EKycDashedSeperator::kDashWidth, c.width);
  const qreal gap = starts[1] - starts[0];
  for (int i = 1; i < starts.size(); ++i) EXPECT_NEAR(starts[i] - starts[i - 1], gap, 1e-9);
}

// One dash per full 10 of width: 375 gives 37 and 343 gives 34, while 9, 0 and negative widths
// give none.
INSTANTIATE_TEST_SUITE_P(Cases, DashedSeperatorWidths,
                         ::testing::Values(DashCase{375, 37}, DashCase{9, 0}, DashCase{0, 0}, DashCase{-5, 0},
                                           DashCase{10, 1}, DashCase{20, 2}, DashCase{343, 34}));

TEST(DashedSeperator, DrawsItsDashesInTheLaidOutWidth) {
  Screen screen(375, 40);
  auto* line = screen.add(new EKycDashedSeperator);
  screen.finishLayout();
  EXPECT_EQ(line->height(), 1);
  EXPECT_EQ(line->dashCount(), 37);
  const QImage image = grabImage(line);
  const QColor grey = EKycPalette::color(EKycPalette::kLightGrey);
  EXPECT_TRUE(near(image.pixelColor(2, 0), grey)) << describe(image.pixelColor(2, 0));
  // With 37 dashes the last one covers 370 to 375, so 372 lies inside it.
  EXPECT_TRUE(near(image.pixelColor(372, 0), grey)) << describe(image.pixelColor(372, 0));
  // Between the first two dashes (first ends at 5, second starts at about 10.3).
  EXPECT_FALSE(near(image.pixelColor(7, 0), grey)) << describe(image.pixelColor(7, 0));
}

}  // namespace
