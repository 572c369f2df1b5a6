/*
 * Checks the grid of anchors that box offsets are decoded against: how many getAnchors makes, in
 * which order, with what centres and sizes. Order matters because a model row finds its anchor by
 * index alone. Options that do not fit together must give an empty list, not a partial one.
 */
#include <gtest/gtest.h>

#include "ai_service/detector.h"
#include "ai_service/models/anchor.h"

using namespace vision;

TEST(Anchors, DetectorLayoutHas896AnchorsInModelOrder) {
  const std::vector<Anchor> a = getAnchors(Detector::anchors());
  ASSERT_EQ(a.size(), static_cast<size_t>(Detector::options().numBoxes));
  struct Row {
    int index;
    double x, y;
  };
  // A centre is (cell + 0.5) / cells. The first 512 anchors are 16 x 16 cells of two, so index 32
  // starts the second row at 1.5 / 16 = 0.09375. Then come 8 x 8 cells of six, so 518 is the
  // second cell at 1.5 / 8 = 0.1875.
  for (const Row& r : {Row{0, 0.03125, 0.03125}, Row{1, 0.03125, 0.03125}, Row{2, 0.09375, 0.03125},
                       Row{32, 0.03125, 0.09375}, Row{511, 0.96875, 0.96875}, Row{512, 0.0625, 0.0625},
                       Row{518, 0.1875, 0.0625}, Row{895, 0.9375, 0.9375}}) {
    SCOPED_TRACE(r.index);
    EXPECT_DOUBLE_EQ(a[r.index].xCenter, r.x);
    EXPECT_DOUBLE_EQ(a[r.index].yCenter, r.y);
    EXPECT_EQ(a[r.index].w, 1.0);
    EXPECT_EQ(a[r.index].h, 1.0);
  }
  EXPECT_EQ(a[0], a[1]);
  for (int i = 513; i <= 517; ++i) EXPECT_EQ(a[i], a[512]) << i;
  EXPECT_FALSE(a[517] == a[518]);
}

TEST(Anchors, StridesThatDoNotMatchTheLayerCountGiveNothing) {
  AnchorOption o;
  o.numLayers = 3;
  EXPECT_TRUE(getAnchors(o).empty());
}

TEST(Anchors, ExplicitFeatureMapsReplaceTheStrideSizes) {
  AnchorOption o;
  o.numLayers = 2;
  o.strides = {16, 32};
  o.featureMapWidth = {3, 1};
  o.featureMapHeight = {2, 1};
  const std::vector<Anchor> a = getAnchors(o);
  // 3 x 2 cells of two anchors, then one cell of two.
  ASSERT_EQ(a.size(), 14u);
  EXPECT_DOUBLE_EQ(a[2].xCenter, 1.5 / 3);
  EXPECT_DOUBLE_EQ(a[6].yCenter, 1.5 / 2);
  EXPECT_DOUBLE_EQ(a[12].xCenter, 0.5);
}

TEST(Anchors, ExplicitFeatureMapsShorterThanTheLayersGiveNothing) {
  AnchorOption o;
  o.featureMapWidth = {16};
  o.featureMapHeight = {16};
  EXPECT_TRUE(getAnchors(o).empty());
}

TEST(Anchors, SizesFollowTheScalesWhenNotFixed) {
  AnchorOption o;
  o.fixedAnchorSize = false;
  o.aspectRatios = {1.0, 4.0};
  const std::vector<Anchor> a = getAnchors(o);
  // Layer 0 cell: ratio 1, ratio 4, interpolated.
  EXPECT_DOUBLE_EQ(a[0].w, 0.1484375);
  EXPECT_DOUBLE_EQ(a[1].w, 0.1484375 * 2);
  EXPECT_DOUBLE_EQ(a[1].h, 0.1484375 / 2);
  // The extra anchor of a cell takes the geometric mean of its layer's scale and the next layer's.
  const double next = 0.1484375 + (0.75 - 0.1484375) / 3;
  EXPECT_DOUBLE_EQ(a[2].w, std::sqrt(0.1484375 * next));
}
