#include <QFileInfo>
#include <QLabel>
#include <atomic>

#include "card_validation/card_validation.h"
#include "components/bounded_text.h"
#include "helpers/shown_text.h"
#include "step_three/card_check_messages.h"
#include "backend_sim/scenarios.h"
#include "step_three/ekyc_step_three_card_camera.h"
#include "step_three/step_three_widgets.h"
#include "step_three_fixture.h"
#include "support/capture_stills.h"
#include "support/raw_http_server.h"
#include "support/screenshot.h"

using namespace stepthree;
using vision::CardValidationClass;

namespace {

const QString kFrontRoute = QStringLiteral("/step_three_front_camera");
const QString kBackRoute = QStringLiteral("/step_three_back_camera");
const std::string kFrontPath = "user-api/lead-auth/private/api/pid/front";
const std::string kBackPath = "user-api/lead-auth/private/api/pid/back";

class CardCamera : public StepThreeTest {
 protected:
  // The card screen with its camera open and one frame of `kind` delivered.
  EKycStepThreeCardCamera* openCamera(const QString& route, SimCardPictures::Kind kind) {
    cameras.setPictures(CameraLensDirection::Back, {SimCardPictures::draw(kind)});
    auto* screen = open<EKycStepThreeCardCamera>(route);
    EXPECT_NE(screen, nullptr);
    if (!screen) return nullptr;
    EXPECT_TRUE(pumpUntil([&] { return screen->camera()->isInitialized(); }));
    deliverFrame(screen);
    return screen;
  }
  void deliverFrame(EKycStepThreeCardCamera* screen) {
    if (SimCameraController* c = simController(screen->camera())) c->deliverFrame();
    settle();
  }
  void capture(EKycStepThreeCardCamera* screen) {
    tap(screen->side().name + QStringLiteral("_capture"));
  }
  QString errorBoxText(const EKycStepThreeCardCamera* screen) const {
    return labelText(screen->side().name + QStringLiteral("_error"));
  }
  // Waits until the upload of the screen's side has its answer and the busy flag is down.
  bool waitIdle() {
    return pumpUntil([&] { return !cards().isUploadingFront() && !cards().isUploadingBack() && !cards().isLoading(); });
  }
};

// The message table with the real classes: every result the check can give.
TEST(CardCheckMessages, EveryClassHasItsTextAndEventKey) {
  using C = CardValidationClass;
  const QString intoFrame = QStringLiteral("Vui lòng đưa giấy tờ tùy thân vào khung");
  const QString glare = QStringLiteral("Tránh để giấy tờ bị chói sáng hoặc che khuất thông tin");
  struct Row {
    std::optional<C> result;
    QString text;
    QString key;
  };
  std::vector<Row> rows = {
      {C::invalid_background, intoFrame, ""},
      {C::valid_front_CCCD, "Mặt trước CCCD hợp lệ", ""},
      {C::valid_front_CMND, "Mặt trước CMND hợp lệ", ""},
      {C::valid_front_chip, "Mặt trước CCCD găn chíp hợp lệ", ""},
      {C::valid_back_CCCD, "Mặt sau CCCD hợp lệ", ""},
      {C::valid_back_chip, "Mặt sau CCCD găn chíp hợp lệ", ""},
      {C::valid_back_CMND, "Mặt sau CMND hợp lệ", ""},
      {C::valid_PASSPORT, "Hộ chiếu hợp lệ", ""},
      {C::invalid_SIDE, "Hãy sử dụng đúng mặt giấy tờ tùy thân", "Wrong_side"},
      {std::nullopt, "Không tồn tại", ""},
  };
  for (C c : {C::invalid_hand_cover_CCCD_front, C::invalid_hand_cover_CCCD_back, C::invalid_spotlight_CCCD_front,
              C::invalid_spotlight_CCCD_back, C::invalid_hand_cover_CMND_front, C::invalid_hand_cover_CMND_back,
              C::invalid_spotlight_CMND_front, C::invalid_spotlight_CMND_back, C::invalid_hand_cover_CHIP_front,
              C::invalid_hand_cover_CHIP_back, C::invalid_spotlight_CHIP_front, C::invalid_spotlight_CHIP_back})
    rows.push_back({c, glare, "Invalid_ID_Information"});
  for (C c : {C::invalid_cut_edge_CCCD_front, C::invalid_cut_edge_CCCD_back, C::invalid_cut_edge_CMND_front,
              C::invalid_cut_edge_CMND_back, C::invalid_cut_edge_CHIP_front, C::invalid_cut_edge_CHIP_back})
    rows.push_back({c, intoFrame, "Out_Of_Frame"});
  EXPECT_EQ(rows.size(), 28u) << "27 classes and no class";
  for (const Row& row : rows) {
    const CardCheckMessage m = cardCheckMessage(row.result);
    const std::string label = row.result ? vision::CardValidationClassExt::name(*row.result).toStdString() : "none";
    EXPECT_EQ(m.text, row.text) << label;
    EXPECT_EQ(m.eventKey, row.key) << label;
  }
}

// The real card check on the simulated camera's drawn cards, through the screens.
TEST_F(CardCamera, TheRealCheckAcceptsEachSideAndRejectsTheWrongOneOrNone) {
  struct Case {
    QString route;
    SimCardPictures::Kind kind;
    QString error;  // "" : accepted and uploaded
    std::vector<SeenEvent> events;
  } cases[] = {
      {kFrontRoute, SimCardPictures::Kind::Back, "Hãy sử dụng đúng mặt giấy tờ tùy thân",
       {{"REGISTER_eKYC_OCR_CMND_FRONT_precheck_fail", {{"Wrong_side", ""}}}}},
      {kFrontRoute, SimCardPictures::Kind::NoCard, "Vui lòng đưa giấy tờ tùy thân vào khung", {}},
      {kFrontRoute, SimCardPictures::Kind::CutEdge, "Vui lòng đưa giấy tờ tùy thân vào khung",
       {{"REGISTER_eKYC_OCR_CMND_FRONT_precheck_fail", {{"Out_Of_Frame", ""}}}}},
      {kBackRoute, SimCardPictures::Kind::Front, "Hãy sử dụng đúng mặt giấy tờ tùy thân",
       {{"REGISTER_eKYC_OCR_CMND_BACK_precheck_fail", {{"Wrong_side", ""}}}}},
      {kBackRoute, SimCardPictures::Kind::GlareBack, "Tránh để giấy tờ bị chói sáng hoặc che khuất thông tin",
       {{"REGISTER_eKYC_OCR_CMND_BACK_precheck_fail", {{"Invalid_ID_Information", ""}}}}},
      {kFrontRoute, SimCardPictures::Kind::Front, "", {{"reg_ekyc_gttt_start", {}}}},
      {kBackRoute, SimCardPictures::Kind::Back, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route.toStdString() + " " + SimCardPictures::kindName(c.kind).toStdString());
    host.events.clear();
    backend->clearRequests();
    // An accepted picture's upload waits a little, so that what shows while it uploads is seen
    // before the review replaces the screen.
    if (c.error.isEmpty()) {
      backend->setStallMs(800);
      backend->setFault(c.route == kFrontRoute ? kFrontPath : kBackPath, sim::Fault::StallBeforeHeaders, 1);
    }
    EKycStepThreeCardCamera* screen = openCamera(c.route, c.kind);
    ASSERT_NE(screen, nullptr);
    // An accepted picture's upload answer waits a little, so that the upload can be seen.
    backend->setStallMs(300);
    if (c.error.isEmpty()) backend->setFault(c.route == kFrontRoute ? kFrontPath : kBackPath, sim::Fault::StallBeforeHeaders, 1);
    capture(screen);
    EXPECT_EQ(host.events, c.events);
    if (!c.error.isEmpty()) {
      EXPECT_EQ(errorBoxText(screen), c.error);
      EXPECT_TRUE(requestsTo("pid/").empty());
      if (c.kind == SimCardPictures::Kind::Back) saveScreenshot(root.get(), QStringLiteral("step_three_front_wrong_side"));
      NavigatorHelper::pop(screen);
      settle();
      continue;
    }
    // Accepted: the error box is gone, the picture shows in the window while it uploads.
    EXPECT_TRUE(cards().isLoading());
    EXPECT_FALSE(visible(screen->side().name + QStringLiteral("_error")));
    screen = nullptr;  // the review replaces it
    const QString review = c.route + QStringLiteral("_review");
    ASSERT_TRUE(waitRoute(review)) << topRoute().toStdString();
    EXPECT_FALSE(cards().isLoading());
    // The review took the camera screen's place in the stack and in the routing history.
    EXPECT_FALSE(nav->routeNames().contains(c.route));
    EXPECT_EQ(NavigatorHelper::routingHistory().last(), review);
    NavigatorHelper::pop(nav->currentPage());
    settle();
  }
}

TEST_F(CardCamera, UploadsGoOverTheWireAsJpegFileParts) {
  for (const auto& [route, path, file] : {std::tuple{kFrontRoute, kFrontPath, "front.jpeg"}, std::tuple{kBackRoute, kBackPath, "back.jpeg"}}) {
    SCOPED_TRACE(route.toStdString());
    EKycStepThreeCardCamera* screen =
        openCamera(route, route == kFrontRoute ? SimCardPictures::Kind::Front : SimCardPictures::Kind::Back);
    ASSERT_NE(screen, nullptr);
    capture(screen);
    ASSERT_TRUE(waitIdle());
    const auto requests = requestsTo(path);
    ASSERT_EQ(requests.size(), 1u);
    const sim::RecordedRequest& r = requests.front();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/" + path);
    EXPECT_EQ(r.header("Authorization").value_or("").rfind("Bearer sim-jwt-", 0), 0u);
    ASSERT_EQ(r.parts.size(), 1u);
    EXPECT_EQ(r.parts[0].name, "file");
    EXPECT_EQ(r.parts[0].filename, file);
    EXPECT_EQ(r.parts[0].contentType, "file/jpeg");
    ASSERT_GT(r.parts[0].size, 1000u);
    EXPECT_EQ(r.parts[0].content.substr(0, 2), std::string("\xFF\xD8"));  // a JPEG
    // Written first to the module's private directory under the side's fixed name.
    EXPECT_TRUE(QFileInfo::exists(CaptureFiles::path(route == kFrontRoute ? "front.jpg" : "back.jpg")));
    NavigatorHelper::pop(nav->currentPage());
    settle();
  }
  // The read-out of the card never reaches the log in the clear.
  EXPECT_FALSE(log.all().contains(QStringLiteral("NGUYỄN THỊ THU HƯƠNG")));
  EXPECT_FALSE(log.all().contains(QStringLiteral("001092012343")));
  EXPECT_FALSE(log.all().contains(QStringLiteral("10/09/2021")));
}

struct AnswerCase {
  const char* label;
  bool front;
  sim::Fault fault;
  bool review;        // the side's review opens
  const char* error;  // error box text; nullptr: the box stays hidden
  const char* toast;  // red toast; nullptr: none
};

class CardAnswers : public CardCamera, public ::testing::WithParamInterface<AnswerCase> {};

// Every answer branch of both sides, with busy flag and window back to idle on every path.
TEST_P(CardAnswers, EachAnswerLeadsWhereItShould) {
  const AnswerCase& c = GetParam();
  if (c.fault == sim::Fault::StallBeforeHeaders) {
    ApiTimeouts t = ApiTimeouts::current();
    t.pictureHeadersMs = 400;
    ApiTimeouts::setCurrent(t);
  }
  // A dropped connection is sent again once by the network layer: drop every attempt.
  backend->setFault(c.front ? kFrontPath : kBackPath, c.fault, c.fault == sim::Fault::DropConnection ? -1 : 1);
  EKycStepThreeCardCamera* screen =
      openCamera(c.front ? kFrontRoute : kBackRoute, c.front ? SimCardPictures::Kind::Front : SimCardPictures::Kind::Back);
  ASSERT_NE(screen, nullptr);
  capture(screen);
  ASSERT_TRUE(waitIdle());
  settle();
  const QString review = screen ? (c.front ? kFrontRoute : kBackRoute) + QStringLiteral("_review") : QString();
  EXPECT_EQ(topRoute() == review, c.review) << topRoute().toStdString();
  EXPECT_FALSE(c.front ? cards().isCapturedFrontImage() : cards().isCapturedBackImage());
  if (!c.review) {
    ASSERT_EQ(nav->currentPage(), screen);
    QWidget* box = visible(screen->side().name + QStringLiteral("_error"));
    if (c.error) {
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(errorBoxText(screen), QString::fromUtf8(c.error));
      // Drawn, also without a message, and above the controls.
      EXPECT_GT(box->height(), box->fontMetrics().height());
      EXPECT_GT(screen->captureControl()->y(), box->geometry().bottom());
      if (!*c.error) saveScreenshot(root.get(), screen->side().name + QStringLiteral("_refusal_without_message"));
    } else {
      EXPECT_EQ(box, nullptr);
    }
    // The capture control is idle again: the next capture uploads anew.
    EXPECT_FALSE(static_cast<StepThreeCaptureControl*>(screen->captureControl())->isBusy());
  }
  if (c.toast)
    EXPECT_TRUE(sawToast(QString::fromUtf8(c.toast))) << toasts.size();
  else
    EXPECT_TRUE(toasts.empty()) << toasts.front().message.toStdString();
}

const char* kRetryLater = "Đã có lỗi xảy ra vui lòng thử lại sau";

INSTANTIATE_TEST_SUITE_P(
    Branches, CardAnswers,
    ::testing::Values(
        AnswerCase{"FrontRead", true, sim::Fault::None, true, nullptr, nullptr},
        AnswerCase{"FrontFail", true, sim::Fault::StatusFail, false, "Hệ thống đang bận, vui lòng thử lại sau", nullptr},
        AnswerCase{"FrontFailLowerCase", true, sim::Fault::StatusFailLower, false, "Ảnh chụp bị mờ, vui lòng chụp lại", nullptr},
        AnswerCase{"FrontFailWithoutMessage", true, sim::Fault::FailNoMessage, false, "", nullptr},
        AnswerCase{"FrontNoStatus", true, sim::Fault::NoStatus, true, nullptr, nullptr},
        AnswerCase{"FrontTimeOut", true, sim::Fault::StallBeforeHeaders, false,
                   "Không thể kết nối được máy chủ, vui lòng thử lại sau", kRetryLater},
        AnswerCase{"FrontHttp500", true, sim::Fault::Http500Html, false, nullptr, kRetryLater},
        AnswerCase{"FrontNotJson", true, sim::Fault::NotJson, false, nullptr, kRetryLater},
        AnswerCase{"FrontDropped", true, sim::Fault::DropConnection, false, nullptr, kRetryLater},
        AnswerCase{"BackRead", false, sim::Fault::None, true, nullptr, nullptr},
        AnswerCase{"BackFail", false, sim::Fault::StatusFail, false, "Hệ thống đang bận, vui lòng thử lại sau", nullptr},
        AnswerCase{"BackFailLowerCaseIsRead", false, sim::Fault::StatusFailLower, true, nullptr, nullptr},
        AnswerCase{"BackNoStatus", false, sim::Fault::NoStatus, true, nullptr, nullptr},
        AnswerCase{"BackTimeOut", false, sim::Fault::StallBeforeHeaders, false,
                   "Không thể kết nối được máy chủ, vui lòng thử lại sau", kRetryLater},
        AnswerCase{"BackHttp500", false, sim::Fault::Http500Html, false, nullptr, kRetryLater},
        // A success under another HTTP status is refused, and its success message is no reason to give.
        AnswerCase{"FrontSuccessUnder201", true, sim::Fault::Created201, false, kRetryLater, kRetryLater},
        AnswerCase{"FrontSuccessUnder302", true, sim::Fault::Found302, false, kRetryLater, kRetryLater},
        AnswerCase{"BackSuccessUnder201", false, sim::Fault::Created201, false, kRetryLater, kRetryLater},
        AnswerCase{"BackSuccessUnder302", false, sim::Fault::Found302, false, kRetryLater, kRetryLater},
        AnswerCase{"FrontEmpty204", true, sim::Fault::NoContent204, false, nullptr, kRetryLater}),
    [](const auto& info) { return std::string(info.param.label); });

// A refusal the back end sends with another status is no reading of the card, whatever its body.
TEST_F(CardCamera, AnAnswerWithAnotherHttpStatusNeverOpensTheReview) {
  AppData::instance().setValue(QStringLiteral("JWT"), QStringLiteral("expired-token"));
  EKycStepThreeCardCamera* screen = openCamera(kFrontRoute, SimCardPictures::Kind::Front);
  ASSERT_NE(screen, nullptr);
  capture(screen);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(nav->currentPage(), screen);
  EXPECT_EQ(errorBoxText(screen), QStringLiteral("Phiên đăng nhập đã hết hạn, vui lòng thực hiện lại"));
  EXPECT_TRUE(sawToast(QString::fromUtf8(kRetryLater)));
}

// The code "15-18" decides before the HTTP status does: under any status the teenager goes back
// to step two once the toast with the server's message closes; under a status other than 200 the
// client's own red toast comes first.
TEST_F(CardCamera, TeenagersBackAnswerReturnsToStepTwoWhenTheToastCloses) {
  const struct {
    const char* status;
    sim::Fault fault;
    bool retryToastFirst;
  } statuses[] = {
      {"200", sim::Fault::Teen, false},
      {"400", sim::Fault::Teen400, true},
      {"500", sim::Fault::Teen500, true},
  };
  for (const auto& status : statuses) {
    for (bool stepTwoInHistory : {true, false}) {
      SCOPED_TRACE(std::string("HTTP ") + status.status +
                   (stepTwoInHistory ? ", step two in the history" : ", flow entered at step three"));
      nav->popUntil(QStringLiteral("/step_one"));
      settle();
      NavigatorHelper::clearForTests();
      if (stepTwoInHistory) open(QStringLiteral("/step_two"));
      backend->setFault(kBackPath, status.fault, 1);
      toasts.clear();
      EKycStepThreeCardCamera* screen = openCamera(kBackRoute, SimCardPictures::Kind::Back);
      ASSERT_NE(screen, nullptr);
      capture(screen);
      ASSERT_TRUE(waitIdle());
      settle();
      ASSERT_EQ(toasts.size(), status.retryToastFirst ? 2u : 1u) << toasts.back().message.toStdString();
      if (status.retryToastFirst) {
        EXPECT_EQ(toasts.front().message, QString::fromUtf8(kRetryLater));
        EXPECT_TRUE(toasts.front().error);
      }
      EXPECT_EQ(toasts.back().message, QString::fromUtf8(sim::kTeenMessage));
      EXPECT_EQ(toasts.back().timeoutMs, 4000);
      // Until the toast closes the customer stays; the error box stays hidden.
      EXPECT_EQ(topRoute(), kBackRoute);
      EXPECT_EQ(visible(QStringLiteral("step_three_back_camera_error")), nullptr);
      for (std::size_t i = 0; i < toasts.size() && topRoute() == kBackRoute; ++i) {
        tap(QStringLiteral("toast"));  // the customer dismisses it
        settle();
      }
      ASSERT_TRUE(waitRoute(QStringLiteral("/step_two")));
      EXPECT_EQ(NavigatorHelper::routingHistory().last(), QStringLiteral("/step_two"));
      EXPECT_EQ(nav->routeNames().count(QStringLiteral("/step_two")), 1);
    }
  }
}

TEST_F(CardCamera, APressWhileAnUploadWaitsDoesNothing) {
  backend->setStallMs(600);
  backend->setFault(kFrontPath, sim::Fault::StallBeforeHeaders, 1);
  EKycStepThreeCardCamera* screen = openCamera(kFrontRoute, SimCardPictures::Kind::Front);
  ASSERT_NE(screen, nullptr);
  capture(screen);
  ASSERT_TRUE(cards().isLoading());
  EXPECT_TRUE(static_cast<StepThreeCaptureControl*>(screen->captureControl())->isBusy());
  capture(screen);
  capture(screen);
  // Even with the busy flag cleared (the way back does that) the waiting upload is not doubled.
  cards().setIsLoading(false);
  capture(screen);
  ASSERT_TRUE(waitRoute(QStringLiteral("/step_three_front_camera_review")));
  EXPECT_EQ(requestsTo(kFrontPath).size(), 1u);
}

// The way back (the back icon or the phone's) leaves an upload waiting on a back end that never
// answers it; a new visit of the side gives it up: the module closes its connection, the window
// shows the live camera, the capture control is idle at once and the next press uploads and
// opens the review.
TEST_F(CardCamera, ANewVisitOfASideGivesUpTheUploadLeftBehind) {
  std::atomic<int> requests{0};
  std::atomic<int> toHold{0};
  std::atomic<int> givenUp{0};
  RawHttpServer server([&](RawHttpServer::Connection& c) {
    for (std::string request = c.readRequest(); !request.empty(); request = c.readRequest()) {
      ++requests;
      if (toHold > 0) {
        --toHold;
        c.waitForPeerClose();
        ++givenUp;
        return;
      }
      c.send(RawHttpServer::jsonAnswer(R"({"status":"SUCCESS","code":"0","message":"","data":{}})"));
    }
  });
  ASSERT_TRUE(server.start());
  const ModuleSettings settings = [&] {
    ModuleSettings s = ModuleSettings::current();
    s.devBaseUrl = QString::fromStdString(server.baseUrl());
    return s;
  }();
  ModuleSettings::setCurrent(settings);
  auto isBusy = [](EKycStepThreeCardCamera* screen) {
    return static_cast<StepThreeCaptureControl*>(screen->captureControl())->isBusy();
  };
  for (const bool front : {true, false}) {
    for (const bool phoneBack : {false, true}) {
      SCOPED_TRACE(std::string(front ? "front" : "back") + (phoneBack ? ", the phone's back" : ", the back icon"));
      requests = 0;
      toHold = 1;
      givenUp = 0;
      const QString route = front ? kFrontRoute : kBackRoute;
      const auto kind = front ? SimCardPictures::Kind::Front : SimCardPictures::Kind::Back;
      open(front ? QStringLiteral("/step_three") : QStringLiteral("/step_three_front_camera_review"));
      EKycStepThreeCardCamera* screen = openCamera(route, kind);
      ASSERT_NE(screen, nullptr);
      capture(screen);
      ASSERT_TRUE(pumpUntil([&] { return requests == 1; }));
      ASSERT_TRUE(front ? cards().isCapturedFrontImage() : cards().isCapturedBackImage());
      if (phoneBack) {
        nav->back();
        settle();
      } else {
        tap(screen->side().name + QStringLiteral("_back"));
      }
      ASSERT_TRUE(front ? cards().isUploadingFront() : cards().isUploadingBack());

      EKycStepThreeCardCamera* again = openCamera(route, kind);
      ASSERT_NE(again, nullptr);
      EXPECT_FALSE(isBusy(again));
      EXPECT_FALSE(cards().isLoading());
      EXPECT_FALSE(front ? cards().isUploadingFront() : cards().isUploadingBack());
      // The live camera in the window, not the picture of the upload given up.
      EXPECT_FALSE(front ? cards().isCapturedFrontImage() : cards().isCapturedBackImage());
      EXPECT_TRUE(pumpUntil([&] { return givenUp == 1; }, 3000)) << "the transfer left behind is stopped";
      EXPECT_TRUE(toasts.empty());
      const QString review = route + QStringLiteral("_review");
      const auto reviews = NavigatorHelper::routingHistory().count(review);
      capture(again);
      ASSERT_TRUE(waitRoute(review));
      EXPECT_EQ(requests, 2);
      EXPECT_EQ(NavigatorHelper::routingHistory().count(review), reviews + 1);
    }
  }

  // Both sides wait: the back's upload left by the back icon (which lowers the busy flag), the
  // front's by the phone's back action. A new visit of the front gives up the front's upload
  // only; the busy flag, one for both sides, stays for the back's.
  requests = 0;
  toHold = 2;
  givenUp = 0;
  open(QStringLiteral("/step_three_front_camera_review"));
  EKycStepThreeCardCamera* back = openCamera(kBackRoute, SimCardPictures::Kind::Back);
  ASSERT_NE(back, nullptr);
  capture(back);
  ASSERT_TRUE(pumpUntil([&] { return requests == 1; }));
  tap(back->side().name + QStringLiteral("_back"));
  ASSERT_TRUE(cards().isUploadingBack());
  EKycStepThreeCardCamera* front = openCamera(kFrontRoute, SimCardPictures::Kind::Front);
  ASSERT_NE(front, nullptr);
  capture(front);
  ASSERT_TRUE(pumpUntil([&] { return requests == 2; }));
  ASSERT_TRUE(cards().isLoading());
  nav->back();
  settle();
  EKycStepThreeCardCamera* frontAgain = openCamera(kFrontRoute, SimCardPictures::Kind::Front);
  ASSERT_NE(frontAgain, nullptr);
  EXPECT_FALSE(cards().isUploadingFront());
  EXPECT_TRUE(cards().isUploadingBack());
  EXPECT_TRUE(cards().isLoading()) << "the back's upload still waits";
  EXPECT_TRUE(isBusy(frontAgain));
  EXPECT_TRUE(pumpUntil([&] { return givenUp == 1; }, 3000)) << "the front's transfer is stopped";
  EXPECT_TRUE(toasts.empty());

  // An upload whose failure is still on its way when a new visit sends the side again: that
  // failure belongs to the upload given up and leaves the new one alone, which opens the review.
  for (const bool side : {true, false}) {
    SCOPED_TRACE(side ? "front" : "back");
    const QString route = side ? kFrontRoute : kBackRoute;
    const QImage picture = SimCardPictures::draw(side ? SimCardPictures::Kind::Front : SimCardPictures::Kind::Back);
    EKycStepThreeCardCamera* first = openCamera(route, side ? SimCardPictures::Kind::Front : SimCardPictures::Kind::Back);
    ASSERT_NE(first, nullptr);
    requests = 0;
    toHold = 0;
    toasts.clear();
    ModuleSettings unusable = settings;
    unusable.devBaseUrl = QStringLiteral("ftp://127.0.0.1/");  // refused: its failure comes a moment later
    ModuleSettings::setCurrent(unusable);
    side ? cards().uploadImageFront(first, picture, {}) : cards().uploadImageBack(first, picture, {});
    ModuleSettings::setCurrent(settings);
    NavigatorHelper::pushNamed(first, route);  // the new visit, before that failure has come
    QWidget* visit = nav->currentPage();
    side ? cards().uploadImageFront(visit, picture, {}) : cards().uploadImageBack(visit, picture, {});
    ASSERT_TRUE(waitRoute(route + QStringLiteral("_review")));
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(toasts.empty());
  }
}

// A refusal whose message is markup and a megabyte of text: the error box shows its beginning,
// as text.
TEST_F(CardCamera, AHostileRefusalShowsInTheErrorBoxCutAndAsText) {
  const QString message = ShownText::cut(QString::fromUtf8(sim::kHostileMarkup) + QString(1024 * 1024, QLatin1Char('x')));
  for (const bool front : {true, false}) {
    SCOPED_TRACE(front ? "front" : "back");
    backend->setFault(front ? kFrontPath : kBackPath, sim::Fault::Hostile, 1);
    EKycStepThreeCardCamera* screen = openCamera(front ? kFrontRoute : kBackRoute,
                                                 front ? SimCardPictures::Kind::Front : SimCardPictures::Kind::Back);
    ASSERT_NE(screen, nullptr);
    capture(screen);
    ASSERT_TRUE(waitIdle());
    settle();
    auto* box = qobject_cast<QLabel*>(visible(screen->side().name + QStringLiteral("_error")));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), message);
    saveScreenshot(root.get(), screen->side().name + QStringLiteral("_hostile_refusal"));
  }
}

