// Every request of the journey and of the host captures, its answer held by the simulated back
// end while the person leaves the screen that asked in each way a person can, then released:
// nothing navigates, nothing shows, and nothing is sent but what the answer's own operation may
// still send for a screen that was left.
#include <QNetworkReply>
#include <QScrollArea>

#include "apis/api_network.h"
#include "apis/step_one_api.h"
#include "capture/capture_camera.h"
#include "capture/capture_id_screen.h"
#include "capture/capture_liveness.h"
#include "capture/capture_liveness_notifier.h"
#include "capture/capture_widgets.h"
#include "journey_fixture.h"
#include "platform/fake_sound_player.h"
#include "sim_camera/card_pictures.h"
#include "sim_camera/sim_camera_controller.h"
#include "sim_camera/sim_camera_service.h"
#include "step_four/confirm/ekyc_step_four_confirm.h"
#include "step_three/ekyc_step_three_card_camera.h"
#include "step_three/ekyc_step_three_liveness.h"
#include "step_three/ekyc_step_three_liveness_notifier.h"
#include "step_three/ekyc_step_three_liveness_prompts.h"
#include "step_three/fake_liveness_clock.h"
#include "step_three/screen_camera.h"
#include "step_two/ekyc_step_two_notifier.h"
#include "support/qt_printers.h"

using namespace flowtest;

namespace {

const std::string kPublic = "user-api/lead-auth/public/api/";
const std::string kPrivate = "user-api/lead-auth/private/api/";
const QString kStepFourPhone = QStringLiteral("0912345633");

// The ways a person leaves a screen.
enum class Way {
  Control,    // the screen's own way back: back icon, ×, "Quay lại", "Hủy"
  PhoneBack,  // the phone's back action
  Link,       // a link or chooser that opens another page over the screen
};

class HeldAnswers;

struct Row {
  const char* name;
  std::string path;  // the endpoint whose answer is held
  std::function<void(HeldAnswers&)> reach;  // to the screen, ready to ask
  std::function<void(HeldAnswers&)> ask;    // what the person does that sends the request
  const char* control;                      // the screen's way back, nullptr when it has none
  bool phoneBack;                           // the phone's back action leaves the screen
  std::function<void(HeldAnswers&)> link;   // opens another page over the screen, or none
  std::vector<std::string> mayFollow = {};  // requests the answer's operation still sends
  QStringList mayReport = {};               // usage events it still sends
};

struct Case {
  const Row* row;
  Way way;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.row->name << " " << int(c.way); }

class HeldAnswers : public JourneyTest, public ::testing::WithParamInterface<Case> {
 public:
  HeldAnswers() {
    cameras.setFrameIntervalMs(0);  // frames come when the test delivers them
    cameras.setPictures(CameraLensDirection::Back, {SimCardPictures::draw(SimCardPictures::Kind::Front)});
    cameraService = &cameras;
  }
  void SetUp() override {
    JourneyTest::SetUp();
    ApiTimeouts generous;
    generous.requestMs = 20000;
    generous.pictureHeadersMs = 20000;
    generous.videoHeadersMs = 20000;
    ApiTimeouts::setCurrent(generous);
    CaptureLiveness::setTickIntervalMs(100);
  }
  void TearDown() override {
    backend->releaseHeld();
    CaptureLiveness::setTickIntervalMs(1000);
    JourneyTest::TearDown();
  }

  // A tap where a finger lands: the widget must be what is on top at its middle (no veil, no
  // dialog over it), or no person could make it.
  void tap(const QString& name) {
    ASSERT_TRUE(pumpUntil([&] { return visibleNamed(name) != nullptr; }, kWaitMs)) << name.toStdString();
    QWidget* w = visibleNamed(name);
    // Scrolled to first, as a person would.
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
      if (auto* scroll = qobject_cast<QScrollArea*>(p)) scroll->ensureWidgetVisible(w);
    settle();
    const QPoint middle = w->mapTo(root.get(), w->rect().center());
    QWidget* hit = root->childAt(middle);
    ASSERT_TRUE(hit == w || w->isAncestorOf(hit))
        << name.toStdString() << " lies under " << (hit ? hit->objectName().toStdString() : "nothing");
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    settle();
  }

