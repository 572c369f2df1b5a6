/*
 * Drives the front and back card-capture screens end to end against a simulated camera, back end
 * and host channel, and checks what reaches the wire, the host, the screens' notifiers and the
 * log. The usual path is freshFront() or openCapture() for a front screen, capture() for a
 * picture, waitPage<CaptureBackID>() for the screen an accepted front leads to, and
 * showBackCamera() for the card in view. Faults, host replies and time limits must be set before
 * the press they are meant for. Many tests loop over a table within one fixture, so notifiers,
 * log, requests and host calls carry over between cases; counts are therefore compared with a
 * value read beforehand, or cleared first.
 */
#include "capture_fixture.h"

#include <QFileInfo>
#include <QImageReader>

#include "capture/capture_widgets.h"
#include "components/bounded_text.h"
#include "helpers/answer_guard.h"
#include "helpers/app_config.h"
#include "support/capture_stills.h"
#include "support/raw_http_server.h"
#include "support/screenshot.h"

namespace capturetest {
namespace {

using Kind = SimCardPictures::Kind;

// A part that was not sent yields a placeholder text, so the comparison in the test fails with a
// readable message instead of reading past the end. The index must be zero or more, as only the
// upper end is checked. `what` is turned into a std::string because comparing the two pointers
// would compare addresses; anything but "name" and "filename" gives the content type, which is how
// the caller's "type" works.
std::string part(const sim::RecordedRequest& r, int i, const char* what) {
  if (i >= int(r.parts.size())) return "<no part>";
  const auto& p = r.parts[size_t(i)];
  if (std::string(what) == "name") return p.name;
  if (std::string(what) == "filename") return p.filename;
  return p.contentType;
}

// The platform is the parameter, and the test body has to apply it itself. The expectations are
// the same for both platforms, although iOS checks a still picture and the way there differs.
class CardCapture : public CaptureTest, public ::testing::WithParamInterface<TargetPlatform> {};

// Front, then back, to their results on the host channel and back to the splash: the two
// documents, the files they name, the requests on the wire and the routes on the way.
TEST_P(CardCapture, FrontThenBackToTheirResultsAndBackToTheSplash) {
  PlatformQuery::setCurrent(GetParam());
  // The value holds a space and an ampersand on purpose: sent raw, the ampersand would start a new
  // query parameter. The request target checked further down expects them as %20 and %26.
  openCapture("/capture_front_id", {{"faceIdType", "CC CD&1"}});
  auto* front = pageAs<CaptureFrontID>();
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(host.count("init_channel", "set_config"), 1);
  EXPECT_EQ(front->titleLabel()->text(), "Mặt trước giấy tờ tùy thân");
  // Taken while the front page is on top, to be compared once the back screen has replaced it.
  const QStringList historyBefore = NavigatorHelper::routingHistory();

  capture(front);
  // ASSERT rather than EXPECT, since the next statement reads element 0 and must not run on an
  // empty list.
  ASSERT_EQ(host.results().size(), 1u);
  const Json frontResult = host.results()[0];
  const QString frontPath = CaptureFiles::path("front.jpg");
  EXPECT_EQ(frontResult["screen_id"], "/capture_front_id");
  EXPECT_EQ(frontResult["capture"]["front"], frontPath.toStdString());
  EXPECT_EQ(frontResult["data"]["front"]["statusCode"], 0);
  EXPECT_EQ(frontResult["data"]["front"]["data"]["fullName"], "NGUYỄN THỊ THU HƯƠNG") << "the answer as received";
  EXPECT_TRUE(frontResult["data"]["back"].is_null());
  // Looks at the file itself and not only at the path in the result. Taking the smaller side makes
  // the bound independent of orientation: 640 by 480 and 480 by 640 both pass, 640 by 360 does
  // not.
  QImageReader stored(frontPath);
  EXPECT_EQ(stored.format(), "jpeg");
  EXPECT_GE(qMin(stored.size().width(), stored.size().height()), 480);

  // The back screen takes the place of this page, so the pointer is dropped before any later
  // statement could reach through it.
  front = nullptr;  // replaced
  auto* back = waitPage<CaptureBackID>();
  ASSERT_NE(back, nullptr) << "an accepted front opens the back screen";
  EXPECT_EQ(NavigatorHelper::routingHistory(), historyBefore) << "the back screen is an unnamed page";
  EXPECT_EQ(back->cameras(), cameras.cameras()) << "the same camera list";
  EXPECT_EQ(back->selectedCameraIndex(), 0);
  EXPECT_EQ(back->titleLabel()->text(), "Mặt sau giấy tờ tùy thân");

  // Until this call the camera still shows the front of the card, which the back screen rejects
  // with its error box instead of uploading it.
  showBackCamera(Kind::Back);
  capture(back);
  ASSERT_EQ(host.results().size(), 2u);
  const Json backResult = host.results()[1];
  EXPECT_EQ(backResult["screen_id"], "/capture_back_id");
  EXPECT_EQ(backResult["capture"]["front"], frontResult["capture"]["front"]) << "the front repeated";
  EXPECT_EQ(backResult["data"]["front"], frontResult["data"]["front"]);
  EXPECT_EQ(backResult["capture"]["back"], CaptureFiles::path("back.jpg").toStdString());
  EXPECT_EQ(backResult["data"]["back"]["data"]["issueDate"], "10/09/2021");
  EXPECT_TRUE(QFileInfo(CaptureFiles::path("back.jpg")).isFile());
  ASSERT_TRUE(waitRoute("/"));
  EXPECT_FALSE(lookupState<CaptureBackIDNotifier>().isLoading());
  EXPECT_EQ(closeRequests(), 0) << "the reply \"false\" closes nothing";

  // Requests are listed in the order they were received, front before back, and the two arrays
  // below follow that order: index i selects the request, its file name and its parse type
  // together.
  const auto requests = dravikRequests();
  ASSERT_EQ(requests.size(), 2u);
  const char* names[] = {"front", "back"};
  const char* types[] = {"LegalIdFront", "LegalIdBack"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(names[i]);
    const auto& r = requests[size_t(i)];
    // For i = 0 the whole target is
    // /rest/v1/services/parse?parseType=LegalIdFront&faceIdType=CC%20CD%261&sourceType=CardService.
    // Comparing the full text also pins the order of the parameters and rules out additional ones.
    EXPECT_EQ(r.target, std::string("/rest/v1/services/parse?parseType=") + types[i] +
                            "&faceIdType=CC%20CD%261&sourceType=CardService");
    EXPECT_EQ(r.header("TokenKey"), kToken.toStdString());
    EXPECT_EQ(r.header("x-csrf-token"), kCsrf.toStdString());
    EXPECT_EQ(r.header("ChannelType"), "Web");
    ASSERT_EQ(r.parts.size(), 1u);
    EXPECT_EQ(part(r, 0, "name"), "image");
    // The name on the wire ends in .jpeg, while the file kept on disk and named in the result ends
    // in .jpg; the two are separate and both are pinned by this test.
    EXPECT_EQ(part(r, 0, "filename"), std::string(names[i]) + ".jpeg");
    EXPECT_EQ(part(r, 0, "type"), "image/jpeg");
  }
  // The complete list of events is compared, so a third event or a different name fails as well as
  // a missing one.
  EXPECT_EQ(host.events(), QStringList({"reg_ekyc_gttt_start", "reg_ekyc_gttt_start"}));
  // Both credentials went out as request headers, as checked above, so a log that printed request
  // headers would be caught here.
  EXPECT_FALSE(log.all().contains(kToken));
  EXPECT_FALSE(log.all().contains(kCsrf));
  // What the card said is logged masked: the identity number but for its last digits, the rest not at all.
  ASSERT_TRUE(log.contains("--API RESPONSE--"));
  // This pins the exact form of the mask, three asterisks and three digits. The loop below
  // searches the entire log for the leading digits and other pieces of the answer, so an unmasked
  // copy in some other entry fails too.
  EXPECT_TRUE(log.all().contains(R"("legalId":"***345")")) << log.all().toStdString();
  for (const char* data : {"001092012", "NGUYỄN", "15/08/1992", "15/08/2032", "10/09/2021", "Cục Cảnh sát", "Kim Mã"})
    EXPECT_FALSE(log.all().contains(QString::fromUtf8(data))) << data;
}

// The generator gives the runs readable names in place of indexes. GoogleTest accepts only
// letters, digits and underscores there, so a new platform needs a name of that kind, not its
// display text.
INSTANTIATE_TEST_SUITE_P(Platforms, CardCapture, ::testing::Values(TargetPlatform::Android, TargetPlatform::iOS),
                         [](const auto& info) { return info.param == TargetPlatform::iOS ? "iOS" : "Android"; });

// A new front screen: from the splash through the configuration message, else in place of the
// page shown, as the back screen's back icon does.
CaptureFrontID* freshFront(CaptureTest& t, QJsonObject extra = {}) {
  // `extra` travels only with the configuration message sent from the splash. When another page is
  // shown, the replacement names the route alone and `extra` is dropped, so a caller that needs it
  // must bring the module to "/" first.
  if (t.topRoute() == QLatin1String("/")) {
    t.openCapture("/capture_front_id", extra);
  } else {
    NavigatorHelper::pushReplacementNamed(t.page(), QStringLiteral("/capture_front_id"));
    // The replacement has to take effect before the page on top is read, or the old page would be
    // looked at.
    settle();
  }
  // Null when the page on top is of another type, which is why callers assert on the result before
  // using it.
  return t.pageAs<CaptureFrontID>();
}

// One host reply to a capture result, together with whether it has to count as the go-ahead to
// end. `isTrue` is written out by hand and not derived from `reply`, so the table states the rule
// independently of the code under test.
struct ReplyCase {
  const char* name;
  ChannelReply reply;
  bool isTrue;
};
// The match is exact in both type and case: the text "TRUE" and the boolean true count as little
// as an empty reply, an error or a channel nobody handles.
const ReplyCase kReplies[] = {
    {"true", ChannelReply::success(QStringLiteral("true")), true},
    {"false", ChannelReply::success(QStringLiteral("false")), false},
    {"other text", ChannelReply::success(QStringLiteral("TRUE")), false},
    {"boolean true", ChannelReply::success(QVariant(true)), false},
    {"no value", ChannelReply::success(), false},
    {"error", ChannelReply::error(QStringLiteral("E"), QStringLiteral("refused")), false},
    {"no handler", ChannelReply::notImplemented(), false},
};

// The front's status code and the host's reply act independently: the first decides whether the
// back screen opens, the second only whether the window is asked to close. Each case starts from
// whatever page the previous one left, which freshFront() allows for.
TEST_F(CaptureTest, FrontResultRepliesOnlyTheTextTrueClosesTheWindowAndTheBackScreenOpensAnyway) {
  for (const ReplyCase& c : kReplies) {
    SCOPED_TRACE(c.name);
    // Has to be in place before capture(), because that call runs on until the result has been
    // handed to the host and answered.
    host.setReply("close", "close_capture", c.reply);
    CaptureFrontID* front = freshFront(*this);
    ASSERT_NE(front, nullptr);
    // Close requests add up over the loop, so only the difference belongs to this case.
    const int closedBefore = closeRequests();
    capture(front);
    EXPECT_NE(waitPage<CaptureBackID>(), nullptr) << "status code 0 leads on whatever the host replies";
    EXPECT_EQ(closeRequests() - closedBefore, c.isTrue ? 1 : 0);
  }
}

TEST_F(CaptureTest, BackResultReplyTrueReturnsToTheSplashEvenForARefusedBack) {
  // The fault is set without a count and therefore holds for the whole loop. Its path names the
  // back's parse type, so the fronts that lead to each back screen are still accepted.
  backend->setFault("rest/v1/services/parse?parseType=LegalIdBack", sim::Fault::StatusFail);
  for (const ReplyCase& c : kReplies) {
    SCOPED_TRACE(c.name);
    // The front's result goes through the same host method as the back's. Answering it "false"
    // first ensures that a close or a return to the splash can come only from the reply under
    // test.
    host.setReply("close", "close_capture", ChannelReply::success(QStringLiteral("false")));
    capture(freshFront(*this));
    // The page may be destroyed when the module returns to the splash. The QPointer then turns
    // null, and the check on the released camera below accepts either outcome.
    QPointer<CaptureBackID> back = waitPage<CaptureBackID>();
    ASSERT_NE(back, nullptr);
    host.setReply("close", "close_capture", c.reply);
    showBackCamera(Kind::Back);
    capture(back);
    // A refused back is still reported to the host, with the back end's own status code in it.
    EXPECT_EQ(host.results().back()["data"]["back"]["statusCode"], 5);
    const auto& state = lookupState<CaptureBackIDNotifier>();
    if (c.isTrue) {
      EXPECT_TRUE(waitRoute("/"));
      // Reaching the route is not the end of the work: the old page and its camera are given time
      // to go before the camera is looked at.
      settle();
      EXPECT_TRUE(!back || !back->camera()->isCameraInitialized()) << "camera released";
    } else {
      EXPECT_EQ(pageAs<CaptureBackID>(), back) << "a refused back stays";
      EXPECT_FALSE(state.isLoading()) << "the spinner goes";
      EXPECT_TRUE(back->errorBox()->isVisible()) << "and says so";
    }
    // The next case begins with a front, so that side has to be in view again.
    showBackCamera(Kind::Front);
  }
}

// Every way a card upload can end, as the Dravik client delivers it, for either side: an
// answer that cannot be read reaches the host neither as a result nor half-filled, the spinner
// goes whatever the ending, and every ending that does not lead on tells the person, in the
// configured language, that the picture did not go through.
TEST_F(CaptureTest, CardAnswerBranchesOfBothSides) {
  // Short only for the answer that never comes: a busy machine may take longer than that to
  // answer the others, and a huge answer is given up by its size.
  auto limitHeaders = [](int ms) {
    // Starts from a default-constructed set and not from the current limits, so each call resets
    // the fields not named here. The 10-second body limit is the same in every case; only the wait
    // for headers varies.
    ApiTimeouts limits;
    limits.dravikHeadersMs = ms;
    limits.dravikBodyMs = 10'000;
    ApiTimeouts::setCurrent(limits);
  };
  // `sent` and `leadsOn` are separate outcomes. A refusal such as 5 or 401 is sent to the host and
  // yet keeps the screen, while an answer that cannot be read is neither sent nor leads on.
  // Endings without a usable response still count as sent and carry negative codes: -1 for the
  // time-out, -2 for a dropped connection or an oversized answer.
  struct Case {
    const char* name;
    sim::Fault fault;
    bool sent;
    // Compared only where `sent` is true; in the other rows the nullptr merely fills the place.
    Json statusCode;  // in the result; null: member absent
    bool leadsOn;     // front: to the back screen; back: to the splash; else the error box
    const char* toast;
  } cases[] = {
      {"accepted", sim::Fault::None, true, 0, true, nullptr},
      {"refused", sim::Fault::StatusFail, true, 5, false, nullptr},
      {"no status code counts as 0", sim::Fault::DravikNoCode, true, nullptr, true, nullptr},
      {"status code as text", sim::Fault::DravikTextCode, false, nullptr, false, nullptr},
      {"not JSON", sim::Fault::NotJson, false, nullptr, false, nullptr},
      {"HTML error page", sim::Fault::Http500Html, false, nullptr, false, nullptr},
      {"not UTF-8", sim::Fault::NotUtf8, false, nullptr, false, nullptr},
      {"time-out", sim::Fault::StallBeforeHeaders, true, -1, false, "Timed out"},
      {"connection dropped", sim::Fault::DropConnection, true, -2, false, nullptr},
      {"HTTP 401", sim::Fault::Http401, true, 401, false, nullptr},
      {"truncated", sim::Fault::Truncated, false, nullptr, false, nullptr},
      {"empty body", sim::Fault::EmptyBody, false, nullptr, false, nullptr},
      {"64 MB", sim::Fault::Huge, true, -2, false, nullptr},
      {"refused with markup and a megabyte text", sim::Fault::Hostile, true, 5, false, nullptr},
      {"long texts", sim::Fault::LongTexts, true, 0, true, nullptr},
      {"control characters", sim::Fault::ControlChars, true, 0, true, nullptr},
  };
  for (const bool backSide : {false, true}) {
    const char* side = backSide ? "back" : "front";
    // The parse type is part of the path, so a fault hits one side only and the front needed
    // before each back case goes through undisturbed.
    const std::string path = std::string("rest/v1/services/parse?parseType=") + (backSide ? "LegalIdBack" : "LegalIdFront");
    // Each side in a language of its own, from a capture the host opens anew.
    const QJsonObject language{{"language", backSide ? "en" : "vi"}};
    const QString failedText = backSide ? QStringLiteral("Something went wrong, please try again")
                                        : QStringLiteral("Đã có lỗi xảy ra, vui lòng thử lại");
    backend->clearFaults();
    // Two steps are enough: the last front case leaves a back screen on top, whose back action
    // opens a new front, and the back action of that one leads to the splash. On the first pass
    // the module is already there and the loop does nothing.
    for (int i = 0; i < 2 && topRoute() != QLatin1String("/"); ++i) {
      pageAs<CaptureIDScreen>()->onBackPressed();
      settle();
    }
    // Without being on the splash, freshFront() would replace the page and drop the language, and
    // the side would run in the previous one. Later cases of the same side need not return here,
    // because the language stays configured.
    ASSERT_TRUE(waitRoute("/"));
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(side) + ": " + c.name);
      backend->clearFaults();
      // Undoes the 300 ms of the time-out case before anything is uploaded. On the back side a
      // front has to be accepted first, and it must not fall to the short limit.
      limitHeaders(10'000);
      CaptureFrontID* front = freshFront(*this, language);
      ASSERT_NE(front, nullptr);
      // Once a case leads on, this page may be gone; the pointer is read again only in the cases
      // where the screen stays.
      QPointer<CaptureIDScreen> screen = front;
      Json acceptedFront;
      // A back can be taken only after an accepted front. Its answer is kept, because the back's
      // result has to repeat it unchanged whatever becomes of the back.
      if (backSide) {
        capture(front);
        ASSERT_FALSE(host.results().empty());
        acceptedFront = host.results().back()["data"]["front"];
        screen = waitPage<CaptureBackID>();
        ASSERT_NE(screen, nullptr);
        showBackCamera(Kind::Back);
      }
      // Until cleared: the network layer sends a POST again once after a dropped connection.
      if (c.fault != sim::Fault::None) backend->setFault(path, c.fault);
      if (c.fault == sim::Fault::StallBeforeHeaders) limitHeaders(300);
      toasts.clear();
      // Read after the front of a back case has been reported, so the difference covers the upload
      // under test alone.
      const size_t before = host.results().size();
      capture(screen);
      showBackCamera(Kind::Front);
      // Checked fatally, because the block below reads the last result and would otherwise judge
      // one from an earlier step.
      ASSERT_EQ(host.results().size(), before + (c.sent ? 1 : 0));
      if (c.sent) {
        const Json result = host.results().back();
        const Json answer = result["data"][side];
        // A missing member is mapped to null so that the row without a status code can be compared
        // like the others; the row expects the answer to be passed on as it came, with no 0 filled
        // in.
        EXPECT_EQ(answer.contains("statusCode") ? answer["statusCode"] : Json(nullptr), c.statusCode);
        if (backSide) {
          EXPECT_EQ(result["data"]["front"], acceptedFront) << "the front as it was accepted";
        }
      }
      if (backSide) {
        // The return to the splash gets up to 8 seconds where it must happen. Where it must not,
        // the whole wait is spent in each such case, so it is kept to 300 ms.
        EXPECT_EQ(waitRoute("/", c.leadsOn ? 8000 : 300), c.leadsOn);
        const auto& state = lookupState<CaptureBackIDNotifier>();
        EXPECT_FALSE(state.isLoading());
        EXPECT_FALSE(state.isUploading());
        EXPECT_FALSE(state.isCapturedBackImage()) << "the window shows the frame picture again";
        EXPECT_EQ(state.isCaptureBackCameraError(), !c.leadsOn);
        EXPECT_EQ(state.captureBackCameraErrorMessage(), c.leadsOn ? QString() : failedText);
      } else {
        // The page on top is read without waiting, so an accepted front must have opened the back
        // screen by the time capture() returns.
        EXPECT_EQ(pageAs<CaptureBackID>() != nullptr, c.leadsOn);
        const auto& state = lookupState<CaptureFrontIDNotifier>();
        EXPECT_FALSE(state.isLoading());
        EXPECT_FALSE(state.isUploading());
        EXPECT_FALSE(state.isCapturedFrontImage()) << "the window shows the frame picture again";
        EXPECT_EQ(state.isCaptureFrontCameraError(), !c.leadsOn);
        EXPECT_EQ(state.captureFrontCameraErrorMessage(), c.leadsOn ? QString() : failedText);
      }
      if (!c.leadsOn) {
        // Fatal, since the statements that follow read the widgets of this very page.
        ASSERT_EQ(page(), screen.data()) << "the screen stays for another picture";
        EXPECT_FALSE(screen->spinner()->isVisible());
        EXPECT_TRUE(screen->errorBox()->isVisible()) << "the person is told to try again";
        EXPECT_EQ(screen->errorLabel()->text(), failedText) << "in its own words, not the server's";
      }
      // Checked in both directions: the time-out has to show the toast, and no other ending may.
      // The list was cleared just before the press, so a toast of an earlier case does not count.
      EXPECT_EQ(sawToast("Timed out"), c.toast != nullptr);
    }
  }
}

// An answer that breaks off in the middle (a server that ends its reply early, without a
// length) or goes wrong inside a text is not handed on, and the log line saying so quotes none
// of the customer's data it held.
TEST_F(CaptureTest, ABrokenAnswerLeavesNoCustomerDataInTheLog) {
  const std::string name = "NGUYỄN THỊ THU";
  const std::string number = "001092012345";
  // Both bodies break only after the identity number has been read, so an error text that quoted
  // its input would carry the number along. The first ends inside the name with the text still
  // open; the second is closed properly, but \q is no valid JSON escape.
  struct Case {
    const char* name;
    std::string body;
  } cases[] = {
      {"inside a text", R"({"statusCode":0,"data":{"legalId":")" + number + R"(","fullName":")" + name},
      {"a bad escape", R"({"statusCode":0,"data":{"legalId":")" + number + R"(\q"}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawHttpServer raw([&c](RawHttpServer::Connection& connection) {
      // A connection that closes without sending a request is left unanswered.
      if (connection.readRequest().empty()) return;
      // With no Content-Length and with Connection: close, the end of the connection marks the end
      // of the body. The cut text therefore arrives as a complete HTTP response, and it is left to
      // the JSON parser to notice that it is broken.
      connection.send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n" + c.body);
    });
    ASSERT_TRUE(raw.start());
    // Opening a front screen asks the host for its settings, so the address of the raw server must
    // be in the reply before freshFront() is called.
    host.setReply("init_channel", "set_config",
                  ChannelReply::success(settingsText(QString::fromStdString(raw.baseUrl()), kToken, kCsrf)));
    CaptureFrontID* front = freshFront(*this);
    ASSERT_NE(front, nullptr);
    // Lets the settings reply arrive, so that the upload goes to the raw server and the log
    // cleared next holds nothing but the capture.
    settle();
    log.clear();
    const size_t before = host.results().size();
    capture(front);
    EXPECT_EQ(host.results().size(), before) << "nothing is handed on";
    EXPECT_EQ(pageAs<CaptureFrontID>(), front);
    // Proves that the failure was logged at all; without it the two searches below would also pass
    // on an empty log.
    EXPECT_TRUE(log.anyStartsWith("Front answer not handed on: "));
    EXPECT_FALSE(log.all().contains(QString::fromStdString(name))) << log.all().toStdString();
    EXPECT_FALSE(log.all().contains(QString::fromStdString(number))) << log.all().toStdString();
    raw.stop();
  }
}

