/*
 * Logs a customer in, opens the screen and waits for its data, then saves pictures of it; no
 * picture is compared with an expected one.
 */
#include "step_four_fixture.h"

#include "step_four/components/ecorvane_info/ekyc_corvane_info.h"
#include "step_four/ekyc_step_four_point_two.h"

using namespace stepfourtwo;

namespace {

class PointTwoScreen : public PageTest {
 protected:
  EKycStepFourPointTwo* openLoaded(const QString& pid = kOrdinary) {
    login(pid);
    auto* screen = open<EKycStepFourPointTwo>(QStringLiteral("/step_four_point_two"));
    EXPECT_NE(screen, nullptr);
    EXPECT_TRUE(pumpUntil([&] {
      return state().isLeadInfo42Loaded() && state().isCardsLoaded() && !pendingDao() && !LoadingOverlay::isShown();
    }));
    settle();
    return screen;
  }
  QWidget* content(EKycStepFourPointTwo* screen) const {
    return screen->findChild<QWidget*>(QStringLiteral("step_four_two_content"));
  }
};

TEST_F(PointTwoScreen, Look) {
  auto* screen = openLoaded();
  ASSERT_TRUE(screen);
  // The condition never holds, so this runs the event loop for the full 500 ms before the pictures
  // are taken; its false result is expected and not checked.
  pumpUntil([] { return false; }, 500);
  saveScreenshot(content(screen), QStringLiteral("step_four_two_full"));
  saveScreenshot(root.get(), QStringLiteral("step_four_two_top"));
}

}  // namespace
