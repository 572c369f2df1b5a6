/*
 * Builds the two button components, reads their state and drawn pixels, and clicks them to see
 * whether the callback runs. The parameterised fixture writes a brand colour into the shared
 * AppConfig before each case and resets it afterwards, while plain tests that configure a colour
 * do both steps themselves. That configuration outlives the buttons, so a missing reset could
 * change the fill seen by a later test.
 */
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "component_test_util.h"
#include "components/ekyc_button_action.h"
#include "components/ekyc_button_action_no_bg.h"
#include "components/ekyc_palette.h"

using namespace component_test;

namespace {

struct ButtonCase {
  const char* name;
  bool isEnabled;
  bool isLoading;
  bool expectBrand;
  bool expectSpinner;
  bool expectAction;
};

class ButtonActionStates : public ::testing::TestWithParam<ButtonCase> {
 protected:
  void SetUp() override { configure(QStringLiteral("#0066B3"), QStringLiteral("http://127.0.0.1:9/logo.png")); }
  void TearDown() override { unconfigure(); }
};

TEST_P(ButtonActionStates, FillSpinnerAndPress) {
  const ButtonCase c = GetParam();
  // Declared before the screen so that it outlives the button, whose callback holds a reference to
  // it.
  int presses = 0;
  Screen screen;
  auto* button = screen.add(new EKycButtonAction(QStringLiteral("Tiếp tục"), c.isEnabled, c.isLoading,
                                                 [&] { ++presses; }));
  screen.finishLayout();

  const QColor expectedFill =
      c.expectBrand ? QColor::fromRgba(kBrand) : EKycPalette::color(EKycPalette::kDisabledFill);
  EXPECT_EQ(button->fillColor().rgba(), expectedFill.rgba());
  EXPECT_EQ(button->isSpinnerShown(), c.expectSpinner);

  // What is drawn: a corner-free point of the fill, and whether white title pixels exist
  // away from the centre (the spinner is only 22 wide).
  const QImage image = grabImage(button);
  const QColor fill = image.pixelColor(12, image.height() / 2);
  if (c.expectBrand) EXPECT_TRUE(near(fill, QColor::fromRgba(kBrand))) << describe(fill);
  else EXPECT_FALSE(near(fill, QColor::fromRgba(kBrand), 40)) << describe(fill);
  bool whiteOutsideSpinner = false;
  // Clear of the rounded corners, where the background shows through.
  for (int x = 10; x < image.width() - 10; ++x) {
    // Leaves out the columns the spinner may cover. With a size of 22 the band is 11 + 2 = 13 on
    // each side of the centre, so in a 200 wide image columns 87 to 113 are skipped and white
    // found elsewhere is taken as the title.
    if (std::abs(x - image.width() / 2) <= EKycButtonAction::kSpinnerSize / 2 + 2) continue;
    for (int y = 2; y < image.height() - 2; ++y)
      if (near(image.pixelColor(x, y), Qt::white, 8)) whiteOutsideSpinner = true;
  }
  EXPECT_EQ(whiteOutsideSpinner, !c.expectSpinner) << "title drawn wide iff no spinner";

  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(presses, c.expectAction ? 1 : 0);
}

// Loading and disabled act independently: DisabledLoading shows the spinner without the brand
// fill, and only EnabledIdle runs the action. The closing lambda turns the name into the test's
// suffix, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ButtonActionStates,
    ::testing::Values(ButtonCase{"EnabledIdle", true, false, true, false, true},
                      ButtonCase{"EnabledLoading", true, true, true, true, false},
                      ButtonCase{"Disabled", false, false, false, false, false},
                      ButtonCase{"DisabledLoading", false, true, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ButtonAction, SettersRebuildInPlace) {
  configure(QStringLiteral("#0066B3"), QStringLiteral("http://127.0.0.1:9/logo.png"));
  int presses = 0;
  EKycButtonAction button(QStringLiteral("A"), false, false, [&] { ++presses; });
  button.resize(200, 48);
  QTest::mouseClick(&button, Qt::LeftButton);
  button.setEnabledFlag(true);
  button.setTitle(QStringLiteral("Xác nhận"));
  QTest::mouseClick(&button, Qt::LeftButton);
  button.setLoading(true);
  QTest::mouseClick(&button, Qt::LeftButton);
  // Only the second click counts: the first meets a disabled button and the third a loading one.
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(button.title(), QStringLiteral("Xác nhận"));
  EXPECT_EQ(button.objectName(), QStringLiteral("ekycButtonAction"));
  unconfigure();
}

TEST(ButtonAction, GreenWithoutConfiguredColour) {
  // Resets first, so the result does not depend on a colour configured by an earlier test.
  unconfigure();
  EKycButtonAction button(QStringLiteral("A"), true, false, nullptr);
  EXPECT_EQ(button.fillColor().rgba(), AppConfig::kGreen);
  button.resize(200, 48);
  QTest::mouseClick(&button, Qt::LeftButton);  // no action given: nothing happens
}

TEST(ButtonActionNoBg, EveryPressRunsAndKeepsGreyLook) {
  int presses = 0;
  Screen screen;
  auto* button = screen.add(new EKycButtonActionNoBg(QStringLiteral("Quay lại"), true, [&] { ++presses; }));
  screen.finishLayout();
  QTest::mouseClick(button, Qt::LeftButton);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(presses, 2);
  // Grabbed after both clicks, so the colours checked are those the button has once it has been
  // pressed.
  const QImage image = grabImage(button);
  // Border light grey on the top edge, near-white inside.
  EXPECT_TRUE(near(image.pixelColor(image.width() / 2, 0), EKycPalette::color(EKycPalette::kLightGrey), 40))
      << describe(image.pixelColor(image.width() / 2, 0));
  EXPECT_GT(image.pixelColor(12, image.height() / 2).lightness(), 200);
}

}  // namespace

namespace {

TEST(ButtonAction, MalformedColourIsReportedPerBuildNotPerFrame) {
  configure(QStringLiteral("12345G"), QStringLiteral("http://127.0.0.1:9/logo.png"));
  // Capturing starts after configure, so only messages from building and painting the button
  // count: one for the build, none added by showing it or by the three grabs.
  LogCapture log;
  Screen screen;
  auto* button = screen.add(new EKycButtonAction(QStringLiteral("Tiếp tục"), true, true, nullptr));
  screen.finishLayout();
  for (int i = 0; i < 3; ++i) grabImage(button);
  EXPECT_EQ(log.entries().size(), 1) << log.all().toStdString();
  EXPECT_EQ(button->fillColor().rgba(), AppConfig::kGreen);
  unconfigure();
}

}  // namespace