// Pictures are rejected on the device by the card check. Several verdicts share one message:
// NoCard and CutEdge both ask for the card to be brought into the frame, HandCover and Glare both
// warn of covered or unreadable details.
TEST_F(CaptureTest, RejectedPicturesShowTheirMessageInTheConfiguredLanguageUntilAnAcceptedOne) {
  struct Case {
    const char* language;
    Kind picture;
    const char* message;
    bool english;
  } cases[] = {
      {"vi", Kind::Back, "Vui lòng sử dụng mặt giấy tờ tùy thân", false},
      {"en", Kind::Back, "Please use the correct side of your ID card", true},
      {"vi", Kind::CutEdge, "Vui lòng đưa CMND/ CCCD vào khung", false},
      {"en", Kind::NoCard, "Please bring your ID card into the frame", true},
      {"en", Kind::HandCover, "Avoid to cover your ID card", true},
      {"vi", Kind::Glare, "Tránh để giấy tờ bị chói sáng hoặc che khuất thông tin", false},
      // English in any letter case; an empty or another language is Vietnamese.
      {"EN", Kind::Back, "Please use the correct side of your ID card", true},
      {"", Kind::NoCard, "Vui lòng đưa CMND/ CCCD vào khung", false},
      {"fr", Kind::HandCover, "Tránh để giấy tờ bị chói sáng hoặc che khuất thông tin", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.language + "\" " + c.message);
    // One back action is enough here, because a rejected picture leaves the front screen on top.
    // Going through the splash is needed in each round, as the language is read from the
    // configuration message of a new opening.
    if (topRoute() != QLatin1String("/")) pageAs<CaptureIDScreen>()->onBackPressed();
    ASSERT_TRUE(waitRoute("/"));
    openCapture("/capture_front_id", {{"language", c.language}});
    auto* front = pageAs<CaptureFrontID>();
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->titleLabel()->text(), c.english ? "ID Card front" : "Mặt trước giấy tờ tùy thân");
    EXPECT_EQ(front->instructionLabel()->text(),
              c.english ? "Please bring your ID card front side up to the camera and press capture"
                        : "Đưa mặt trước CMND/ CCCD của bạn lên trước camera và bấm chụp");
    showBackCamera(c.picture);
    capture(front);
    EXPECT_TRUE(front->errorBox()->isVisible());
    EXPECT_EQ(front->errorLabel()->text(), QString::fromUtf8(c.message));
    showBackCamera(Kind::Front);
  }
  // The front back action keeps the box: the next capture opened shows it again.
  pageAs<CaptureIDScreen>()->onBackPressed();
  ASSERT_TRUE(waitRoute("/"));
  openCapture("/capture_front_id", {{"language", "en"}});
  auto* front = pageAs<CaptureFrontID>();
  EXPECT_TRUE(front->errorBox()->isVisible());
  // The loop ended with the front of the card in view, so this picture is accepted.
  capture(front);
  EXPECT_EQ(lookupState<CaptureFrontIDNotifier>().captureFrontCameraErrorMessage(), "") << "an accepted picture clears it";
  auto* back = waitPage<CaptureBackID>();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->titleLabel()->text(), "ID Card back");
  EXPECT_EQ(back->instructionLabel()->text(), "Please bring your ID card back side up to the camera and press capture");
  // Valid classes keep their Vietnamese texts in English too.
  EXPECT_EQ(CaptureIDScreen::getMessageFromCardValidationResult(vision::CardValidationClass::valid_PASSPORT), "Hộ chiếu hợp lệ");
  EXPECT_EQ(CaptureIDScreen::getMessageFromCardValidationResult(std::nullopt), "Not found");
}