// However long the refusal (many lines, or a word without a blank), the box takes only what the
// capture control and the camera switch leave, and they stay on the screen below it; what does
// not fit scrolls inside the box.
TEST_F(CardCamera, ALongRefusalLeavesTheControlsOnTheScreen) {
  const QString line = QStringLiteral("Ảnh chụp bị lóa, vui lòng chụp lại");
  const struct {
    const char* name;
    QString message;
    std::optional<bool> scrolls;  // unset: as many lines as the cut leaves, which may just fit
  } cases[] = {
      {"two lines", line + QLatin1Char('\n') + line, false},
      {"twenty lines", QStringList(20, line).join(QLatin1Char('\n')), true},
      {"a long sentence", (line + QLatin1Char(' ')).repeated(30), std::nullopt},
      {"a word without a blank", QStringLiteral("ĐườngNguyễnHuệ").repeated(40), std::nullopt},
  };
  EKycStepThreeCardCamera* screen = openCamera(kFrontRoute, SimCardPictures::Kind::Front);
  ASSERT_NE(screen, nullptr);
  const QString name = screen->side().name;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cards().setCaptureFrontCameraErrorMessage(c.message);
    cards().setIsCaptureFrontCameraError(true);
    settle();
    auto* box = qobject_cast<QLabel*>(visible(name + QStringLiteral("_error")));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), ShownText::cut(c.message));
    auto* area = qobject_cast<BoundedText*>(visible(name + QStringLiteral("_error_area")));
    ASSERT_NE(area, nullptr);
    const auto onScreen = [&](QWidget* w) { return QRect(w->mapTo(root.get(), QPoint(0, 0)), w->size()); };
    const int boxBottom = onScreen(area).bottom();
    for (QWidget* control : {visible(name + QStringLiteral("_capture")), visible(name + QStringLiteral("_switch"))}) {
      ASSERT_NE(control, nullptr);
      EXPECT_TRUE(root->rect().contains(onScreen(control))) << control->objectName().toStdString();
      EXPECT_GT(onScreen(control).top(), boxBottom) << control->objectName().toStdString();
    }
    EXPECT_TRUE(root->rect().contains(onScreen(area)));
    // The label has the height of all its lines; the box shows them or scrolls through them.
    EXPECT_GE(box->height(), box->heightForWidth(box->width()));
    if (c.scrolls) {
      EXPECT_EQ(area->scrolls(), *c.scrolls);
    }
    saveScreenshot(root.get(), name + QStringLiteral("_long_refusal_") + QString::number(&c - cases));
  }
}

