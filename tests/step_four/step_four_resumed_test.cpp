// The customer's way into and through step four, from the configuration message on, through
// the real widgets against the simulated back end.
#include "support/flow_fixture.h"

#include "ekyc_otp/ekyc_otp.h"
#include "platform/loading_overlay.h"
#include "step_four/confirm/ekyc_step_four_confirm1518.h"
#include "step_four/ekyc_step_four_notifier.h"
#include "step_four/ekyc_step_four_point_one.h"
#include "support/screenshot.h"

using namespace flowtest;

namespace {

// Into step four from the code of step one, to the screen the progress code names: the routes,
// what 4.1 sends and what the reduced confirm page leads to. The whole walk to the host's result
// is the journey in tests/journeys.
class StepFourResumed : public FlowTest {
 protected:
  // Configuration message, step one and the code, to the screen the progress code names.
  void walk(const QString& phone, const QString& id, const QString& expectedRoute) {
    openStepOne();
    type("step_one_phone_input", phone);
    type("step_one_id_input", id);
    tap("step_one_continue");
    ASSERT_TRUE(waitRoute(QStringLiteral("/otp_step_one")));
    type("otp_input", kOtp);
    tap("otp_continue");
    ASSERT_TRUE(waitRoute(expectedRoute)) << expectedRoute.toStdString() << " got " << topRoute().toStdString();
  }
  EKycStepFourNotifier& four() { return lookupState<EKycStepFourNotifier>(); }
  // Through screen 4.1 as the lead prefilled it, to "/step_four_point_two".
  void throughFourOne(const QString& shot = QString()) {
    ASSERT_NE(pageAs<EKycStepFourPointOne>(), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return four().isLeadInfo41Loaded(); }));
    settle();
    EXPECT_FALSE(LoadingOverlay::isShown());
    if (!shot.isEmpty()) saveScreenshot(root.get(), shot);
    tap("step_four_one_continue");
    ASSERT_TRUE(waitRoute(QStringLiteral("/step_four_point_two"))) << topRoute().toStdString();
    EXPECT_EQ(requestsTo("additional/information"), 1);
  }
};

TEST_F(StepFourResumed, ProgressCodeThreeThreeResumesAtFourOneWhichLeadsToFourTwo) {
  walk(QStringLiteral("0912345633"), QStringLiteral("001092012341"), QStringLiteral("/step_four_point_one"));
  throughFourOne(QStringLiteral("journey_step_four_point_one"));
  const QJsonObject body = lastBody("additional/information");
  EXPECT_EQ(body.value("gender").toString(), QStringLiteral("1"));
  EXPECT_EQ(body.value("residentialWardCode").toString(), QStringLiteral("00025"));
  EXPECT_EQ(NavigatorHelper::routingHistory().last(), QStringLiteral("/step_four_point_two"));
  EXPECT_TRUE(NavigatorHelper::contains(QStringLiteral("/step_four_point_one")));
  EXPECT_TRUE(host.events().contains(QStringLiteral("REGISTER_eKYC_INFORMATION_CONFIRM")));
}

TEST_F(StepFourResumed, ProgressCodesFourOneAndFourTwoResumeAtFourTwo) {
  for (const char* phone : {"0912345641", "0912345642"}) {
    SCOPED_TRACE(phone);
    NavigatorHelper::pushNamed(page(), QStringLiteral("/"));
    settle();
    walk(QString::fromLatin1(phone), QStringLiteral("001092012351"), QStringLiteral("/step_four_point_two"));
    EXPECT_FALSE(NavigatorHelper::contains(QStringLiteral("/step_four_point_one")));
  }
}

TEST_F(StepFourResumed, TeenCustomerReachesTheReducedConfirmPageAndTheFinalCode) {
  walk(QStringLiteral("0912345633"), QStringLiteral("001092012347"), QStringLiteral("/step_four_point_one"));
  throughFourOne();
  // Screen 4.2 as the lead prefilled it (user name, e-mail, branch): no card, "Tiếp tục".
  ASSERT_TRUE(pumpUntil([&] { return four().isLeadInfo42Loaded() && four().isCardsLoaded(); }));
  settle();
  EXPECT_TRUE(four().isTeenCustomer());
  tap("open_card_option_1");  // "Không"
  EXPECT_EQ(four().openOrlentCard(), 1);
  tap("step_four_two_continue");
  ASSERT_TRUE(pumpUntil([&] { return pageAs<EKycStepFourConfirm1518>() != nullptr; }));
  settle();
  saveScreenshot(root.get(), QStringLiteral("journey_step_four_confirm_1518"));
  EXPECT_EQ(topRoute(), QStringLiteral("/step_four_point_two"));  // the confirm page has no name
  tap("step_four_confirm_1518_ok");
  ASSERT_TRUE(waitRoute(QStringLiteral("/otp_step_four"))) << topRoute().toStdString();
  type("otp_input", kOtp);
  tap("otp_continue");
  ASSERT_TRUE(waitRoute(QStringLiteral("/success_page"))) << topRoute().toStdString();
  ASSERT_TRUE(session().finishResponseModel().has_value());
  EXPECT_EQ(session().finishResponseModel()->data.cardName, QString());  // no card for this customer
  EXPECT_EQ(session().finishResponseModel()->data.dravikUserName, QString());
  const QStringList events = host.events();
  EXPECT_LT(events.indexOf(QStringLiteral("REGISTER_eKYC_TNC_SUCCESS")),
            events.indexOf(QStringLiteral("REGISTER_eKYC_CONFIRM_OTP")));
}

}  // namespace