// However long the box's text, the capture button and the camera switch stay on the screen below
// it; what does not fit scrolls inside the box.
TEST_F(CaptureTest, ALongErrorLeavesTheControlsOnTheScreen) {
  CaptureFrontID* front = freshFront(*this);
  ASSERT_NE(front, nullptr);
  // The box is driven through the notifier directly, which allows a text of any length without a
  // camera picture or an upload.
  auto& state = lookupState<CaptureFrontIDNotifier>();
  const QString line = QStringLiteral("Please bring your ID card into the frame");
  for (int lines : {1, 20}) {
    SCOPED_TRACE(lines);
    state.setCaptureFrontCameraErrorMessage(QStringList(lines, line).join(QLatin1Char('\n')));
    state.setIsCaptureFrontCameraError(true);
    settle();
    ASSERT_TRUE(front->errorBox()->isVisible());
    auto* area = front->findChild<BoundedText*>(QStringLiteral("capture_front_error_area"));
    ASSERT_NE(area, nullptr);
    // Positions are converted to the coordinates of the root window, since a widget's own geometry
    // is relative to its parent and the box and the buttons need not share one.
    const auto onScreen = [&](QWidget* w) { return QRect(w->mapTo(root.get(), QPoint(0, 0)), w->size()); };
    for (const char* name : {"capture_front_capture", "capture_front_switch"}) {
      auto* control = front->findChild<QWidget*>(QLatin1String(name));
      ASSERT_NE(control, nullptr) << name;
      EXPECT_TRUE(root->rect().contains(onScreen(control))) << name;
      // QRect::bottom() is the last row inside the rectangle: a box at top 100 with height 50 has
      // bottom 149, so a control starting at 150 passes and one at 149 overlaps.
      EXPECT_GT(onScreen(control).top(), onScreen(front->errorBox()).bottom()) << name;
    }
    EXPECT_EQ(area->scrolls(), lines == 20);
    // The label must have the full height its wrapped text needs; if it were squeezed to the
    // visible area, the text would be cut off and scrolling could not reach the rest.
    EXPECT_GE(front->errorLabel()->height(), front->errorLabel()->heightForWidth(front->errorLabel()->width()));
    saveScreenshot(root.get(), QStringLiteral("capture_front_long_error_%1").arg(lines));
  }
}