TEST_F(CardCamera, AnAnswerForAScreenThatWasLeftOnlyReturnsToIdle) {
  open(QStringLiteral("/step_three"));
  backend->setStallMs(500);
  backend->setFault(kFrontPath, sim::Fault::StallBeforeHeaders, 1);
  EKycStepThreeCardCamera* screen = openCamera(kFrontRoute, SimCardPictures::Kind::Front);
  ASSERT_NE(screen, nullptr);
  capture(screen);
  tap(QStringLiteral("step_three_front_camera_back"));
  EXPECT_EQ(topRoute(), QStringLiteral("/step_three"));
  EXPECT_FALSE(cards().isLoading());
  ASSERT_TRUE(waitIdle());
  settle();
  EXPECT_EQ(topRoute(), QStringLiteral("/step_three"));
  EXPECT_FALSE(cards().isCapturedFrontImage());
  EXPECT_EQ(NavigatorHelper::routingHistory().last(), QStringLiteral("/step_three"));
}

TEST_F(CardCamera, APictureThatCannotBeWrittenIsNotUploaded) {
  CaptureFiles::removeDirectory();
  const QByteArray previous = qgetenv("EKYC_CAPTURE_PARENT");
  qputenv("EKYC_CAPTURE_PARENT", "/proc/no-such-place");
  EKycStepThreeCardCamera* screen = openCamera(kFrontRoute, SimCardPictures::Kind::Front);
  ASSERT_NE(screen, nullptr);
  capture(screen);
  qputenv("EKYC_CAPTURE_PARENT", previous);
  if (previous.isEmpty()) qunsetenv("EKYC_CAPTURE_PARENT");
  EXPECT_FALSE(cards().isLoading());
  EXPECT_FALSE(cards().isCapturedFrontImage());
  EXPECT_TRUE(sawToast(QString::fromUtf8(kRetryLater)));
  EXPECT_TRUE(requestsTo(kFrontPath).empty());
  capture(screen);  // with a directory again, the next capture uploads
  ASSERT_TRUE(waitRoute(QStringLiteral("/step_three_front_camera_review")));
}

