// Every request of the journey and of the host captures, its answer held by the simulated back
// end while the person leaves the screen that asked in each way a person can, then released:
// nothing navigates, nothing shows, and nothing is sent but what the answer's own operation may
// still send for a screen that was left. And while the person has only opened another page over
// that screen (the fee page, a pick list, the contract, the instruction screen), and closed again
// in each way a person closes it: nothing happens under it, and back on the screen the answer
// acts, once, with nothing sent twice.
#include <QScrollArea>

#include "apis/api_network.h"
#include "apis/step_four_api.h"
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
#include "step_four/components/searchable_list/ekyc_searchable_list.h"
#include "step_four/confirm/ekyc_step_four_confirm.h"
#include "step_three/ekyc_step_three_card_camera.h"
#include "step_three/ekyc_step_three_liveness.h"
#include "step_three/ekyc_step_three_liveness_notifier.h"
#include "step_three/ekyc_step_three_liveness_prompts.h"
#include "support/fake_clock.h"
#include "step_three/screen_camera.h"
#include "step_two/ekyc_step_two_notifier.h"
#include "support/qt_printers.h"
#include "support/ui_driver.h"

using namespace flowtest;

namespace {

const std::string kPublic = "user-api/lead-auth/public/api/";
const std::string kPrivate = "user-api/lead-auth/private/api/";
const QString kStepFourPhone = QStringLiteral("0912345633");

bool endpointIs(const std::string& target, const std::string& path) {
  const std::string plain = target.substr(target.find_first_not_of('/'));
  return plain.rfind(path, 0) == 0;
}

// The ways a person leaves a screen.
enum class Way {
  Control,    // the screen's own way back: back icon, ×, "Quay lại", "Hủy"
  PhoneBack,  // the phone's back action
};

class HeldAnswerTest;

struct Row {
  const char* name;
  std::string path;  // the endpoint whose answer is held
  std::function<void(HeldAnswerTest&)> reach;  // to the screen, ready to ask
  std::function<void(HeldAnswerTest&)> ask;    // what the person does that sends the request
  const char* control;                      // the screen's way back, nullptr when it has none
  bool phoneBack;                           // the phone's back action leaves the screen
  std::vector<std::string> mayFollow = {};  // requests the answer's operation still sends
  QStringList mayReport = {};               // usage events it still sends
};

struct Case {
  const Row* row;
  Way way;
};

// A page a person opens over the screen that asked, and the way back from it; `back` lands on
// the screen without a turn of the event loop.
struct Cover {
  const char* name;
  std::function<void(HeldAnswerTest&)> open;
  std::function<void(HeldAnswerTest&)> back;
};

struct CoveredCase {
  const char* row;  // the request, as the table of rows has it
  Cover cover;
  // What the answer does once the person is back on the screen, checked when all has settled.
  std::function<void(HeldAnswerTest&)> effect;
  QStringList reports = {};  // usage events of the answer, each sent exactly once
  // The control that sends the request, pressed the moment the person is back; none when empty.
  std::function<void(HeldAnswerTest&)> again = {};
  std::vector<std::string> underCover = {};  // requests that may go out while the cover is open
};
void PrintTo(const CoveredCase& c, std::ostream* os) { *os << c.row << " " << c.cover.name; }
void PrintTo(const Case& c, std::ostream* os) { *os << c.row->name << " " << int(c.way); }

class HeldAnswerTest : public JourneyTest {
 public:
  HeldAnswerTest() {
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
  }
  void TearDown() override {
    backend->releaseHeld();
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
    ASSERT_TRUE(UiDriver::isReachable(w))
        << name.toStdString() << " lies under " << UiDriver::tapTarget(w)->objectName().toStdString();
    UiDriver::click(w);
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
    if (loaded) {
      ASSERT_NO_FATAL_FAILURE(waitFourTwo());
    }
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
  // Every final code the back end gives the lead, asked for beside the screens.
  void useUpFinalCodes() {
    for (bool refused = false; !refused;) {
      std::optional<Result<StepOneResponseModel>> answer;
      StepFourApi(nullptr).registerOTPFinalStep(nullptr, [&](Result<StepOneResponseModel> r) { answer = r; });
      ASSERT_TRUE(pumpUntil([&] { return answer.has_value(); }));
      ASSERT_TRUE(answer->ok()) << answer->error().toStdString();
      refused = (*answer)->status != QLatin1String("SUCCESS");
      ASSERT_LE(requestsTo("registerOTP"), 20);
    }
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
    advance(600);
    ASSERT_TRUE(pumpUntil([screen] { return screen->camera()->isCameraInitialized(); }));
    screen->onFaceLivenessCallback(true, QStringLiteral("VALID"), QString());
    tap(QStringLiteral("capture_liveness_record"));
    auto& state = lookupState<CaptureLivenessNotifier>();
    ASSERT_TRUE(pumpUntil([&] { return state.captureButtonState() == CaptureLivenessNotifier::kRecording; }));
    QImage crop(120, 160, QImage::Format_RGB32);
    crop.fill(0xFF808080);
    screen->onFaceDetectionCallback({}, crop, true, QStringLiteral("VALID"), QString(), 0);  // the selfie
    advance(8000);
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
    }
  }