TEST_F(CaptureTest, PressesWhileAPictureIsTakenOrUploadedStartNoSecondUpload) {
  for (TargetPlatform platform : {TargetPlatform::Android, TargetPlatform::iOS}) {
    SCOPED_TRACE(PlatformQuery::name(platform).toStdString());
    PlatformQuery::setCurrent(platform);
    // Requests and host calls are cleared for each platform, because the checks at the end expect
    // a total of exactly one.
    backend->clearRequests();
    host.calls.clear();
    // Only one request is stalled, which keeps the upload under way during the third press. A
    // second upload, if one were started, would be answered normally and show up in the counts.
    backend->setFault("rest/v1/services/parse?parseType=LegalIdFront", sim::Fault::StallBeforeHeaders, 1);
    CaptureFrontID* front = freshFront(*this);
    // Without a frame a press has no picture to take, and the test would pass without having tried
    // anything.
    ASSERT_TRUE(deliverFrame(front));
    front->captureButton()->click();
    front->captureButton()->click();  // iOS: while the still picture is taken
    ASSERT_TRUE(pumpUntil([] { return lookupState<CaptureFrontIDNotifier>().isUploading(); }));
    EXPECT_TRUE(front->spinner()->isVisible());
    EXPECT_TRUE(front->captureWindow()->showsPicture()) << "the window shows the picture being sent";
    // A new frame gives the next press something to take, so the running upload is the only thing
    // left that can hold it back.
    deliverFrame(front);
    front->captureButton()->click();  // while it is uploaded
    settle();
    // The count is taken only after the stalled upload has ended, so that an upload queued behind
    // it would be seen as well.
    settleUploads();
    EXPECT_EQ(dravikRequests().size(), 1u);
    EXPECT_EQ(host.results().size(), 1u);
  }
}