  // ---- Getting there ----
  // A bearer token for the customer, as a register answer with one gives it (identity ending in 3).
  void login(const QString& phone, const QString& id) {
    bool done = false;
    StepOneApi(nullptr).stepOneSubmit(phone, id, QStringLiteral("SIM_PARTNER"), QString(), QString(),
                                      [&](Result<StepOneResponseModel> result) {
                                        done = true;
                                        ASSERT_TRUE(result.ok()) << result.error().toStdString();
                                        AppData::instance().setValue(QStringLiteral("JWT"), result->data.jwt);
                                      });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
  }
  void open(const QString& route) {
    NavigatorHelper::pushNamed(page(), route);
    settle();
    ASSERT_EQ(topRoute(), route);
  }
  void toStepTwo() {
    openStepOne();
    typeInto(QStringLiteral("step_one_phone_input"), QStringLiteral("0912345678"));
    typeInto(QStringLiteral("step_one_id_input"), QStringLiteral("001092012343"));
    tap(QStringLiteral("step_one_continue"));
    ASSERT_TRUE(waitRoute(QStringLiteral("/step_two")));
  }
  void toTailSearch() {
    ASSERT_NO_FATAL_FAILURE(toStepTwo());
    tap(QStringLiteral("step_two_radio_tail"));
    typeInto(QStringLiteral("step_two_tail_input"), QStringLiteral("6868"));
  }
  void toFoundNumbers() {
    ASSERT_NO_FATAL_FAILURE(toTailSearch());
    tap(QStringLiteral("step_two_main_button"));
    ASSERT_TRUE(pumpUntil([&] { return !lookupState<EKycStepTwoNotifier>().accountList().isEmpty(); }));
    settle();
  }
  void selectFirstNumber() {
    const QString number = lookupState<EKycStepTwoNotifier>().accountList().first().accountNumber;
    tap(QStringLiteral("account_select_") + number);
  }
  void toStepThree(const QStringList& before, const QString& screen) {
    openStepOne();
    ASSERT_NO_FATAL_FAILURE(login(QStringLiteral("0912345678"), QStringLiteral("001092012343")));
    for (const QString& route : before) ASSERT_NO_FATAL_FAILURE(open(route));
    ASSERT_NO_FATAL_FAILURE(open(screen));
  }
  // The card on the camera screen on top, then its capture control.
  void captureCard(SimCardPictures::Kind kind) {
    auto* screen = qobject_cast<EKycStepThreeCardCamera*>(page());
    ASSERT_NE(screen, nullptr) << topRoute().toStdString();
    cameras.setPictures(CameraLensDirection::Back, {SimCardPictures::draw(kind)});
    ASSERT_TRUE(pumpUntil([&] { return screen->camera()->isInitialized(); }));
    qobject_cast<SimCameraController*>(screen->camera()->controller())->deliverFrame();
    settle();
    tap(screen->side().name + QStringLiteral("_capture"));
  }
  void advance(int ms) {
    for (int left = ms; left > 0; left -= 100) {
      clock.advance(std::min(100, left));
      settle();
    }
  }
  // The face video from a valid face to its upload, the face checks' results given by hand.
  void recordFaceVideo() {
    auto* screen = qobject_cast<EKycStepThreeLiveness*>(page());
    ASSERT_NE(screen, nullptr);
    auto& phase = lookupState<EKycStepThreeLivenessNotifier>();
    advance(600);
    ASSERT_TRUE(pumpUntil([&] {
      return !screen->camera()->isIniting() && phase.captureButtonState() == LivenessPrompts::kWaiting;
    }));
    screen->onFaceLivenessCallback(true, QStringLiteral("VALID"), QString());
    advance(4000);
    ASSERT_TRUE(pumpUntil([&] { return phase.captureButtonState() == LivenessPrompts::kRecording; }));
    advance(8000);
  }
  void toFourOne() {
    openStepOne();
    ASSERT_NO_FATAL_FAILURE(login(kStepFourPhone, QStringLiteral("001092012343")));
    ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("/step_four_point_one")));
    ASSERT_TRUE(pumpUntil([&] { return stepFour().isLeadInfo41Loaded() && !LoadingOverlay::isShown(); }));
    settle();
  }
  // Screen 4.2 opened; `loaded`: its data and cards are in and the veil is gone.
  void toFourTwo(const QString& id, bool loaded = true) {
    openStepOne();
    ASSERT_NO_FATAL_FAILURE(login(kStepFourPhone, id));
    NavigatorHelper::pushNamed(page(), QStringLiteral("/step_four_point_two"));
    settle();
    if (loaded) ASSERT_NO_FATAL_FAILURE(waitFourTwo());
  }
  void waitFourTwo() {
    ASSERT_TRUE(pumpUntil([&] { return stepFour().isLeadInfo42Loaded() && stepFour().isCardsLoaded(); }));
    ASSERT_TRUE(waitIdle());
  }
  void fillFourTwo() {
    tap(QStringLiteral("open_card_option_0"));
    tap(QStringLiteral("virtual_card_option_1"));
    typeInto(QStringLiteral("secret_answer_input"), QStringLiteral("Nguyễn Thị Mai"));
  }
  void toConfirm() {
    ASSERT_NO_FATAL_FAILURE(toFourTwo(QStringLiteral("001092012343")));
    NavigatorHelper::push(page(), new EKycStepFourConfirm);
    settle();
    ASSERT_NE(visibleNamed(QStringLiteral("step_four_confirm_ok")), nullptr);
  }
  void toFinalCode() {
    ASSERT_NO_FATAL_FAILURE(toConfirm());
    tap(QStringLiteral("step_four_confirm_ok"));
    ASSERT_TRUE(waitRoute(QStringLiteral("/otp_step_four")));
  }
  void openCapture(const QString& screenId) {
    const QString sim = QString::fromStdString(backend->baseUrl());
    ASSERT_TRUE(sendConfig({{"partner_code", "SIM_PARTNER"}, {"env", "dev"}, {"screen_id", screenId},
                            {"dravik_url", sim}, {"dravik_token_key", "sim-token-key"},
                            {"dravik_xcsrf_token", "sim-csrf-token"}, {"faceIdType", "CCCD"},
                            {"liveness_type", "OPEN_CARD"}})
                    .isValue());
    ASSERT_TRUE(waitRoute(screenId));
    settle();
  }
  void captureHostCard() {
    auto* screen = qobject_cast<CaptureIDScreen*>(page());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(pumpUntil([screen] { return screen->camera()->isCameraInitialized(); }));
    qobject_cast<SimCameraController*>(screen->camera()->controller())->deliverFrame();
    settle();
    ASSERT_TRUE(screen->hasPreviewFrame());
    screen->captureButton()->click();
    settle();
  }
  void toHostBackCard() {
    ASSERT_NO_FATAL_FAILURE(openCapture(QStringLiteral("/capture_front_id")));
    ASSERT_NO_FATAL_FAILURE(captureHostCard());
    ASSERT_TRUE(pumpUntil([&] { return visibleNamed(QStringLiteral("capture_back_id_page")) != nullptr; }));
    cameras.setPictures(CameraLensDirection::Back, {SimCardPictures::draw(SimCardPictures::Kind::Back)});
    settle();
  }
  void recordHostFace() {
    auto* screen = qobject_cast<CaptureLiveness*>(page());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(pumpUntil([screen] { return screen->camera()->isCameraInitialized(); }));
    screen->onFaceLivenessCallback(true, QStringLiteral("VALID"), QString());
    tap(QStringLiteral("capture_liveness_record"));
    auto& state = lookupState<CaptureLivenessNotifier>();
    ASSERT_TRUE(pumpUntil([&] { return state.captureButtonState() == CaptureLivenessNotifier::kRecording; }));
    QImage crop(120, 160, QImage::Format_RGB32);
    crop.fill(0xFF808080);
    screen->onFaceDetectionCallback({}, crop, true, QStringLiteral("VALID"), QString(), 0);  // the selfie
  }

  // ---- Leaving ----
  void leave(const Case& c) {
    switch (c.way) {
      case Way::Control:
        return tap(QString::fromLatin1(c.row->control));
      case Way::PhoneBack:
        nav->back();
        settle();
        return;
      case Way::Link:
        return c.row->link(*this);
    }
  }

  // No transfer on its way and no answer held.
  bool quiet() const {
    return backend->heldCount() == 0 && ApiNetwork::manager().findChildren<QNetworkReply*>().isEmpty();
  }

  // A quiet moment: nothing on its way but the held answer.
  bool onlyTheHeldOneOnItsWay() const {
    return backend->heldCount() == 1 && ApiNetwork::manager().findChildren<QNetworkReply*>().size() == 1;
  }

  static const std::vector<Row>& rows();

  SimCameraService cameras;
  FakeSoundPlayers sounds;
  FakeLivenessClock clock;
};