  // No transfer on its way and no answer held.
  bool quiet() const {
    return backend->heldCount() == 0 && ApiNetwork::inFlight().empty();
  }

  // A quiet moment: nothing on its way but the held answer.
  bool onlyTheHeldOneOnItsWay() const {
    return backend->heldCount() == 1 && ApiNetwork::inFlight().size() == 1;
  }

  static const std::vector<Row>& rows();
  static const Row& row(const char* name);
  static const std::vector<CoveredCase>& coveredCases();

  // A click on the visible widget of that name with no turn of the event loop before or after
  // it, as a quick finger would give it; nothing when the person cannot see it.
  void clickNow(const QString& name) {
    if (QWidget* w = visibleNamed(name)) QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  }
  int toastsSaying(const QString& message) const {
    int n = 0;
    for (size_t i = toastsAtAsk; i < toasts.size(); ++i) n += toasts[i].message == message;
    return n;
  }
  int eventsSince(const QString& name) const {
    int n = 0;
    for (size_t i = callsAtAsk; i < host.calls.size(); ++i)
      n += host.calls[i].channel == QLatin1String("event") && host.calls[i].method == name;
    return n;
  }
  // The screen of `row` reached and its request sent, its answer held.
  void askHeld(const Row& row) {
    ASSERT_NO_FATAL_FAILURE(row.reach(*this));
    settle();
    backend->setFault(row.path, sim::Fault::Hold, 1);
    requestsAtAsk = backend->requests().size();
    toastsAtAsk = toasts.size();
    callsAtAsk = host.calls.size();
    ASSERT_NO_FATAL_FAILURE(row.ask(*this));
    ASSERT_TRUE(pumpUntil([&] { return backend->heldCount() == 1; }, 20000)) << "the request never went out";
    settle();
  }
  // What the page stack, the host and the back end had seen when the held answer was let go.
  struct Seen {
    QStringList routes, history;
    QWidget* page = nullptr;
    size_t requests = 0, calls = 0, toasts = 0;
  };
  // Lets the held answer go once nothing else is on its way, and waits until it has acted.
  Seen releaseTheAnswer() {
    Seen seen;
    EXPECT_TRUE(pumpUntil([&] {
      settle();
      if (!onlyTheHeldOneOnItsWay()) return false;
      // An answer that came in the last turn may have queued work that sends (a page built
      // anew fetching its pictures): quiet only if it still is a turn later.
      settle();
      return onlyTheHeldOneOnItsWay();
    }));
    seen = {nav->routeNames(), NavigatorHelper::routingHistory(), page(), backend->requests().size(),
            host.calls.size(), toasts.size()};
    backend->releaseHeld();
    EXPECT_TRUE(pumpUntil([&] {
      settle();
      return quiet();
    }, 20000));
    advance(1000);  // timers an answer might start (toast callbacks, delays)
    settle();
    return seen;
  }
  // Since `seen`: the same pages and history, no toast, no request but `mayFollow`, nothing told
  // the host but the events `mayReport`.
  void expectNothingSince(const Seen& seen, const std::vector<std::string>& mayFollow, const QStringList& mayReport) {
    EXPECT_EQ(nav->routeNames(), seen.routes);
    EXPECT_EQ(NavigatorHelper::routingHistory(), seen.history);
    EXPECT_EQ(page(), seen.page);
    for (size_t i = seen.toasts; i < toasts.size(); ++i) ADD_FAILURE() << "toast: " << toasts[i].message.toStdString();
    const auto all = backend->requests();
    for (size_t i = seen.requests; i < all.size(); ++i) {
      const bool allowed = std::any_of(mayFollow.begin(), mayFollow.end(),
                                       [&](const std::string& p) { return endpointIs(all[i].target, p); });
      if (!allowed) ADD_FAILURE() << "sent: " << all[i].target;
    }
    for (size_t i = seen.calls; i < host.calls.size(); ++i) {
      const ModuleCall& call = host.calls[i];
      if (call.channel != QLatin1String("event") || !mayReport.contains(call.method))
        ADD_FAILURE() << "told the host: " << call.channel.toStdString() << " " << call.method.toStdString();
    }
  }