TEST_F(CardCamera, NoPictureFromTheCheckShowsTheSidesToast) {
  // Before the first frame there is nothing to check.
  auto* front = open<EKycStepThreeCardCamera>(kFrontRoute);
  ASSERT_NE(front, nullptr);
  capture(front);
  EXPECT_TRUE(sawToast(QStringLiteral("Take picture failed")));
  EXPECT_EQ(visible(QStringLiteral("step_three_front_camera_error")), nullptr);
  NavigatorHelper::pop(front);
  settle();
  auto* back = open<EKycStepThreeCardCamera>(kBackRoute);
  ASSERT_NE(back, nullptr);
  // The check's callback with no picture, as when a frame cannot be converted.
  EKycStepThreeCardCamera::OnCardValidationCallback callback(back);
  callback.takePicture(std::nullopt, std::nullopt, false);
  EXPECT_TRUE(sawToast(QStringLiteral("Lỗi khi chụp ảnh")));
  EXPECT_TRUE(host.events.empty());
}

TEST_F(CardCamera, ARejectedPictureThenAnAcceptedOneClearsTheErrorBoxBeforeTheUpload) {
  EKycStepThreeCardCamera* screen = openCamera(kFrontRoute, SimCardPictures::Kind::Glare);
  ASSERT_NE(screen, nullptr);
  capture(screen);
  EXPECT_EQ(errorBoxText(screen), QStringLiteral("Tránh để giấy tờ bị chói sáng hoặc che khuất thông tin"));
  cameras.setPictures(CameraLensDirection::Back, {SimCardPictures::draw(SimCardPictures::Kind::Front)});
  deliverFrame(screen);
  // The upload's answer waits a little, so that what shows while it is under way can be seen.
  backend->setStallMs(300);
  backend->setFault(kFrontPath, sim::Fault::StallBeforeHeaders, 1);
  capture(screen);
  EXPECT_FALSE(cards().isCaptureFrontCameraError());
  EXPECT_EQ(cards().captureFrontCameraErrorMessage(), QString());
  EXPECT_TRUE(cards().isCapturedFrontImage());
  saveScreenshot(root.get(), QStringLiteral("step_three_front_uploading"));
  ASSERT_TRUE(waitRoute(QStringLiteral("/step_three_front_camera_review")));
}