TEST_F(CaptureTest, BackIconOfTheBackScreenOpensANewFrontScreen) {
  // Both cameras show the card, so that the front can be taken with the second one.
  cameras.setPictures(CameraLensDirection::Front, {SimCardPictures::draw(Kind::Front)});
  openCapture("/capture_front_id");
  auto* first = pageAs<CaptureFrontID>();
  first->switchCamera();
  EXPECT_EQ(first->selectedCameraIndex(), 1);
  EXPECT_EQ(first->cardValidation()->sdkConfig().camera, cameras.cameras()[1]) << "the check follows the switch";
  capture(first);
  auto* back = waitPage<CaptureBackID>();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->selectedCameraIndex(), 0) << "the back screen starts on the first camera";
  back->switchCamera();
  EXPECT_EQ(back->selectedCameraIndex(), 1);
  EXPECT_TRUE(log.contains("Chosen Camera Index: 1"));
  back->switchCamera();
  EXPECT_EQ(back->selectedCameraIndex(), 0);
  // The camera still shows the front, so the check rejects the picture. This sets the error flag
  // and message whose fate is checked after the back icon.
  capture(back);  // the front of the card on the back screen
  ASSERT_TRUE(back->errorBox()->isVisible());

  back->backButton()->click();
  settle();
  auto* front = pageAs<CaptureFrontID>();
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(front->selectedCameraIndex(), 0);
  // One request for each front screen opened; the back screen between them asks for none.
  EXPECT_EQ(host.count("init_channel", "set_config"), 2) << "a new settings request";
  const auto& state = lookupState<CaptureBackIDNotifier>();
  EXPECT_TRUE(state.isCaptureBackCameraError()) << "the flag keeps its value";
  EXPECT_EQ(state.captureBackCameraErrorMessage(), "");
  // A single entry although a front screen was opened twice: the new one replaces the page shown
  // instead of being stacked on it.
  EXPECT_EQ(NavigatorHelper::routingHistory(), QStringList({"/capture_front_id"}));
}

// The close request by platform and host reply: whether the host is asked, the window closes
// and the module leaves for the splash.
struct CloseCase {
  const char* name;
  TargetPlatform platform;
  ChannelReply reply;
  // The three are independent of each other. With the iOS reply "false", for instance, the host is
  // asked, the window stays open and the module still goes to the splash.
  bool asks, closes, leaves;
};
// On Android the host is not asked, so the reply in that row has no effect. On iOS a successful
// reply of any content leads to the splash and only the text "true" also closes the window, while
// an error or a missing handler leaves the page where it is.
const CloseCase kCloseCases[] = {
    {"Android", TargetPlatform::Android, ChannelReply::success(), false, true, true},
    {"iOS true", TargetPlatform::iOS, ChannelReply::success(QStringLiteral("true")), true, true, true},
    {"iOS false", TargetPlatform::iOS, ChannelReply::success(QStringLiteral("false")), true, false, true},
    {"iOS boolean true", TargetPlatform::iOS, ChannelReply::success(QVariant(true)), true, false, true},
    {"iOS error", TargetPlatform::iOS, ChannelReply::error(QStringLiteral("E"), QStringLiteral("no")), true, false, false},
    {"iOS no handler", TargetPlatform::iOS, ChannelReply::notImplemented(), true, false, false},
};

// After an accepted front the back screen is the only page: the phone's back action leaves the
// flow as the front screen's close does, and does not run the back icon's way to a new front.
TEST_F(CaptureTest, ThePhonesBackActionOnTheBackScreenLeavesTheFlow) {
  for (const CloseCase& c : kCloseCases) {
    SCOPED_TRACE(c.name);
    PlatformQuery::setCurrent(c.platform);
    // This is the method "close", asked when a person leaves; capture results go to
    // "close_capture", whose reply is not changed here.
    host.setReply("close", "close", c.reply);
    showBackCamera(Kind::Front);
    CaptureFrontID* front = freshFront(*this);
    ASSERT_NE(front, nullptr);
    capture(front);
    auto* back = waitPage<CaptureBackID>();
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(nav->count(), 1) << "the only page of the stack";
    // The camera has to be running before the back action, otherwise the later check that it was
    // released would prove nothing.
    ASSERT_TRUE(pumpUntil([back] { return back->camera()->isCameraInitialized(); }));
    // The counters are read after the front has been sent and the back screen opened, so the
    // differences hold only what the two back presses cause.
    const int asked = host.count("close", "close");
    const int closed = closeRequests();
    const int settings = host.count("init_channel", "set_config");
    nav->back();
    nav->back();  // a second press while the host is asked changes nothing
    settle();
    EXPECT_EQ(host.count("close", "close") - asked, c.asks ? 1 : 0);
    EXPECT_EQ(closeRequests() - closed, c.closes ? 1 : 0);
    EXPECT_EQ(host.count("init_channel", "set_config"), settings) << "no new front screen";
    EXPECT_FALSE(log.contains("ON WILL POP")) << "the page does not handle the action itself";
    if (c.leaves) {
      EXPECT_EQ(topRoute(), "/");
    } else {
      EXPECT_EQ(pageAs<CaptureBackID>(), back) << "the module stays where it is";
      EXPECT_FALSE(back->camera()->isCameraInitialized()) << "the camera is released already";
      // The back icon still works from there.
      back->backButton()->click();
      settle();
      ASSERT_NE(pageAs<CaptureFrontID>(), nullptr);
      // Ends this case on the splash as the others do, so that the next one opens through the
      // configuration message again.
      NavigatorHelper::pushReplacementNamed(page(), QStringLiteral("/"));
      settle();
    }
    EXPECT_FALSE(lookupState<CaptureBackIDNotifier>().isLoading());
  }
}