std::vector<Case> cases() {
  std::vector<Case> out;
  for (const Row& r : HeldAnswers::rows()) {
    if (r.control) out.push_back({&r, Way::Control});
    if (r.phoneBack) out.push_back({&r, Way::PhoneBack});
    if (r.link) out.push_back({&r, Way::Link});
  }
  return out;
}

const std::vector<Row>& HeldAnswers::rows() {
  using T = HeldAnswers;
  static const std::vector<Row> table = {
      // Step one and its code.
      {"Register", kPublic + "register",
       [](T& t) {
         t.openStepOne();
         t.typeInto(QStringLiteral("step_one_phone_input"), QStringLiteral("0912345678"));
         t.typeInto(QStringLiteral("step_one_id_input"), QStringLiteral("001092012341"));
       },
       [](T& t) { t.tap(QStringLiteral("step_one_continue")); }, "step_one_back", false, nullptr},
      {"ChangePhone", kPublic + "update-phone",
       [](T& t) {
         t.openStepOne();
         t.typeInto(QStringLiteral("step_one_phone_input"), QStringLiteral("0912345678"));
         t.typeInto(QStringLiteral("step_one_id_input"), QStringLiteral("001092012342"));
         t.tap(QStringLiteral("step_one_continue"));
         ASSERT_TRUE(pumpUntil([&] { return t.visibleNamed(QStringLiteral("alert_dialog_lead_02_button_0")); }));
       },
       [](T& t) { t.tap(QStringLiteral("alert_dialog_lead_02_button_0")); }, "step_one_back", false, nullptr},
      {"FirstCode", kPublic + "confirmOTP",
       [](T& t) {
         t.openStepOne();
         t.reachOtp(QStringLiteral("0912345678"), QStringLiteral("001092012341"));
         t.typeInto(QStringLiteral("otp_input"), QStringLiteral("123456"));
       },
       [](T& t) { t.tap(QStringLiteral("otp_continue")); }, "otp_back", true, nullptr},
      {"FirstCodeAgain", kPublic + "register",
       [](T& t) {
         t.openStepOne();
         t.reachOtp(QStringLiteral("0912345678"), QStringLiteral("001092012341"));
       },
       // What "Gửi lại mã OTP" runs once its countdown has ended.
       [](T& t) { t.stepOne().resendOtp(t.page()); }, "otp_back", true, nullptr},

      // Step two.
      {"PhoneNumberAsAccount", kPrivate + "select/special-account",
       [](T& t) { ASSERT_NO_FATAL_FAILURE(t.toStepTwo()); },
       [](T& t) { t.tap(QStringLiteral("step_two_main_button")); }, "ekycStepIndicatorBack", true,
       [](T& t) { t.tap(QStringLiteral("step_two_fee_link")); }},
      {"SpecialNumberSearch", kPrivate + "search/special-account",
       [](T& t) { ASSERT_NO_FATAL_FAILURE(t.toTailSearch()); },
       [](T& t) { t.tap(QStringLiteral("step_two_main_button")); }, "ekycStepIndicatorBack", true,
       [](T& t) { t.tap(QStringLiteral("step_two_fee_link")); }},
      {"SpecialNumberChosen", kPrivate + "select/special-account",
       [](T& t) { ASSERT_NO_FATAL_FAILURE(t.toFoundNumbers()); }, [](T& t) { t.selectFirstNumber(); },
       "ekycStepIndicatorBack", true, [](T& t) { t.tap(QStringLiteral("step_two_fee_link")); }},
      {"OrdinaryNumber", kPrivate + "un-selected/special-account",
       [](T& t) { ASSERT_NO_FATAL_FAILURE(t.toStepTwo()); },
       [](T& t) { t.tap(QStringLiteral("step_two_decline")); }, "ekycStepIndicatorBack", true,
       [](T& t) { t.tap(QStringLiteral("step_two_fee_link")); }},

      // Step three.
      {"CardFront", kPrivate + "pid/front",
       [](T& t) { ASSERT_NO_FATAL_FAILURE(t.toStepThree({"/step_three"}, "/step_three_front_camera")); },
       [](T& t) { t.captureCard(SimCardPictures::Kind::Front); }, "step_three_front_camera_back", true, nullptr},
      {"CardBack", kPrivate + "pid/back",
       [](T& t) {
         ASSERT_NO_FATAL_FAILURE(
             t.toStepThree({"/step_three", "/step_three_front_camera_review"}, "/step_three_back_camera"));
       },
       [](T& t) { t.captureCard(SimCardPictures::Kind::Back); }, "step_three_back_camera_back", true, nullptr},
      // Without the instruction screen in the history, × opens it anew over this screen.
      {"FaceVideo", kPrivate + "pid/liveness",
       [](T& t) {
         ASSERT_NO_FATAL_FAILURE(t.toStepThree({"/step_three_back_camera_review"}, "/step_three_liveness"));
       },
       [](T& t) { ASSERT_NO_FATAL_FAILURE(t.recordFaceVideo()); }, "step_three_liveness_close", true, nullptr, {},
       {"REGISTER_eKYC_VIDEO"}},

      // Step four. The loads of 4.1 and 4.2 run behind the loading veil, which takes every tap
      // and the back action: a person cannot leave before the lead data is in.
      {"FourOneSubmit", kPrivate + "additional/information",
       [](T& t) { ASSERT_NO_FATAL_FAILURE(t.toFourOne()); },
       [](T& t) { t.tap(QStringLiteral("step_four_one_continue")); }, "ekycStepIndicatorBack", true,
       [](T& t) { t.tap(QStringLiteral("step_four_one_permanent_province")); }, {},
       {"REGISTER_eKYC_INFORMATION_CONFIRM"}},
      {"CardCatalogue", kPrivate + "cardInfo", [](T& t) { t.openStepOne(); },
       [](T& t) {
         ASSERT_NO_FATAL_FAILURE(t.login(kStepFourPhone, QStringLiteral("001092012343")));
         NavigatorHelper::pushNamed(t.page(), QStringLiteral("/step_four_point_two"));
         ASSERT_TRUE(t.waitIdle());
       },
       "step_four_two_back", true, [](T& t) { t.tap(QStringLiteral("step_four_two_branch_province")); },
       // Under the pick list the page takes the cards in and fetches their pictures.
       {"user-api/lead-auth/public/api/card/images", "banner/gift.png"}},
      {"ReferrerOfTheLead", kPrivate + "daoInfo", [](T& t) { t.openStepOne(); },
       [](T& t) {
         // A lead with every answer on file, its referrer code among them.
         ASSERT_NO_FATAL_FAILURE(t.login(kStepFourPhone, QStringLiteral("001092012323")));
         NavigatorHelper::pushNamed(t.page(), QStringLiteral("/step_four_point_two"));
         ASSERT_TRUE(t.waitIdle());
       },
       "step_four_two_back", true, [](T& t) { t.tap(QStringLiteral("step_four_two_branch_province")); },
       {kPrivate + "cardInfo"}},
      {"ReferrerTyped", kPrivate + "daoInfo",
       [](T& t) {
         ASSERT_NO_FATAL_FAILURE(t.toFourTwo(QStringLiteral("001092012343")));
         t.typeInto(QStringLiteral("step_four_two_dao"), QStringLiteral("DAO001"));
       },
       [](T& t) {
         // The lookup follows the field's focus loss after a pause.
         t.visibleNamed(QStringLiteral("step_four_two_dao"))->clearFocus();
         ASSERT_TRUE(pumpUntil([&] { return t.backend->heldCount() == 1; }, 3000));
       },
       "step_four_two_back", true, [](T& t) { t.tap(QStringLiteral("step_four_two_branch_province")); }},
      {"FourTwoSubmit", kPrivate + "stepFourSubmit",
       [](T& t) {
         ASSERT_NO_FATAL_FAILURE(t.toFourTwo(QStringLiteral("001092012343")));
         t.fillFourTwo();
       },
       [](T& t) { t.tap(QStringLiteral("step_four_two_continue")); }, "step_four_two_back", true,
       [](T& t) { t.tap(QStringLiteral("step_four_two_branch_province")); }},
      {"FinalCodeRequest", kPrivate + "registerOTP", [](T& t) { ASSERT_NO_FATAL_FAILURE(t.toConfirm()); },
       [](T& t) { t.tap(QStringLiteral("step_four_confirm_ok")); }, "step_four_confirm_cancel", true,
       [](T& t) {
         t.follow(QStringLiteral("step_four_confirm_contract"), QStringLiteral("contract"));
         ASSERT_TRUE(pumpUntil([&] { return t.requestsTo("contract?token=") == 1; }));  // the page it shows
       }},
      // The final code's confirmation holds the way out while it runs.
      {"FinalCodeAgain", kPrivate + "registerOTP", [](T& t) { ASSERT_NO_FATAL_FAILURE(t.toFinalCode()); },
       // What "Gửi lại mã OTP" runs once its countdown has ended.
       [](T& t) { t.stepOne().resendOtpStepFour(t.page()); }, "otp_back", true, nullptr},

      // Host captures.
      {"HostCardFront", "rest/v1/services/parse?parseType=LegalIdFront",
       [](T& t) { ASSERT_NO_FATAL_FAILURE(t.openCapture(QStringLiteral("/capture_front_id"))); },
       [](T& t) { ASSERT_NO_FATAL_FAILURE(t.captureHostCard()); }, "capture_front_back", true, nullptr},
      // The back screen stands alone on the stack: the phone's back action has nothing to close.
      {"HostCardBack", "rest/v1/services/parse?parseType=LegalIdBack",
       [](T& t) { ASSERT_NO_FATAL_FAILURE(t.toHostBackCard()); },
       [](T& t) { ASSERT_NO_FATAL_FAILURE(t.captureHostCard()); }, "capture_back_back", false, nullptr},
      {"HostFace", "rest/v1/services/liveness",
       [](T& t) { ASSERT_NO_FATAL_FAILURE(t.openCapture(QStringLiteral("/capture_liveness"))); },
       [](T& t) { ASSERT_NO_FATAL_FAILURE(t.recordHostFace()); }, "capture_liveness_close", true, nullptr},
  };
  return table;
}

