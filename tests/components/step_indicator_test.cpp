/*
 * Checks the step indicator in two ways: by the colours, rectangles and title it reports, and by
 * the pixels of a grabbed picture, so painting that disagrees with the reported values fails. A
 * table of steps, some out of range, drives the parameterised test; the single tests cover the
 * centring of the row, the back icon, a later change of step and the fallback colour. The
 * configuration outlives a test, so each one sets or clears it for itself.
 */
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "component_test_util.h"
#include "components/ekyc_palette.h"
#include "components/ekyc_step_indicator.h"

using namespace component_test;

namespace {

// The circle count is kept apart from the step because they differ out of range: step 6 fills 5
// circles and step -1 fills none. The title is UTF-8 and must be decoded before it is compared.
struct StepCase {
  int step;
  int activeCircles;
  const char* title;
};

// SetUp and TearDown run around each case, so the configuration is removed even when a check
// fails.
class StepIndicatorSteps : public ::testing::TestWithParam<StepCase> {
 protected:
  void SetUp() override { configure(QStringLiteral("#0066B3"), QStringLiteral("http://127.0.0.1:9/logo.png")); }
  void TearDown() override { unconfigure(); }
};

TEST_P(StepIndicatorSteps, CirclesConnectorsAndTitle) {
  const StepCase c = GetParam();
  Screen screen(375, 120);
  auto* indicator = screen.add(new EKycStepIndicator(c.step, [] {}));
  // The layout must be finished first, because the rectangles and the picture are both taken at
  // the widget's final size.
  screen.finishLayout();
  EXPECT_EQ(indicator->title(), QString::fromUtf8(c.title));

  const QColor brand = QColor::fromRgba(kBrand);
  const QColor pale = EKycPalette::color(EKycPalette::kPaleGrey);
  const QColor light = EKycPalette::color(EKycPalette::kLightGrey);
  const QImage image = grabImage(indicator);
  for (int i = 1; i <= EKycStepIndicator::kCount; ++i) {
    const bool active = i <= c.activeCircles;
    EXPECT_EQ(indicator->circleColor(i), active ? brand : pale) << "circle " << i;
    // Left of the number, inside the disc.
    const QRectF r = indicator->circleRect(i);
    const QColor drawn = image.pixelColor(QPoint(int(r.left() + 4), int(r.center().y())));
    EXPECT_TRUE(near(drawn, active ? brand : pale, 12)) << "circle " << i << " " << describe(drawn);
    // Connector i leads to circle i from the left, ending 9 before it, so the first circle has
    // none.
    if (i == 1) continue;
    EXPECT_EQ(indicator->connectorColor(i), active ? brand : light) << "connector " << i;
    const QRectF line = indicator->connectorRect(i);
    EXPECT_DOUBLE_EQ(line.width(), 28);
    EXPECT_DOUBLE_EQ(indicator->circleRect(i).left() - line.right(), 9);
    const QColor drawnLine = image.pixelColor(QPoint(int(line.center().x()), int(line.top())));
    EXPECT_TRUE(near(drawnLine, active ? brand : light, 12)) << "connector " << i << " " << describe(drawnLine);
  }
  // The title is drawn in the brand colour when there is one.
  bool brandInTitle = false;
  // The search leaves out 60 pixels on both sides. That keeps the back icon, which spans x 16 to
  // 40, from being taken for the title.
  const QRect band = indicator->titleRect().toRect();
  for (int y = band.top(); y <= band.bottom() && y < image.height(); ++y)
    for (int x = 60; x < image.width() - 60; ++x)
      if (near(image.pixelColor(x, y), brand, 20)) brandInTitle = true;
  // Holds in both directions: a case without a title must leave no brand-coloured pixel in the
  // band.
  EXPECT_EQ(brandInTitle, !indicator->title().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, StepIndicatorSteps,
                         ::testing::Values(StepCase{1, 1, "Bước 1: Thông tin cơ bản"},
                                           StepCase{2, 2, "Bước 2: Chọn số tài khoản mong muốn"},
                                           StepCase{3, 3, "Bước 3: Chụp CMND/ CCCD và quay video"},
                                           StepCase{4, 4, "Bước 4: Thông tin bổ sung và dịch vụ"},
                                           StepCase{5, 5, "Thành công"}, StepCase{0, 0, ""},
                                           StepCase{6, 5, ""}, StepCase{-1, 0, ""}));

TEST(StepIndicator, RowIsCentredWithGapsAndBackIconRunsOnce) {
  configure(QStringLiteral("#0066B3"), QStringLiteral("http://127.0.0.1:9/logo.png"));
  int backs = 0;
  Screen screen(375, 120);
  auto* indicator = screen.add(new EKycStepIndicator(2, [&] { ++backs; }));
  screen.finishLayout();
  // 5 circles and their trailing gaps, 4 connectors and their gaps.
  const qreal rowWidth = 5 * (22 + 9) + 4 * (28 + 9);
  // The row is 5 * 31 + 4 * 37 = 303 wide, so it starts at (375 - 303) / 2 = 36. The gap after the
  // last circle counts as part of the row, which puts the visible circles slightly left of the
  // middle.
  EXPECT_DOUBLE_EQ(indicator->circleRect(1).left(), std::floor((375 - rowWidth) / 2));
  EXPECT_DOUBLE_EQ(indicator->circleRect(1).width(), 22);
  EXPECT_DOUBLE_EQ(indicator->titleRect().top(), 22 + 25);

  QAbstractButton* back = indicator->backButton();
  EXPECT_EQ(back->objectName(), QStringLiteral("ekycStepIndicatorBack"));
  EXPECT_EQ(back->size(), QSize(24, 24));
  EXPECT_EQ(back->x(), 16);
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_EQ(backs, 1);
  // A tap on the title band beside the icon is not a back action.
  QTest::mouseClick(indicator, Qt::LeftButton, {}, QPoint(100, int(indicator->titleRect().center().y())));
  EXPECT_EQ(backs, 1);

  // Changing the step on a live indicator must update the title and the colours without building a
  // new one.
  indicator->setStep(4);
  EXPECT_EQ(indicator->title(), QStringLiteral("Bước 4: Thông tin bổ sung và dịch vụ"));
  EXPECT_EQ(indicator->circleColor(4), QColor::fromRgba(kBrand));
  unconfigure();
}

TEST(StepIndicator, GreenWithoutConfiguredColour) {
  unconfigure();
  // No screen is needed: the colours are asked for directly and nothing is painted. At step 3,
  // connector 2 is active and so takes the same green as the circle.
  EKycStepIndicator indicator(3, nullptr);
  EXPECT_EQ(indicator.circleColor(3).rgba(), AppConfig::kGreen);
  EXPECT_EQ(indicator.connectorColor(2).rgba(), AppConfig::kGreen);
  // The check is that a click with a null action returns without a crash.
  QTest::mouseClick(indicator.backButton(), Qt::LeftButton);  // no action given
}

}  // namespace