// Each still is read by the check once, then nothing names it: rejected or accepted, it goes,
// beside the front.jpg and back.jpg that the results name.
TEST_F(CaptureTest, OnIosEachStillGoesOnceItHasBeenChecked) {
  PlatformQuery::setCurrent(TargetPlatform::iOS);
  // With the wrong side in view each press on the front screen is rejected, which gives three
  // stills that lead to no upload.
  showBackCamera(Kind::Back);
  openCapture("/capture_front_id");
  auto* front = pageAs<CaptureFrontID>();
  ASSERT_NE(front, nullptr);
  // Checked after each press and not only at the end, so a still left by one press cannot be
  // hidden by a later clean-up.
  for (int i = 0; i < 3; ++i) {
    capture(front);
    ASSERT_TRUE(front->errorBox()->isVisible());
    EXPECT_EQ(stillsLeft(), QStringList()) << "press " << i + 1;
  }
  showBackCamera(Kind::Front);
  capture(front);
  auto* back = waitPage<CaptureBackID>();
  ASSERT_NE(back, nullptr);
  showBackCamera(Kind::Back);
  capture(back);
  ASSERT_TRUE(waitRoute("/"));
  EXPECT_EQ(stillsLeft(), QStringList());
  EXPECT_TRUE(QFileInfo(CaptureFiles::path("front.jpg")).isFile());
  EXPECT_TRUE(QFileInfo(CaptureFiles::path("back.jpg")).isFile());
}

TEST_F(CaptureTest, CloseRequestOfTheFrontScreen) {
  for (const CloseCase& c : kCloseCases) {
    SCOPED_TRACE(c.name);
    PlatformQuery::setCurrent(c.platform);
    host.setReply("close", "close", c.reply);
    CaptureFrontID* front = freshFront(*this);
    ASSERT_TRUE(pumpUntil([front] { return front->camera()->isCameraInitialized(); }));
    // Switched on by hand, so that the final check shows that closing resets the flag and does not
    // pass merely because it was never set.
    lookupState<CaptureFrontIDNotifier>().setIsLoading(true);
    const int asked = host.count("close", "close");
    const int closed = closeRequests();
    front->backButton()->click();
    front->backButton()->click();  // a second press changes nothing
    settle();
    EXPECT_EQ(host.count("close", "close") - asked, c.asks ? 1 : 0);
    if (c.asks) {
      // Looks at the last call recorded, which is the close request, since the second press adds
      // none.
      EXPECT_EQ(host.calls.back().argument, QVariant(QVariantMap{{"data", QStringLiteral("EKyc Closing")}}));
    }
    EXPECT_EQ(closeRequests() - closed, c.closes ? 1 : 0);
    EXPECT_EQ(topRoute(), c.leaves ? "/" : "/capture_front_id");
    if (!c.leaves) {
      EXPECT_FALSE(front->camera()->isCameraInitialized()) << "the camera is released already";
    }
    EXPECT_FALSE(lookupState<CaptureFrontIDNotifier>().isLoading());
  }
  // The system back action runs the same.
  PlatformQuery::setCurrent(TargetPlatform::Android);
  // The last case left the front screen in place; freshFront() replaces it, and the system back
  // action is then tried on a page with no close request behind it.
  ASSERT_NE(freshFront(*this), nullptr);
  nav->back();
  ASSERT_TRUE(waitRoute("/"));
  EXPECT_TRUE(log.contains("ON WILL POP"));
}

TEST_F(CaptureTest, HostRepliesForAScreenThePersonLeftChangeNothing) {
  openCapture("/capture_front_id");
  capture(pageAs<CaptureFrontID>());
  auto* back = waitPage<CaptureBackID>();
  ASSERT_NE(back, nullptr);
  // An accepted back would return to the splash on its own. The refusal keeps the back screen up
  // while its reply is outstanding, so that the person can leave it by the icon.
  backend->setFault("rest/v1/services/parse?parseType=LegalIdBack", sim::Fault::StatusFail);
  // Switched on after the front was answered, so the one reply held is that of the back result.
  host.holdCaptureReplies = true;
  host.setReply("close", "close_capture", ChannelReply::success(QStringLiteral("true")));
  showBackCamera(Kind::Back);
  capture(back);
  ASSERT_EQ(host.held.size(), 1u);
  back->backButton()->click();
  settle();
  auto* front = pageAs<CaptureFrontID>();
  ASSERT_NE(front, nullptr);
  // The camera of the new screen has to be open before the late reply is delivered, or the last
  // check could not tell a released camera from one that never started.
  ASSERT_TRUE(pumpUntil([front] { return front->camera()->isCameraInitialized(); }));
  for (auto& reply : host.held) reply();
  settle();
  EXPECT_EQ(pageAs<CaptureFrontID>(), front) << "the late \"true\" does not pull the new front screen away";
  EXPECT_TRUE(front->camera()->isCameraInitialized());
}