bool endpointIs(const std::string& target, const std::string& path) {
  const std::string plain = target.substr(target.find_first_not_of('/'));
  return plain.rfind(path, 0) == 0;
}

TEST_P(HeldAnswers, NothingNavigatesShowsOrIsSentAfterTheScreenWasLeft) {
  const Case& c = GetParam();
  const Row& row = *c.row;
  ASSERT_NO_FATAL_FAILURE(row.reach(*this));
  settle();
  backend->setFault(row.path, sim::Fault::Hold, 1);
  const size_t requestsBefore = backend->requests().size();
  ASSERT_NO_FATAL_FAILURE(row.ask(*this));
  ASSERT_TRUE(pumpUntil([&] { return backend->heldCount() == 1; }, 20000)) << "the request never went out";
  settle();
  QPointer<QWidget> asking = page();

  ASSERT_NO_FATAL_FAILURE(leave(c));
  ASSERT_FALSE(Navigator::isCurrent(asking)) << "the screen was not left";
  ASSERT_TRUE(pumpUntil([&] {
    settle();
    return onlyTheHeldOneOnItsWay();
  }));
  const QStringList routes = nav->routeNames();
  const QStringList history = NavigatorHelper::routingHistory();
  QWidget* shown = page();
  const size_t requests = backend->requests().size();
  const size_t calls = host.calls.size();
  const size_t shownToasts = toasts.size();

  backend->releaseHeld();
  ASSERT_TRUE(pumpUntil([&] {
    settle();
    return quiet();
  }, 20000));
  advance(1000);  // timers an answer might start (toast callbacks, delays)
  settle();

  EXPECT_EQ(nav->routeNames(), routes);
  EXPECT_EQ(NavigatorHelper::routingHistory(), history);
  EXPECT_EQ(page(), shown);
  for (size_t i = shownToasts; i < toasts.size(); ++i) ADD_FAILURE() << "toast: " << toasts[i].message.toStdString();
  const auto all = backend->requests();
  EXPECT_GE(requests, requestsBefore + 1);
  for (size_t i = requests; i < all.size(); ++i) {
    const bool allowed = std::any_of(row.mayFollow.begin(), row.mayFollow.end(),
                                     [&](const std::string& p) { return endpointIs(all[i].target, p); });
    if (!allowed) ADD_FAILURE() << "sent: " << all[i].target;
  }
  for (size_t i = calls; i < host.calls.size(); ++i) {
    const ModuleCall& call = host.calls[i];
    if (call.channel != QLatin1String("event") || !row.mayReport.contains(call.method))
      ADD_FAILURE() << "told the host: " << call.channel.toStdString() << " " << call.method.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(EveryRequest, HeldAnswers, ::testing::ValuesIn(cases()), [](const auto& info) {
  const Case& c = info.param;
  const char* way = c.way == Way::Control ? "Control" : c.way == Way::PhoneBack ? "PhoneBack" : "Link";
  return std::string(c.row->name) + "_" + way;
});

}  // namespace