  size_t requestsAtAsk = 0;
  size_t toastsAtAsk = 0;
  size_t callsAtAsk = 0;

  SimCameraService cameras;
  FakeSoundPlayers sounds;
  FakeClock clock;
};

std::vector<Case> cases() {
  std::vector<Case> out;
  for (const Row& r : HeldAnswerTest::rows()) {
    if (r.control) out.push_back({&r, Way::Control});
    if (r.phoneBack) out.push_back({&r, Way::PhoneBack});
  }
  return out;
}

const std::vector<Row>& HeldAnswerTest::rows() {
  using T = HeldAnswerTest;
  static const std::vector<Row> table = {
      // Step one and its code.
      {"Register", kPublic + "register",
       [](T& t) {
         t.openStepOne();
         t.typeInto(QStringLiteral("step_one_phone_input"), QStringLiteral("0912345678"));
         t.typeInto(QStringLiteral("step_one_id_input"), QStringLiteral("001092012341"));
       },
       [](T& t) { t.tap(QStringLiteral("step_one_continue")); }, "step_one_back", false},
      {"ChangePhone", kPublic + "update-phone",
       [](T& t) {
         t.openStepOne();
         t.typeInto(QStringLiteral("step_one_phone_input"), QStringLiteral("0912345678"));
         t.typeInto(QStringLiteral("step_one_id_input"), QStringLiteral("001092012342"));
         t.tap(QStringLiteral("step_one_continue"));
         ASSERT_TRUE(pumpUntil([&] { return t.visibleNamed(QStringLiteral("alert_dialog_lead_02_button_0")); }));
       },
       [](T& t) { t.tap(QStringLiteral("alert_dialog_lead_02_button_0")); }, "step_one_back", false},
      {"FirstCode", kPublic + "confirmOTP",
       [](T& t) {
         t.openStepOne();
         t.reachOtp(QStringLiteral("0912345678"), QStringLiteral("001092012341"));
         t.typeInto(QStringLiteral("otp_input"), QStringLiteral("123456"));
       },
       [](T& t) { t.tap(QStringLiteral("otp_continue")); }, "otp_back", true},
      {"FirstCodeAgain", kPublic + "register",
       [](T& t) {
         t.openStepOne();
         t.reachOtp(QStringLiteral("0912345678"), QStringLiteral("001092012341"));
       },
       // What "Gửi lại mã OTP" runs once its countdown has ended.
       [](T& t) { t.stepOne().resendOtp(t.page()); }, "otp_back", true},

      // Step two.
      {"PhoneNumberAsAccount", kPrivate + "select/special-account",
       [](T& t) { ASSERT_NO_FATAL_FAILURE(t.toStepTwo()); },
       [](T& t) { t.tap(QStringLiteral("step_two_main_button")); }, "ekycStepIndicatorBack", true},
      {"SpecialNumberSearch", kPrivate + "search/special-account",
       [](T& t) { ASSERT_NO_FATAL_FAILURE(t.toTailSearch()); },
       [](T& t) { t.tap(QStringLiteral("step_two_main_button")); }, "ekycStepIndicatorBack", true},
      // No digits: the back end refuses the search.
      {"SpecialNumberRefused", kPrivate + "search/special-account",
       [](T& t) {
         ASSERT_NO_FATAL_FAILURE(t.toStepTwo());
         t.tap(QStringLiteral("step_two_radio_tail"));
       },
       [](T& t) { t.tap(QStringLiteral("step_two_main_button")); }, "ekycStepIndicatorBack", true},
      {"SpecialNumberChosen", kPrivate + "select/special-account",
       [](T& t) { ASSERT_NO_FATAL_FAILURE(t.toFoundNumbers()); }, [](T& t) { t.selectFirstNumber(); },
       "ekycStepIndicatorBack", true},
      {"OrdinaryNumber", kPrivate + "un-selected/special-account",
       [](T& t) { ASSERT_NO_FATAL_FAILURE(t.toStepTwo()); },
       [](T& t) { t.tap(QStringLiteral("step_two_decline")); }, "ekycStepIndicatorBack", true},

      // Step three.
      {"CardFront", kPrivate + "pid/front",
       [](T& t) { ASSERT_NO_FATAL_FAILURE(t.toStepThree({"/step_three"}, "/step_three_front_camera")); },
       [](T& t) { t.captureCard(SimCardPictures::Kind::Front); }, "step_three_front_camera_back", true},
      {"CardBack", kPrivate + "pid/back",
       [](T& t) {
         ASSERT_NO_FATAL_FAILURE(
             t.toStepThree({"/step_three", "/step_three_front_camera_review"}, "/step_three_back_camera"));
       },
       [](T& t) { t.captureCard(SimCardPictures::Kind::Back); }, "step_three_back_camera_back", true},
      // Without the instruction screen in the history, × opens it anew over this screen.
      {"FaceVideo", kPrivate + "pid/liveness",
       [](T& t) {
         ASSERT_NO_FATAL_FAILURE(t.toStepThree({"/step_three_back_camera_review"}, "/step_three_liveness"));
       },
       [](T& t) { ASSERT_NO_FATAL_FAILURE(t.recordFaceVideo()); }, "step_three_liveness_close", true, {},
       {"REGISTER_eKYC_VIDEO"}},

      // Step four. The loads of 4.1 and 4.2 run behind the loading veil, which takes every tap
      // and the back action: a person cannot leave before the lead data is in.
      {"FourOneSubmit", kPrivate + "additional/information",
       [](T& t) { ASSERT_NO_FATAL_FAILURE(t.toFourOne()); },
       [](T& t) { t.tap(QStringLiteral("step_four_one_continue")); }, "ekycStepIndicatorBack", true, {},
       {"REGISTER_eKYC_INFORMATION_CONFIRM"}},
      {"CardCatalogue", kPrivate + "cardInfo", [](T& t) { t.openStepOne(); },
       [](T& t) {
         ASSERT_NO_FATAL_FAILURE(t.login(kStepFourPhone, QStringLiteral("001092012343")));
         NavigatorHelper::pushNamed(t.page(), QStringLiteral("/step_four_point_two"));
         ASSERT_TRUE(t.waitIdle());
       },
       "step_four_two_back", true},
      {"ReferrerOfTheLead", kPrivate + "daoInfo", [](T& t) { t.openStepOne(); },
       [](T& t) {
         // A lead with every answer on file, its referrer code among them.
         ASSERT_NO_FATAL_FAILURE(t.login(kStepFourPhone, QStringLiteral("001092012323")));
         NavigatorHelper::pushNamed(t.page(), QStringLiteral("/step_four_point_two"));
         ASSERT_TRUE(t.waitIdle());
       },
       "step_four_two_back", true, {kPrivate + "cardInfo"}},
      {"ReferrerTyped", kPrivate + "daoInfo",
       [](T& t) {
         ASSERT_NO_FATAL_FAILURE(t.toFourTwo(QStringLiteral("001092012343")));
         t.typeInto(QStringLiteral("step_four_two_dao"), QStringLiteral("DAO001"));
       },
       [](T& t) {
         // The lookup follows the field's focus loss after a pause.
         t.visibleNamed(QStringLiteral("step_four_two_dao"))->clearFocus();
         t.advance(700);
         ASSERT_TRUE(pumpUntil([&] { return t.backend->heldCount() == 1; }, 3000));
       },
       "step_four_two_back", true},
      {"FourTwoSubmit", kPrivate + "stepFourSubmit",
       [](T& t) {
         ASSERT_NO_FATAL_FAILURE(t.toFourTwo(QStringLiteral("001092012343")));
         t.fillFourTwo();
       },
       [](T& t) { t.tap(QStringLiteral("step_four_two_continue")); }, "step_four_two_back", true},
      {"FinalCodeRequest", kPrivate + "registerOTP", [](T& t) { ASSERT_NO_FATAL_FAILURE(t.toConfirm()); },
       [](T& t) { t.tap(QStringLiteral("step_four_confirm_ok")); }, "step_four_confirm_cancel", true},
      // The lead has had every final code the back end gives.
      {"FinalCodeRefused", kPrivate + "registerOTP",
       [](T& t) {
         ASSERT_NO_FATAL_FAILURE(t.toConfirm());
         ASSERT_NO_FATAL_FAILURE(t.useUpFinalCodes());
       },
       [](T& t) { t.tap(QStringLiteral("step_four_confirm_ok")); }, "step_four_confirm_cancel", true},
      // The final code's confirmation holds the way out while it runs.
      {"FinalCodeAgain", kPrivate + "registerOTP", [](T& t) { ASSERT_NO_FATAL_FAILURE(t.toFinalCode()); },
       // What "Gửi lại mã OTP" runs once its countdown has ended.
       [](T& t) { t.stepOne().resendOtpStepFour(t.page()); }, "otp_back", true},

      // Host captures.
      {"HostCardFront", "rest/v1/services/parse?parseType=LegalIdFront",
       [](T& t) { ASSERT_NO_FATAL_FAILURE(t.openCapture(QStringLiteral("/capture_front_id"))); },
       [](T& t) { ASSERT_NO_FATAL_FAILURE(t.captureHostCard()); }, "capture_front_back", true},
      // The back screen stands alone on the stack: the phone's back action has nothing to close.
      {"HostCardBack", "rest/v1/services/parse?parseType=LegalIdBack",
       [](T& t) { ASSERT_NO_FATAL_FAILURE(t.toHostBackCard()); },
       [](T& t) { ASSERT_NO_FATAL_FAILURE(t.captureHostCard()); }, "capture_back_back", false},
      {"HostFace", "rest/v1/services/liveness",
       [](T& t) { ASSERT_NO_FATAL_FAILURE(t.openCapture(QStringLiteral("/capture_liveness"))); },
       [](T& t) { ASSERT_NO_FATAL_FAILURE(t.recordHostFace()); }, "capture_liveness_close", true},
  };
  return table;
}

const Row& HeldAnswerTest::row(const char* name) {
  for (const Row& r : rows())
    if (std::string_view(r.name) == name) return r;
  ADD_FAILURE() << "no row " << name;
  return rows().front();
}

class HeldAnswers : public HeldAnswerTest, public ::testing::WithParamInterface<Case> {};

TEST_P(HeldAnswers, NothingNavigatesShowsOrIsSentAfterTheScreenWasLeft) {
  const Case& c = GetParam();
  const Row& row = *c.row;
  ASSERT_NO_FATAL_FAILURE(askHeld(row));
  QPointer<QWidget> asking = page();

  ASSERT_NO_FATAL_FAILURE(leave(c));
  ASSERT_FALSE(Navigator::isCurrent(asking)) << "the screen was not left";
  const Seen seen = releaseTheAnswer();
  EXPECT_GE(seen.requests, requestsAtAsk + 1);
  expectNothingSince(seen, row.mayFollow, row.mayReport);
}

INSTANTIATE_TEST_SUITE_P(EveryRequest, HeldAnswers, ::testing::ValuesIn(cases()), [](const auto& info) {
  const Case& c = info.param;
  const char* way = c.way == Way::Control ? "Control" : "PhoneBack";
  return std::string(c.row->name) + "_" + way;
});

// ---- Covered: a page opened over the screen while its answer is held ----

const std::vector<CoveredCase>& HeldAnswerTest::coveredCases() {
  using T = HeldAnswerTest;
  const Cover feePage{"FeePage",
                      [](T& t) {
                        t.tap(QStringLiteral("step_two_fee_link"));
                        ASSERT_NE(t.visibleNamed(QStringLiteral("fee_detail_modal")), nullptr);
                      },
                      [](T& t) { t.clickNow(QStringLiteral("fee_close")); }};
  auto pickList = [](const char* chooser, bool phoneBack) {
    return Cover{phoneBack ? "PickListPhoneBack" : "PickList",
                 [chooser](T& t) {
                   t.tap(QString::fromLatin1(chooser));
                   ASSERT_NE(t.visibleNamed(QStringLiteral("searchable_list")), nullptr);
                 },
                 [phoneBack](T& t) {
                   if (phoneBack)
                     t.nav->back();
                   else
                     t.clickNow(QStringLiteral("searchable_list_back"));
                 }};
  };
  const Cover fourOneList = pickList("step_four_one_permanent_province", false);
  // Closed by a pick, which the page takes before the answer acts.
  const Cover fourOneListPicked{"PickListPicked",
                                [](T& t) {
                                  t.tap(QStringLiteral("step_four_one_permanent_province"));
                                  ASSERT_NE(t.visibleNamed(QStringLiteral("searchable_list")), nullptr);
                                },
                                [](T& t) {
                                  if (auto* list = qobject_cast<EKycSearchableList*>(t.page())) list->pickRow(1);
                                }};
  const Cover fourTwoList = pickList("step_four_two_branch_province", true);
  const Cover fourTwoListBackRow = pickList("step_four_two_branch_province", false);
  const Cover contract{"Contract",
                       [](T& t) {
                         t.follow(QStringLiteral("step_four_confirm_contract"), QStringLiteral("contract"));
                         ASSERT_TRUE(t.waitRoute(QStringLiteral("/ekyc_contract")));
                         ASSERT_TRUE(pumpUntil([&] { return t.requestsTo("contract?token=") == 1; }));
                       },
                       [](T& t) { t.clickNow(QStringLiteral("contract_agree")); }};
  const Cover contractPhoneBack{"ContractPhoneBack", contract.open, [](T& t) { t.nav->back(); }};
  // × opens the instruction screen over the face video screen when it is not in the history.
  const Cover instruction{"Instruction",
                          [](T& t) {
                            t.tap(QStringLiteral("step_three_liveness_close"));
                            ASSERT_EQ(t.topRoute(), QStringLiteral("/step_three_liveeness_instruction"));
                          },
                          [](T& t) { t.nav->back(); }};
  auto pressNow = [](const char* name) { return [name](T& t) { t.clickNow(QString::fromLatin1(name)); }; };
  auto onRoute = [](const char* route) {
    return [route](T& t) { EXPECT_TRUE(t.waitRoute(QString::fromLatin1(route))) << t.topRoute().toStdString(); };
  };
  const QStringList numberInput = {"REGISTER_ESODEP_NUMBER_INPUT", "REGISTER_ESODEP_NUMBER_INPUT_INS_ADJ"};
  auto referrerNamed = [](T& t) {
    ASSERT_TRUE(pumpUntil([&] { return !t.stepFour().daoName().isEmpty(); }));
    settle();
    auto* name = qobject_cast<QLabel*>(t.visibleNamed(QStringLiteral("step_four_two_dao_name")));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), t.stepFour().daoName());
  };

  auto finalCodeRefusedShown = [](T& t) {
    EXPECT_EQ(t.toastsSaying(QStringLiteral("Quý khách đã hết lượt gửi OTP")), 1);
    EXPECT_FALSE(t.stepFour().isRegisteringOtp());
    EXPECT_NE(t.visibleNamed(QStringLiteral("step_four_confirm_ok")), nullptr);
  };

  static const std::vector<CoveredCase> table = {
      {"PhoneNumberAsAccount", feePage, onRoute("/step_three"), numberInput, pressNow("step_two_main_button")},
      {"SpecialNumberSearch", feePage,
       [](T& t) {
         const auto& numbers = lookupState<EKycStepTwoNotifier>().accountList();
         ASSERT_FALSE(numbers.isEmpty());
         EXPECT_NE(t.visibleNamed(QStringLiteral("account_select_") + numbers.first().accountNumber), nullptr);
         EXPECT_EQ(t.topRoute(), QStringLiteral("/step_two"));
       },
       numberInput, pressNow("step_two_main_button")},
      {"SpecialNumberRefused", feePage,
       [](T& t) {
         EXPECT_EQ(t.toastsSaying(QStringLiteral("Số tài khoản tìm kiếm không hợp lệ")), 1);
         EXPECT_FALSE(lookupState<EKycStepTwoNotifier>().isBusy());
         EXPECT_EQ(t.topRoute(), QStringLiteral("/step_two"));
       },
       {}, pressNow("step_two_main_button")},
      {"SpecialNumberChosen", feePage, onRoute("/step_three"), {"REGISTER_ESODEP_CHOOSE_ACCOUNT"},
       [](T& t) {
         t.clickNow(QStringLiteral("account_select_") +
                    lookupState<EKycStepTwoNotifier>().accountList().first().accountNumber);
       }},
      // While it waits the link gives way to a spinner: there is nothing to press again.
      {"OrdinaryNumber", feePage, onRoute("/step_three"), numberInput, pressNow("step_two_decline")},
      {"FourOneSubmit", fourOneList, onRoute("/step_four_point_two"), {"REGISTER_eKYC_INFORMATION_CONFIRM"},
       pressNow("step_four_one_continue")},
      {"FourOneSubmit", fourOneListPicked, onRoute("/step_four_point_two"), {"REGISTER_eKYC_INFORMATION_CONFIRM"},
       pressNow("step_four_one_continue")},
      // Under the pick list the page takes the cards in and fetches their pictures.
      {"CardCatalogue", fourTwoList,
       [](T& t) {
         EXPECT_TRUE(t.stepFour().isCardsLoaded());
         EXPECT_TRUE(pumpUntil([&] { return t.visibleNamed(QStringLiteral("single_card")) != nullptr; }));
       },
       {}, {}, {"user-api/lead-auth/public/api/card/images", "banner/gift.png"}},
      {"ReferrerOfTheLead", fourTwoList, referrerNamed, {}, {}, {kPrivate + "cardInfo"}},
      {"ReferrerTyped", fourTwoListBackRow, referrerNamed},
      {"FourTwoSubmit", fourTwoList,
       [](T& t) {
         EXPECT_TRUE(pumpUntil([&] { return t.visibleNamed(QStringLiteral("step_four_confirm_ok")) != nullptr; }));
       },
       {}, pressNow("step_four_two_continue")},
      {"FinalCodeRequest", contract, onRoute("/otp_step_four"), {}, pressNow("step_four_confirm_ok")},
      {"FinalCodeRequest", contractPhoneBack, onRoute("/otp_step_four"), {}, pressNow("step_four_confirm_ok")},
      {"FinalCodeRefused", contract, finalCodeRefusedShown, {}, pressNow("step_four_confirm_ok")},
      {"FinalCodeRefused", contractPhoneBack, finalCodeRefusedShown, {}, pressNow("step_four_confirm_ok")},
      {"FaceVideo", instruction, onRoute("/step_four_point_one"), {"REGISTER_eKYC_VIDEO"}},
  };
  return table;
}