// A rejected picture, the way back and a new visit: the new visit shows no error box and its
// controls stand where a first visit has them.
TEST_F(CardCamera, ANewVisitAfterARejectedPictureLooksLikeTheFirst) {
  for (const bool front : {true, false}) {
    SCOPED_TRACE(front ? "front" : "back");
    const QString route = front ? kFrontRoute : kBackRoute;
    const auto glare = front ? SimCardPictures::Kind::Glare : SimCardPictures::Kind::GlareBack;
    open(front ? QStringLiteral("/step_three") : QStringLiteral("/step_three_front_camera_review"));
    EKycStepThreeCardCamera* first = openCamera(route, glare);
    ASSERT_NE(first, nullptr);
    const QString name = first->side().name;
    const int rowTop = first->captureControl()->y();
    EXPECT_EQ(visible(name + QStringLiteral("_error")), nullptr);
    capture(first);
    ASSERT_NE(visible(name + QStringLiteral("_error")), nullptr);
    tap(name + QStringLiteral("_back"));

    EKycStepThreeCardCamera* again = openCamera(route, glare);
    ASSERT_NE(again, nullptr);
    saveScreenshot(root.get(), name + QStringLiteral("_second_visit"));
    EXPECT_FALSE(front ? cards().isCaptureFrontCameraError() : cards().isCaptureBackCameraError());
    EXPECT_EQ(visible(name + QStringLiteral("_error")), nullptr);
    EXPECT_EQ(again->captureControl()->y(), rowTop);
  }
}