// Leaving a screen while its upload runs leaves that upload behind: the next screen of the side
// uploads at once, and the late answer reaches neither the host nor the state of the new visit.
TEST_F(CaptureTest, AnUploadLeftBehindNeitherBlocksNorReachesTheNextVisit) {
  // Long enough for the person to leave and for a whole new capture to go through while the first
  // answer is still outstanding.
  backend->setStallMs(2500);
  // The notifiers are shared by successive pages, so what one visit leaves in them is visible to
  // the next. These references are read across several visits and depend on the notifiers staying
  // in place.
  const auto& frontState = lookupState<CaptureFrontIDNotifier>();
  const auto& backState = lookupState<CaptureBackIDNotifier>();

  // Front: the upload stalls and the person closes the module; the host opens it again.
  backend->setFault("rest/v1/services/parse?parseType=LegalIdFront", sim::Fault::StallBeforeHeaders, 1);
  openCapture("/capture_front_id");
  auto* first = pageAs<CaptureFrontID>();
  ASSERT_TRUE(deliverFrame(first));
  first->captureButton()->click();
  // Leaving before the request is on the wire would leave no upload behind, and the situation
  // under test would not arise.
  ASSERT_TRUE(pumpUntil([this] { return dravikRequests().size() == 1; }));
  first->backButton()->click();
  ASSERT_TRUE(waitRoute("/"));
  openCapture("/capture_front_id");
  auto* second = pageAs<CaptureFrontID>();
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(second->spinner()->isVisible());
  capture(second);
  EXPECT_EQ(dravikRequests().size(), 2u) << "the new front screen uploads at once";
  auto* back = waitPage<CaptureBackID>();
  ASSERT_NE(back, nullptr);
  // Both answers have to be out before the host is looked at; checked earlier, the absence of a
  // second result would mean nothing.
  ASSERT_TRUE(pumpUntil([this] { return dravikAnswers() == 2; })) << "the stalled answer arrives late";
  settle();
  EXPECT_EQ(host.results().size(), 1u) << "only the front of the new visit reaches the host";
  EXPECT_EQ(pageAs<CaptureBackID>(), back);
  EXPECT_FALSE(frontState.isUploading());

  // Back: the upload stalls and the back icon returns to a new front; that front and its back
  // go through, and the late back answer is paired with nothing.
  backend->setFault("rest/v1/services/parse?parseType=LegalIdBack", sim::Fault::StallBeforeHeaders, 1);
  showBackCamera(Kind::Back);
  ASSERT_TRUE(deliverFrame(back));
  back->captureButton()->click();
  ASSERT_TRUE(pumpUntil([this] { return dravikRequests().size() == 3; }));
  back->backButton()->click();
  settle();
  auto* third = pageAs<CaptureFrontID>();
  ASSERT_NE(third, nullptr);
  showBackCamera(Kind::Front);
  capture(third);
  auto* secondBack = waitPage<CaptureBackID>();
  ASSERT_NE(secondBack, nullptr);
  EXPECT_FALSE(secondBack->spinner()->isVisible()) << "no spinner of the upload left behind";
  showBackCamera(Kind::Back);
  capture(secondBack);
  EXPECT_EQ(dravikRequests().size(), 5u) << "the new back screen uploads at once";
  ASSERT_TRUE(pumpUntil([this] { return dravikAnswers() == 5; }));
  settle();
  // Five uploads and three results: the first front and the first back were stalled and left
  // behind, so only the second front, the third front and the second back are reported, in that
  // order.
  ASSERT_EQ(host.results().size(), 3u) << "no back result for the back screen that was left";
  const std::vector<Json> results = host.results();
  EXPECT_EQ(results[0]["screen_id"], "/capture_front_id");
  EXPECT_EQ(results[1]["screen_id"], "/capture_front_id");
  EXPECT_EQ(results[2]["screen_id"], "/capture_back_id");
  EXPECT_EQ(topRoute(), "/");
  EXPECT_FALSE(backState.isUploading());
  EXPECT_FALSE(backState.isLoading());

  // Front, covered by another page while its upload times out: the failure goes into no box of a
  // screen the person is not on; back on the front screen it shows.
  ApiTimeouts quick = ApiTimeouts::current();
  quick.dravikHeadersMs = 300;
  ApiTimeouts::setCurrent(quick);
  backend->setFault("rest/v1/services/parse?parseType=LegalIdFront", sim::Fault::StallBeforeHeaders, 1);
  CaptureFrontID* covered = freshFront(*this);
  ASSERT_NE(covered, nullptr);
  // The front answers taken so far, a failure's too (each logs its head line).
  const auto frontAnswers = [this] { return std::ranges::count(log.entries(), QStringLiteral("--API RESPONSE--")); };
  const auto answersBefore = frontAnswers();
  showBackCamera(Kind::Front);
  ASSERT_TRUE(deliverFrame(covered));
  covered->captureButton()->click();
  ASSERT_TRUE(pumpUntil([this] { return dravikRequests().size() == 6; }));
  auto* cover = new QWidget;
  // Pushed on top and not put in place of the front screen, so that page stays alive underneath
  // and can still receive its answer.
  nav->push(cover);
  settle();
  ASSERT_TRUE(pumpUntil([&] { return frontAnswers() == answersBefore + 1; }));
  // The failure has arrived but is held back for the covered page. Popping the cover below is what
  // releases it, and only then does the error flag change.
  EXPECT_GT(AnswerGuard::heldFor(covered), 0);
  settle();
  EXPECT_FALSE(frontState.isCaptureFrontCameraError());
  nav->pop();
  settle();
  ASSERT_EQ(pageAs<CaptureFrontID>(), covered);
  EXPECT_FALSE(frontState.isUploading());
  EXPECT_TRUE(frontState.isCaptureFrontCameraError());
  EXPECT_TRUE(covered->errorBox()->isVisible());
}

// On iOS the front screen waits for the host's reply to its close request. A card check or an
// upload that ends meanwhile belongs to the visit being left: no upload, no result, no back screen.
TEST_F(CaptureTest, WhileTheCloseRequestWaitsTheLeftVisitUploadsAndHandsOnNothing) {
  PlatformQuery::setCurrent(TargetPlatform::iOS);
  backend->setStallMs(800);
  // The close reply is kept in host.held until the test calls it, which stretches the time between
  // the press on the back icon and the departure.
  host.holdCloseReplies = true;
  host.setReply("close", "close", ChannelReply::success(QStringLiteral("true")));
  for (bool uploadRuns : {false, true}) {
    SCOPED_TRACE(uploadRuns ? "upload under way" : "check under way");
    // Calling a held reply does not remove it from the list. It is emptied for each round, because
    // the wait below takes a non-empty list as the sign that the close request was made.
    host.held.clear();
    host.calls.clear();
    backend->clearRequests();
    log.clear();
    backend->setFault("rest/v1/services/parse?parseType=LegalIdFront", sim::Fault::StallBeforeHeaders, 1);
    CaptureFrontID* front = freshFront(*this);
    ASSERT_NE(front, nullptr);
    ASSERT_TRUE(deliverFrame(front));
    front->captureButton()->click();
    // In the first round the back icon is pressed straight after the capture button, while the
    // check still runs. In the second the request must be on the wire first.
    if (uploadRuns) {
      ASSERT_TRUE(pumpUntil([this] { return dravikRequests().size() == 1; }));
    }
    front->backButton()->click();
    ASSERT_TRUE(pumpUntil([this] { return !host.held.empty(); }));
    // Its result is not checked: the wait only gives the picture time to finish, and the counts
    // below decide.
    pumpUntil([front] { return !front->isTakingPicture(); });
    if (uploadRuns) {
      ASSERT_TRUE(pumpUntil([this] { return dravikAnswers() == 1; }));
    }
    // The work left over by the visit gets a chance to act before its absence is checked.
    settle();
    EXPECT_EQ(dravikRequests().size(), uploadRuns ? 1u : 0u);
    EXPECT_TRUE(host.results().empty());
    EXPECT_EQ(pageAs<CaptureFrontID>(), front) << "no back screen";
    for (auto& reply : host.held) reply();
    ASSERT_TRUE(waitRoute("/"));
  }
}

// A reply "true" to a front result closes the window although the back screen opened meanwhile,
// but not once the person has left and the host has opened a new capture.
TEST_F(CaptureTest, AFrontReplyTrueForAVisitThatWasLeftDoesNotCloseTheNextOne) {
  // One refusal keeps the front screen up with its reply held; an accepted picture would already
  // have moved on to the back screen.
  backend->setFault("rest/v1/services/parse?parseType=LegalIdFront", sim::Fault::StatusFail, 1);
  host.holdCaptureReplies = true;
  host.setReply("close", "close_capture", ChannelReply::success(QStringLiteral("true")));
  openCapture("/capture_front_id");
  capture(pageAs<CaptureFrontID>());
  ASSERT_EQ(host.held.size(), 1u);
  pageAs<CaptureFrontID>()->backButton()->click();
  ASSERT_TRUE(waitRoute("/"));
  openCapture("/capture_front_id");
  // Read after the person has left, because leaving may itself ask the window to close; only what
  // the late reply adds is of interest.
  const int closed = closeRequests();
  for (auto& reply : host.held) reply();
  settle();
  EXPECT_EQ(closeRequests(), closed);
  EXPECT_EQ(topRoute(), "/capture_front_id");
}