// Each case on each phone platform the module behaves as.
class HeldUnderCover : public HeldAnswerTest,
                       public ::testing::WithParamInterface<std::tuple<CoveredCase, TargetPlatform>> {
 public:
  HeldUnderCover() { platform = std::get<1>(GetParam()); }
};

TEST_P(HeldUnderCover, ActsOnceWhenThePersonIsBackAndNothingIsSentTwice) {
  const CoveredCase& c = std::get<0>(GetParam());
  const Row& row = HeldAnswerTest::row(c.row);
  ASSERT_NO_FATAL_FAILURE(askHeld(row));
  QPointer<QWidget> asking = page();

  ASSERT_NO_FATAL_FAILURE(c.cover.open(*this));
  ASSERT_EQ(Navigator::standing(asking), Navigator::Standing::Covered);
  const Seen seen = releaseTheAnswer();
  {
    SCOPED_TRACE("under the cover");
    expectNothingSince(seen, c.underCover, row.mayReport);
  }

  // Back on the screen, and at that very moment the control that sent the request once more.
  c.cover.back(*this);
  ASSERT_EQ(page(), asking.data()) << "not back on the screen that asked";
  if (c.again) c.again(*this);
  ASSERT_TRUE(pumpUntil([&] {
    settle();
    return quiet();
  }, 20000));
  advance(1000);
  settle();
  ASSERT_NO_FATAL_FAILURE(c.effect(*this));
  const auto all = backend->requests();
  const auto sends = std::count_if(all.begin() + static_cast<std::ptrdiff_t>(requestsAtAsk), all.end(),
                                   [&](const sim::RecordedRequest& r) { return endpointIs(r.target, row.path); });
  EXPECT_EQ(sends, 1) << "sent again";
  for (const QString& event : c.reports) EXPECT_EQ(eventsSince(event), 1) << event.toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryCover, HeldUnderCover,
                         ::testing::Combine(::testing::ValuesIn(HeldAnswerTest::coveredCases()),
                                            ::testing::Values(TargetPlatform::Android, TargetPlatform::iOS,
                                                              TargetPlatform::Other)),
                         [](const auto& info) {
                           const CoveredCase& c = std::get<0>(info.param);
                           return std::string(c.row) + "_" + c.cover.name + "_" +
                                  PlatformQuery::name(std::get<1>(info.param)).toStdString();
                         });

}  // namespace