TEST_F(CardCamera, TheWayBackOfEachSide) {
  // Front: back to the introduction, popped when it is in the history, else in its place.
  for (bool introInHistory : {true, false}) {
    NavigatorHelper::clearForTests();
    if (introInHistory) open(QStringLiteral("/step_three"));
    auto* front = open<EKycStepThreeCardCamera>(kFrontRoute);
    cards().setCaptureFrontCameraErrorMessage(QStringLiteral("x"));
    cards().setIsLoading(true);
    tap(QStringLiteral("step_three_front_camera_back"));
    EXPECT_EQ(topRoute(), QStringLiteral("/step_three"));
    EXPECT_FALSE(nav->routeNames().contains(kFrontRoute));
    EXPECT_EQ(NavigatorHelper::routingHistory().last(), QStringLiteral("/step_three"));
    EXPECT_FALSE(cards().isLoading());
    EXPECT_EQ(cards().captureFrontCameraErrorMessage(), QString());
    (void)front;
  }
  // Back: closes the page, back to what lies below.
  open(QStringLiteral("/step_three_front_camera_review"));
  open(kBackRoute);
  tap(QStringLiteral("step_three_back_camera_back"));
  EXPECT_EQ(topRoute(), QStringLiteral("/step_three_front_camera_review"));
}