// The host's "true" to a refused back returns the module to the splash while the person is
// already sending the back again: that upload is left behind and its answer goes nowhere.
TEST_F(CaptureTest, ABackUploadUnderWayWhenTheHostEndsTheCaptureHandsOnNothing) {
  backend->setStallMs(800);
  openCapture("/capture_front_id");
  capture(pageAs<CaptureFrontID>());
  auto* back = waitPage<CaptureBackID>();
  ASSERT_NE(back, nullptr);
  // The count of 1 is used up by the first back, so the second attempt meets the stall set further
  // down and not another refusal.
  backend->setFault("rest/v1/services/parse?parseType=LegalIdBack", sim::Fault::StatusFail, 1);
  host.holdCaptureReplies = true;
  host.setReply("close", "close_capture", ChannelReply::success(QStringLiteral("true")));
  showBackCamera(Kind::Back);
  capture(back);
  ASSERT_EQ(host.held.size(), 1u);
  backend->setFault("rest/v1/services/parse?parseType=LegalIdBack", sim::Fault::StallBeforeHeaders, 1);
  ASSERT_TRUE(deliverFrame(back));
  back->captureButton()->click();
  // The three requests are the accepted front, the refused back and the back now being sent again.
  ASSERT_TRUE(pumpUntil([this] { return dravikRequests().size() == 3; }));
  for (auto& reply : host.held) reply();
  ASSERT_TRUE(waitRoute("/"));
  // Waits for the stalled answer as well, since a stray result could be handed on only once it has
  // come in.
  ASSERT_TRUE(pumpUntil([this] { return dravikAnswers() == 3; }));
  settle();
  // These are the front and the refused back.
  EXPECT_EQ(host.results().size(), 2u) << "no result after the host ended the capture";
  EXPECT_FALSE(lookupState<CaptureBackIDNotifier>().isUploading());
  EXPECT_FALSE(lookupState<CaptureBackIDNotifier>().isLoading());
}

TEST_F(CaptureTest, SettingsRequestStoresWhatTheReplyHoldsAndLogsNoCredential) {
  // A text that occurs nowhere else, so one search of the log finds it in any entry. The CSRF
  // value in the first row is the same text with a letter added and is found by that search too.
  const QString secret = QStringLiteral("secret-token-4711");
  struct Case {
    const char* name;
    ChannelReply reply;
    bool stored;
    // An empty optional means unset. A reply that is accepted replaces all three settings, so a
    // member that is missing or null clears the earlier value instead of keeping it.
    std::optional<QString> url, token, csrf;
  } cases[] = {
      {"valid", ChannelReply::success(settingsText("http://127.0.0.1:1/", secret, secret + "c")), true,
       QString("http://127.0.0.1:1/"), secret, secret + "c"},
      {"url only", ChannelReply::success(QStringLiteral(R"({"dravik_url":"http://127.0.0.1:2/"})")), true,
       QString("http://127.0.0.1:2/"), std::nullopt, std::nullopt},
      {"null members", ChannelReply::success(QStringLiteral(R"({"dravik_url":null,"dravik_token_key":null,"dravik_xcsrf_token":"x","other":1})")),
       true, std::nullopt, std::nullopt, QString("x")},
      {"not JSON", ChannelReply::success(QStringLiteral("{\"dravik_token_key\": \"") + secret), false, {}, {}, {}},
      {"not an object", ChannelReply::success(QStringLiteral("[\"") + secret + "\"]"), false, {}, {}, {}},
      {"wrong kind", ChannelReply::success(QStringLiteral(R"({"dravik_url":"u","dravik_token_key":4711})")), false, {}, {}, {}},
      {"no text", ChannelReply::success(QVariant(true)), false, {}, {}, {}},
      {"error", ChannelReply::error(QStringLiteral("E"), secret), false, {}, {}, {}},
      {"no handler", ChannelReply::notImplemented(), false, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Earlier values are put in place before each case, so that both outcomes can be seen: an
    // accepted reply overwrites or clears them, a rejected one leaves them. They go in before
    // freshFront(), which triggers the new settings request.
    AppConfig::instance().setConfigDravik(QString("http://earlier/"), QString("earlier-token"), QString("earlier-csrf"));
    host.setReply("init_channel", "set_config", c.reply);
    log.clear();
    ASSERT_NE(freshFront(*this), nullptr);
    settle();
    ASSERT_TRUE(log.contains("EKYC SET-CONFIG start version 1.0.4"));
    const AppConfig& config = AppConfig::instance();
    if (c.stored) {
      EXPECT_EQ(config.dravikUrl(), c.url);
      EXPECT_EQ(config.dravikTokenKey(), c.token);
      EXPECT_EQ(config.dravikXCsrfToken(), c.csrf);
    } else {
      // In the row with the wrong kind only the token is a number, and the earlier token has to
      // survive it without being replaced or cleared.
      EXPECT_EQ(config.dravikTokenKey(), QString("earlier-token")) << "the earlier settings stay";
    }
    EXPECT_TRUE(log.anyStartsWith("SET-CONFIG result "));
    // The secret is present in several of the rejected replies too, among them the cut-off JSON
    // and the error message, so a log entry that quoted the faulty reply would be found here.
    EXPECT_FALSE(log.all().contains(secret)) << log.all().toStdString();
  }
  // With the credentials unset the next upload sends them empty, and the back end refuses.
  host.setReply("init_channel", "set_config", ChannelReply::success(QStringLiteral("{\"dravik_url\":\"") + url() + "\"}"));
  CaptureFrontID* front = freshFront(*this);
  // The settings have to be applied before the press, or the upload would go out with the address
  // and credentials of the last case.
  settle();
  capture(front);
  ASSERT_FALSE(dravikRequests().empty());
  EXPECT_EQ(dravikRequests().back().header("TokenKey"), "");
  EXPECT_EQ(dravikRequests().back().header("x-csrf-token"), "");
  EXPECT_EQ(host.results().back()["data"]["front"]["statusCode"], 401);
  EXPECT_EQ(pageAs<CaptureFrontID>(), front);
}

TEST_F(CaptureTest, ACameraThatCannotOpenLeavesTheScreenWaitingAndCanBeOpenedAgain) {
  openCapture("/capture_front_id");
  auto* front = pageAs<CaptureFrontID>();
  // Shows that the front's camera is open and delivering before the fault is set, so the front can
  // still be taken with it.
  ASSERT_TRUE(deliverFrame(front));
  cameras.setFault(SimCameraService::Fault::InitFails);  // for the cameras opened from now on
  capture(front);
  auto* back = waitPage<CaptureBackID>();
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return log.anyStartsWith("==> Camera Error "); })) << "the back screen logs it";
  EXPECT_FALSE(back->camera()->isCameraInitialized());
  back->captureButton()->click();
  settleUploads();
  // The one request is the front's; the press on the back screen added none.
  EXPECT_EQ(dravikRequests().size(), 1u) << "no frame, no picture";
  cameras.clearFaults();
  // The fault has to be cleared first, since the switch opens a camera anew and would fail as the
  // first attempt did.
  back->switchCamera();
  EXPECT_TRUE(pumpUntil([back] { return back->camera()->isCameraInitialized(); })) << "the switch opens a camera again";
}

TEST_F(CaptureTest, WithoutCamerasTheCardScreenOpensAndItsBackActionStillWorks) {
  for (auto mode : {SimCameraService::Mode::None, SimCameraService::Mode::BackOnly}) {
    SCOPED_TRACE(mode == SimCameraService::Mode::None ? "none" : "one");
    // The order matters: the pages go first and get time to finish, then the module's state is
    // reset, and the camera mode is set before start() so that the restarted module meets the new
    // set of cameras from the beginning.
    root.reset();
    settle();
    ekycResetForTests();
    cameras.setMode(mode);
    start();
    openCapture("/capture_front_id");
    auto* front = pageAs<CaptureFrontID>();
    ASSERT_NE(front, nullptr);
    settle();
    // No frame has been delivered to the screen, so the press has nothing to send. With fewer than
    // two cameras the switch has nowhere to go, and the index has to stay 0 even when the list is
    // empty.
    front->captureButton()->click();
    front->switchButton()->click();
    settle();
    EXPECT_EQ(front->selectedCameraIndex(), 0);
    EXPECT_TRUE(dravikRequests().empty());
    front->backButton()->click();
    EXPECT_TRUE(waitRoute("/"));
  }
}

}  // namespace
}  // namespace capturetest
