/*
 * Checks the arithmetic that turns raw detector outputs into faces, and faces into a head turn
 * percentage. Raw rows are decoded against their anchors and filtered by score in process; origNms
 * then sorts and drops overlapping boxes, and removeFixedFalseDetection drops one known box. The
 * head turn compares two landmark triangles, with a sign that depends on platform and lens. The
 * cases sit close to the limits and rounding points, so a changed comparison or rounding rule
 * shows up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ai_service/detector.h"
#include "platform/base/target_platform.h"
#include "scripted_faces.h"
#include "utils/face_utils.h"

using namespace vision;
using vision::testing::detectorOutputs;
using vision::testing::ScriptedFace;

namespace {

// Takes the corner and size as fractions of the picture. Landmarks stay empty, since suppression
// needs only the score and the box.
Detection box(double score, double x, double y, double w, double h) {
  Detection d;
  d.score = score;
  d.xMin = x;
  d.yMin = y;
  d.width = w;
  d.height = h;
  return d;
}

std::vector<double> toDoubles(const std::vector<float>& v) { return {v.begin(), v.end()}; }

// Sets the process-wide platform for a scope. The old value is read in the initialiser, before the
// body changes it, and is put back on every way out of the scope.
class PlatformGuard {
 public:
  explicit PlatformGuard(TargetPlatform p) : previous_(PlatformQuery::current()) { PlatformQuery::setCurrent(p); }
  ~PlatformGuard() { PlatformQuery::setCurrent(previous_); }

 private:
  TargetPlatform previous_;
};

}  // namespace

TEST(DecodeBox, OffsetsAreRelativeToTheAnchorCentreAndDividedBy256) {
  const std::vector<Anchor> anchors = getAnchors(Detector::anchors());
  std::vector<double> raw(896 * 16, 0.0);
  const int k = 512;  // centre (0.0625, 0.0625)
  // Each anchor owns 16 consecutive values, so the row of anchor k starts at k * 16.
  double* r = &raw[k * 16];
  r[0] = 32;   // x centre +0.125
  r[1] = -16;  // y centre -0.0625
  r[2] = 64;   // width 0.25
  r[3] = 128;  // height 0.5
  r[4] = 256;
  r[5] = 0;
  r[14] = -256;
  r[15] = 25.6;
  const std::vector<double> b = decodeBox(raw, k, anchors, Detector::options());
  ASSERT_EQ(b.size(), 16u);
  // The raw row begins x, y, width, height, but the decoded box is top, left, bottom, right. The
  // centre is y = 0.0625 - 0.0625 = 0 with half height 0.25, so top is -0.25: a box may reach
  // outside the picture and is not clamped.
  EXPECT_DOUBLE_EQ(b[0], 0.0 - 0.25);    // top
  EXPECT_DOUBLE_EQ(b[1], 0.1875 - 0.125);  // left
  EXPECT_DOUBLE_EQ(b[2], 0.25);          // bottom
  EXPECT_DOUBLE_EQ(b[3], 0.1875 + 0.125);  // right
  // The points after the box keep their x, y order: 256 / 256 is added to the anchor's x and 0 to
  // its y.
  EXPECT_DOUBLE_EQ(b[4], 1.0625);
  EXPECT_DOUBLE_EQ(b[5], 0.0625);
  EXPECT_DOUBLE_EQ(b[14], -0.9375);
  EXPECT_DOUBLE_EQ(b[15], 0.0625 + 0.1);
}

TEST(Process, KeepsAnchorsScoringAtLeast08InAnchorOrderWithDecodedFields) {
  const std::vector<Anchor> anchors = getAnchors(Detector::anchors());
  const std::vector<std::vector<float>> out = detectorOutputs(
      {ScriptedFace{0.2, 0.3, 0.4, 0.5, {{0.3, 0.4}, {0.5, 0.4}, {0.4, 0.5}, {0.4, 0.6}, {0.2, 0.45}, {0.6, 0.45}}},
       ScriptedFace{0.6, 0.1, 0.1, 0.1, {}, 200.0}});
  // The model gives boxes first and scores second, while process takes the scores first. The
  // second face scores higher yet stays second, because sorting is left to origNms.
  const std::vector<Detection> d = process(Detector::options(), toDoubles(out[1]), toDoubles(out[0]), anchors);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_NEAR(d[0].xMin, 0.2, 1e-6);
  EXPECT_NEAR(d[0].yMin, 0.3, 1e-6);
  EXPECT_NEAR(d[0].width, 0.4, 1e-6);
  EXPECT_NEAR(d[0].height, 0.5, 1e-6);
  ASSERT_EQ(d[0].landmarks.size(), 6u);
  EXPECT_NEAR(d[0].landmarks[4].x, 0.2, 1e-6);
  EXPECT_NEAR(d[0].landmarks[5].y, 0.45, 1e-6);
  EXPECT_DOUBLE_EQ(d[0].score, 1.0 / (1.0 + std::exp(-10.0)));
  // A raw score of 200 is clipped to 100 before the logistic function.
  EXPECT_DOUBLE_EQ(d[1].score, 1.0 / (1.0 + std::exp(-100.0)));
}

TEST(Process, ScoreThresholdIsInclusive) {
  const std::vector<Anchor> anchors = getAnchors(Detector::anchors());
  std::vector<double> boxes(896 * 16, 0.0);
  std::vector<double> scores(896, -10.0);
  // The logistic function gives 0.8 at log(0.8 / 0.2), about 1.386. The offset of 1e-9 below keeps
  // rounding from pushing the passing case under the limit, and the -1e-6 case lands about 1.6e-7
  // below it.
  const double logit08 = std::log(0.8 / 0.2);
  scores[3] = logit08 + 1e-9;
  scores[4] = logit08 - 1e-6;
  // A NaN score fails the comparison with the threshold and so drops its anchor.
  scores[5] = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Detection> d = process(Detector::options(), scores, boxes, anchors);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_GE(d[0].score, 0.8);
}

TEST(OrigNms, OverlapOfExactly03KeepsBoth) {
  // In a 64 x 64 picture: [0,13] and [7,20] pixels, one pixel high: 6 / (13 + 13 - 6) = 0.3.
  const auto a = box(0.9, 0.0, 0.0, 13.0 / 64, 1.0 / 64);
  const auto b = box(0.8, 7.0 / 64, 0.0, 13.0 / 64, 1.0 / 64);
  // Makes sure that the quotient and the literal are the same double; otherwise the case would not
  // sit exactly on the limit. Sides in 64ths are exact in binary too. Only an overlap above 0.3
  // removes a box.
  ASSERT_EQ(6.0 / 20.0, 0.3);
  const auto kept = origNms({a, b}, 64, 64);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].score, 0.9);
  EXPECT_EQ(kept[1].score, 0.8);
}

TEST(OrigNms, Table) {
  struct Row {
    const char* name;
    std::vector<Detection> input;
    std::vector<double> keptScores;
    // The positions tell apart boxes with equal scores, where the scores alone would not show
    // which one stayed.
    std::vector<double> keptX;
  };
  const Row rows[] = {
      {"empty", {}, {}, {}},
      {"single", {box(0.85, 0.1, 0.1, 0.2, 0.2)}, {0.85}, {0.1}},
      // [0,1] and [0.1,1.1]: intersection 0.9, union 1.1 -> overlap 0.818.
      {"high overlap keeps the better", {box(0.81, 0.1, 0, 1, 1), box(0.95, 0, 0, 1, 1)}, {0.95}, {0.0}},
      // [0,1] and [0.5,1.5] x height 1: overlap 1/3 > 0.3.
      {"overlap 0.33 removes", {box(0.9, 0, 0, 1, 1), box(0.85, 0.5, 0, 1, 1)}, {0.9}, {0.0}},
      {"equal scores keep the first", {box(0.9, 0.2, 0, 1, 1), box(0.9, 0.1, 0, 1, 1)}, {0.9}, {0.2}},
      {"equal scores apart both stay", {box(0.9, 0.5, 0, 0.1, 0.1), box(0.9, 0.1, 0, 0.1, 0.1)}, {0.9, 0.9}, {0.5, 0.1}},
      {"sorted by score", {box(0.81, 0.0, 0, 0.1, 0.1), box(0.99, 0.5, 0, 0.1, 0.1), box(0.9, 0.8, 0, 0.1, 0.1)},
       {0.99, 0.9, 0.81}, {0.5, 0.8, 0.0}},
      // Two empty boxes give 0/0: not a number removes nothing.
      {"zero areas", {box(0.9, 0.3, 0.3, 0, 0), box(0.85, 0.3, 0.3, 0, 0)}, {0.9, 0.85}, {0.3, 0.3}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto kept = origNms(r.input, 256, 256);
    ASSERT_EQ(kept.size(), r.keptScores.size());
    for (size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(kept[i].score, r.keptScores[i]);
      EXPECT_DOUBLE_EQ(kept[i].xMin, r.keptX[i]);
    }
  }
}

TEST(OrigNms, Overlap031RemovesTheLowerScore) {
  // [0,1] and [s,1+s] x height 1: overlap (1-s)/(1+s) = 0.31 for s = 0.69/1.31.
  const double s = 0.69 / 1.31;
  // The lower score comes first in the input, so its removal shows that boxes are ranked before
  // they are compared.
  const auto kept = origNms({box(0.85, s, 0, 1, 1), box(0.9, 0, 0, 1, 1)}, 640, 480);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].score, 0.9);
}

TEST(FixedFalseDetection, Table) {
  struct Row {
    const char* name;
    std::vector<Detection> input;
    std::vector<double> keptX;
  };
  // Position and size are rounded to whole percent and must match 89, 2, 9, 9: 0.8904, 0.0196,
  // 0.0949 and 0.0851 do. An x of 0.895 rounds to 90 and escapes. When two boxes match, only the
  // last one is removed, so the 0.8904 box of the last row stays.
  const Row rows[] = {
      {"removed", {box(0.9, 0.8904, 0.0196, 0.0949, 0.0851)}, {}},
      {"x gives 90", {box(0.9, 0.895, 0.0196, 0.0949, 0.0851)}, {0.895}},
      {"other faces stay", {box(0.95, 0.3, 0.3, 0.2, 0.2), box(0.9, 0.89, 0.02, 0.09, 0.09)}, {0.3}},
      // 88.5, 1.5, 8.5, 8.5: halves go away from zero (to even they would give 88, 2, 8, 8).
      {"halves round up to the match", {box(0.9, 0.885, 0.015, 0.085, 0.085)}, {}},
      {"only the later match goes",
       {box(0.95, 0.8904, 0.02, 0.09, 0.09), box(0.9, 0.3, 0.3, 0.2, 0.2), box(0.85, 0.89, 0.0196, 0.0949, 0.0851)},
       {0.8904, 0.3}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto kept = removeFixedFalseDetection(r.input);
    ASSERT_EQ(kept.size(), r.keptX.size());
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_DOUBLE_EQ(kept[i].xMin, r.keptX[i]);
  }
}

namespace {
// Landmarks whose left triangle (L4, L0, L3) and right triangle (L5, L1, L3) have chosen areas:
// each triangle is a right triangle with legs along the axes, so T = half the box.
std::vector<Landmark> landmarksWithAreas(double a, double b) {
  // L3 at the origin corner shared by both; L4, L0 make a box of area 2a; L5, L1 one of area 2b.
  // T(P1,P2,P3) with P1 = (0, s), P2 = (s, 0), P3 = (0, 0): box s*s, corner (P2,P3) product 0,
  // (P2,P1) s*s, (P3,P1) 0 -> s*s - s*s/2 = s*s/2.
  const double sa = std::sqrt(2 * a);
  const double sb = std::sqrt(2 * b);
  // Entry 2 keeps its default value, as neither triangle uses it.
  std::vector<Landmark> l(6);
  l[3] = {0.5, 0.5};
  l[4] = {0.5, 0.5 + sa};
  l[0] = {0.5 + sa, 0.5};
  l[5] = {0.5, 0.5 + sb};
  l[1] = {0.5 + sb, 0.5};
  return l;
}
}  // namespace

TEST(HeadTurn, PercentFromTheTwoTriangles) {
  struct Row {
    double a, b, percent;
  };
  // The sign follows the larger triangle, left being positive. Shares of 0.65 and 0.35 give 50,
  // equal ones 0. A share of 0.9 lies more than twice as far from even as 0.65, yet gives 100: the
  // result stops there.
  for (const Row& r : {Row{0.01, 0.01, 0.0}, Row{0.0065, 0.0035, 50.0}, Row{0.0035, 0.0065, -50.0},
                       Row{0.009, 0.001, 100.0}, Row{0.001, 0.009, -100.0}}) {
    SCOPED_TRACE(r.a);
    EXPECT_NEAR(headTurnRatioPercent(landmarksWithAreas(r.a, r.b)), r.percent, 1e-6);
  }
  std::vector<Landmark> flat(6, Landmark{0.5, 0.5});
  // Six equal points make both areas zero, and the ratio is then not a number. Callers must expect
  // NaN, for which every ordering comparison is false.
  EXPECT_TRUE(std::isnan(headTurnRatioPercent(flat)));
}

TEST(HeadTurn, SignByPlatformAndLens) {
  Detection face;
  face.landmarks = landmarksWithAreas(0.0065, 0.0035);  // +50 before the sign rule
  struct Row {
    TargetPlatform platform;
    CameraLensDirection lens;
    double percent;
  };
  for (const Row& r : {Row{TargetPlatform::iOS, CameraLensDirection::Front, 50},
                       Row{TargetPlatform::iOS, CameraLensDirection::External, 50},
                       Row{TargetPlatform::iOS, CameraLensDirection::Back, -50},
                       Row{TargetPlatform::Android, CameraLensDirection::Front, -50},
                       Row{TargetPlatform::Android, CameraLensDirection::Back, -50},
                       // The desktop negates only for the back camera, as iOS does.
                       Row{TargetPlatform::Other, CameraLensDirection::Front, 50},
                       Row{TargetPlatform::Other, CameraLensDirection::External, 50},
                       Row{TargetPlatform::Other, CameraLensDirection::Back, -50}}) {
    // headTurnPercent takes no platform argument, so it has to be set before the call. The guard
    // restores it at the end of each pass.
    PlatformGuard guard(r.platform);
    CameraDescription camera;
    camera.lensDirection = r.lens;
    SCOPED_TRACE(PlatformQuery::name(r.platform).toStdString() + " lens " + std::to_string(int(r.lens)));
    // The landmarks are the same in every row, so only the sign may change: Android negates for
    // both lenses listed, the other platforms just for the back one.
    EXPECT_NEAR(headTurnPercent(face, camera), r.percent, 1e-6);
  }
}