TEST_F(CardCamera, TheSwitchTogglesBetweenTheListedCamerasAndTheCheckFollows) {
  EKycStepThreeCardCamera* screen = openCamera(kFrontRoute, SimCardPictures::Kind::Front);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->camera()->controller()->description().lensDirection, CameraLensDirection::Back);
  EXPECT_EQ(screen->cardValidation()->sdkConfig().camera.lensDirection, CameraLensDirection::Back);
  tap(QStringLiteral("step_three_front_camera_switch"));
  ASSERT_TRUE(pumpUntil([&] { return screen->camera()->isInitialized(); }));
  EXPECT_EQ(screen->camera()->selectedIndex(), 1);
  EXPECT_EQ(screen->camera()->controller()->description().lensDirection, CameraLensDirection::Front);
  EXPECT_EQ(screen->cardValidation()->sdkConfig().camera.lensDirection, CameraLensDirection::Front);
  tap(QStringLiteral("step_three_front_camera_switch"));
  ASSERT_TRUE(pumpUntil([&] { return screen->camera()->isInitialized(); }));
  EXPECT_EQ(screen->camera()->selectedIndex(), 0);
}

TEST_F(CardCamera, TheCheckWindowIsTheCaptureWindowTenPixelsLower) {
  auto* screen = open<EKycStepThreeCardCamera>(kFrontRoute);
  ASSERT_NE(screen, nullptr);
  const vision::MaskView m = screen->sdkConfig()->maskView;
  EXPECT_EQ(m.left, 16);
  EXPECT_EQ(m.top, 210);
  EXPECT_EQ(m.width, 390 - 32);
  EXPECT_EQ(m.height, 228);
  EXPECT_EQ(screen->sdkConfig()->step, vision::ValidationStep::CARDFRONT);
  EXPECT_EQ(visible(QStringLiteral("step_three_front_camera_window"))->geometry(), QRect(16, 200, 390 - 32, 228));
}

TEST_F(CardCamera, OnIosAPressTakesAStillPictureAndASecondPressWaits) {
  PlatformQuery::setCurrent(TargetPlatform::iOS);
  EKycStepThreeCardCamera* screen = openCamera(kFrontRoute, SimCardPictures::Kind::Front);
  ASSERT_NE(screen, nullptr);
  // The upload's answer waits until both presses are made.
  backend->setFault(kFrontPath, sim::Fault::Hold, 1);
  capture(screen);
  capture(screen);
  ASSERT_TRUE(pumpUntil([&] { return backend->heldCount() == 1; }));
  backend->releaseHeld();
  ASSERT_TRUE(waitRoute(QStringLiteral("/step_three_front_camera_review")));
  EXPECT_EQ(requestsTo(kFrontPath).size(), 1u);

  cameras.setFault(SimCameraService::Fault::StillFails);
  auto* again = openCamera(kFrontRoute, SimCardPictures::Kind::Front);
  ASSERT_NE(again, nullptr);
  capture(again);
  ASSERT_TRUE(pumpUntil([&] { return !toasts.empty(); }));
  EXPECT_TRUE(toasts.back().message.startsWith(QStringLiteral("Error occured while taking picture: ")));
  EXPECT_TRUE(host.events.empty() || host.events.back().name != QStringLiteral("REGISTER_eKYC_OCR_CMND_FRONT_precheck_fail"));
}

// Each still is read by the check once, then nothing names it: rejected or accepted, it goes,
// and only the pictures the uploads name stay.
TEST_F(CardCamera, OnIosEachStillGoesOnceItHasBeenChecked) {
  PlatformQuery::setCurrent(TargetPlatform::iOS);
  EKycStepThreeCardCamera* screen = openCamera(kFrontRoute, SimCardPictures::Kind::Back);
  ASSERT_NE(screen, nullptr);
  for (int i = 0; i < 3; ++i) {
    capture(screen);
    ASSERT_TRUE(pumpUntil([&] { return errorBoxText(screen) == QStringLiteral("Hãy sử dụng đúng mặt giấy tờ tùy thân"); }));
    settle();
    EXPECT_EQ(stillsLeft(), QStringList()) << "press " << i + 1;
  }
  cameras.setPictures(CameraLensDirection::Back, {SimCardPictures::draw(SimCardPictures::Kind::Front)});
  deliverFrame(screen);
  capture(screen);
  ASSERT_TRUE(waitRoute(QStringLiteral("/step_three_front_camera_review")));
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(stillsLeft(), QStringList());
}

TEST_F(CardCamera, ACameraThatFailsToOpenIsLoggedAndTheScreenStaysUsable) {
  cameras.setFault(SimCameraService::Fault::InitFails);
  auto* screen = open<EKycStepThreeCardCamera>(kFrontRoute);
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return !screen->camera()->isIniting(); }));
  EXPECT_TRUE(log.contains(QStringLiteral("Camera Error ") + SimCameraService::kFailureText));
  EXPECT_FALSE(screen->camera()->isInitialized());
  capture(screen);
  EXPECT_TRUE(sawToast(QStringLiteral("Take picture failed")));
  cameras.clearFaults();
  tap(QStringLiteral("step_three_front_camera_switch"));  // a later switch opens a camera anew
  ASSERT_TRUE(pumpUntil([&] { return screen->camera()->isInitialized(); }));
}

TEST_F(CardCamera, WithoutTheIndexedCameraTheScreenSaysSoAndTheWayBackWorks) {
  open(QStringLiteral("/step_three"));
  lookupState<EKycStepOneNotifier>().setCameras({});
  auto* screen = open<EKycStepThreeCardCamera>(kFrontRoute);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(labelText(QStringLiteral("step_three_front_camera_no_camera")), QStringLiteral("Lỗi, không tìm thấy camera"));
  EXPECT_EQ(screen->camera()->controller(), nullptr);
  saveScreenshot(root.get(), QStringLiteral("step_three_front_no_camera_shown"));
  EXPECT_GE(inkContrast(root.get(), qobject_cast<QLabel*>(visible(QStringLiteral("step_three_front_camera_no_camera")))), 4.5);
  capture(screen);
  EXPECT_TRUE(sawToast(QStringLiteral("Take picture failed")));
  tap(QStringLiteral("step_three_front_camera_switch"));
  EXPECT_EQ(screen->camera()->selectedIndex(), 0);
  saveScreenshot(root.get(), QStringLiteral("step_three_front_no_camera"));
  tap(QStringLiteral("step_three_front_camera_back"));
  EXPECT_EQ(topRoute(), QStringLiteral("/step_three"));
  // The back screen has the page's light ground behind its window, not black.
  open(QStringLiteral("/step_three_front_camera_review"));
  ASSERT_NE(open<EKycStepThreeCardCamera>(kBackRoute), nullptr);
  saveScreenshot(root.get(), QStringLiteral("step_three_back_no_camera"));
  EXPECT_GE(inkContrast(root.get(), qobject_cast<QLabel*>(visible(QStringLiteral("step_three_back_camera_no_camera")))), 4.5);
  tap(QStringLiteral("step_three_back_camera_back"));

  // One camera: the screen works, the switch stays on it.
  lookupState<EKycStepOneNotifier>().setCameras({cameras.cameras().front()});
  EKycStepThreeCardCamera* one = openCamera(kFrontRoute, SimCardPictures::Kind::Front);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(visible(QStringLiteral("step_three_front_camera_no_camera")), nullptr);
  tap(QStringLiteral("step_three_front_camera_switch"));
  EXPECT_EQ(one->camera()->selectedIndex(), 0);
  EXPECT_TRUE(one->camera()->isInitialized());
}

}  // namespace
