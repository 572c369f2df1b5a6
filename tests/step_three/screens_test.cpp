#include <QMovie>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>

#include "components/ekyc_label_info.h"
#include "components/ekyc_label_info_cmnd.h"
#include "components/ekyc_palette.h"
#include "platform/url_opener.h"
#include "platform/window_closer.h"
#include "step_three/ekyc_step_three.h"
#include "step_three/ekyc_step_three_camera_review.h"
#include "step_three/ekyc_step_three_recording_button.h"
#include "step_three/ekyc_step_three_zoom_in_out_anim.h"
#include "step_three/screen_camera.h"
#include "step_three_fixture.h"
#include "support/label_lines.h"
#include "support/screenshot.h"

using namespace stepthree;

namespace {

class Opener : public UrlOpener::Implementation {
 public:
  Opener(bool can, QList<QUrl>* asked, QList<QUrl>* opened) : can_(can), asked_(asked), opened_(opened) {}
  bool canLaunch(const QUrl& url) override {
    asked_->append(url);
    return can_;
  }
  bool launch(const QUrl& url) override {
    opened_->append(url);
    return true;
  }

 private:
  bool can_;
  QList<QUrl>* asked_;
  QList<QUrl>* opened_;
};

using Screens = StepThreeTest;

QStringList rowTexts(QWidget* page) {
  QStringList texts;
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if (auto* info = qobject_cast<EKycLabelInfo*>(w))
      texts << info->labelWidget()->text() + QStringLiteral(": ") + info->valueWidget()->text();
    else if (auto* place = qobject_cast<EKycLabelInfoCMND*>(w))
      texts << place->labelWidget()->text() + QStringLiteral(": ") + place->valueWidget()->text();
  }
  return texts;
}

// The values of a review that fit its panel, each on its one line.
std::string valuesOnMoreLines(QWidget* page) {
  QStringList more;
  for (auto* info : page->findChildren<EKycLabelInfo*>())
    if (!isOneLine(info->valueWidget())) more << info->valueWidget()->text();
  return more.join(QStringLiteral("; ")).toStdString();
}

TEST_F(Screens, TheIntroductionStartsTheCardCaptureAndGoesBackToStepTwo) {
  auto* intro = open<EKycStepThree>(QStringLiteral("/step_three"));
  ASSERT_NE(intro, nullptr);
  saveScreenshot(root.get(), QStringLiteral("step_three_intro"));
  const QString rules = labelText(QStringLiteral("step_three_terms"));
  EXPECT_TRUE(rules.contains(QStringLiteral("Saldrin, bao gồm"))) << rules.toStdString();
  EXPECT_TRUE(rules.contains(QStringLiteral("Điều&nbsp;kiện&nbsp;giao&nbsp;dịch&nbsp;chung&nbsp;")));
  EXPECT_TRUE(rules.contains(QStringLiteral("#0a7e3d"))) << "the link in the host's colour";
  tap(QStringLiteral("step_three_start"));
  EXPECT_EQ(topRoute(), QStringLiteral("/step_three_front_camera"));
  EXPECT_TRUE(host.events.empty());
  NavigatorHelper::pop(nav->currentPage());
  settle();

  // Back to step two: popped when it is in the history, else in the introduction's place.
  for (bool stepTwoInHistory : {false, true}) {
    nav->popUntil(QStringLiteral("/step_one"));
    settle();
    NavigatorHelper::clearForTests();
    if (stepTwoInHistory) open(QStringLiteral("/step_two"));
    open(QStringLiteral("/step_three"));
    tap(QStringLiteral("step_three_back"));
    EXPECT_EQ(topRoute(), QStringLiteral("/step_two"));
    EXPECT_EQ(nav->routeNames().count(QStringLiteral("/step_two")), 1);
    EXPECT_FALSE(nav->routeNames().contains(QStringLiteral("/step_three")));
  }
}

TEST_F(Screens, TheTermsLinkOpensThroughTheViewerOnAndroidOnly) {
  const QString terms = ModuleSettings::current().generalTermsUrl;
  ASSERT_TRUE(terms.endsWith(QLatin1String(".pdf")));
  struct Case {
    TargetPlatform platform;
    bool can;
    QString opened;  // "" : nothing opened, the toast instead
  } cases[] = {
      {TargetPlatform::Android, true, ModuleSettings::current().documentViewerPrefix + terms},
      {TargetPlatform::iOS, true, terms},
      {TargetPlatform::Android, false, ""},
  };
  auto* intro = open<EKycStepThree>(QStringLiteral("/step_three"));
  ASSERT_NE(intro, nullptr);
  for (const Case& c : cases) {
    PlatformQuery::setCurrent(c.platform);
    QList<QUrl> asked, opened;
    UrlOpener::setImplementation(std::make_unique<Opener>(c.can, &asked, &opened));
    toasts.clear();
    intro->openUrl(terms);
    EXPECT_EQ(asked, QList<QUrl>{QUrl(terms)});
    if (c.opened.isEmpty()) {
      EXPECT_TRUE(opened.isEmpty());
      EXPECT_TRUE(sawToast(QStringLiteral("Lỗi không tìm thấy trang web"), false));
    } else {
      EXPECT_EQ(opened, QList<QUrl>{QUrl(c.opened)});
      EXPECT_TRUE(opened.front().toString().endsWith(QStringLiteral("embedded=true&url=") + terms) ==
                  (c.platform == TargetPlatform::Android));
    }
  }
  UrlOpener::setImplementation(nullptr);
}

// Both sides uploaded through the simulated back end, then the reviews.
class Reviews : public StepThreeTest {
 protected:
  void upload(bool front, sim::Fault fault = sim::Fault::None) {
    const std::string path = front ? "user-api/lead-auth/private/api/pid/front" : "user-api/lead-auth/private/api/pid/back";
    if (fault != sim::Fault::None) backend->setFault(path, fault, 1);
    open(front ? QStringLiteral("/step_three_front_camera") : QStringLiteral("/step_three_back_camera"));
    QImage picture = SimCardPictures::draw(front ? SimCardPictures::Kind::Front : SimCardPictures::Kind::Back, QSize(640, 408));
    if (front)
      cards().uploadImageFront(nav->currentPage(), picture, {});
    else
      cards().uploadImageBack(nav->currentPage(), picture, {});
    ASSERT_TRUE(waitRoute(front ? QStringLiteral("/step_three_front_camera_review") : QStringLiteral("/step_three_back_camera_review")));
  }
};

TEST_F(Reviews, TheFrontReviewShowsWhatWasReadAndGoesOnOrBack) {
  open(QStringLiteral("/step_three"));
  ASSERT_NO_FATAL_FAILURE(upload(true));
  QWidget* review = nav->currentPage();
  saveScreenshot(root.get(), QStringLiteral("step_three_front_review"));
  EXPECT_EQ(labelText(QStringLiteral("step_three_front_camera_review_title")), QStringLiteral("Xác nhận thông tin mặt trước CMND/ CCCD"));
  EXPECT_EQ(rowTexts(review), (QStringList{"Họ và tên: NGUYỄN THỊ THU HƯƠNG", "Số CMND/ CCCD: 001092012343",
                                           "Ngày sinh: 15/08/1992"}));
  // The name fits the panel: one line, not broken after a few words.
  EXPECT_EQ(valuesOnMoreLines(review), "");
  EXPECT_EQ(cutWrappingLabels(review), "");
  EXPECT_EQ(review->findChild<QWidget*>(QStringLiteral("review_picture"))->size(), QSize(390 - 116, 160));
  EXPECT_TRUE(cards().frontImage().has_value());
  EXPECT_FALSE(cards().isCapturedFrontImage());

  // "Chụp lại": the retake event, the camera screen in the review's place on the live preview.
  tap(QStringLiteral("step_three_front_camera_review_retake"));
  EXPECT_EQ(eventNames(host), QStringList{QStringLiteral("REGISTER_eKYC_OCR_CMND_F_RETRY")});
  EXPECT_EQ(topRoute(), QStringLiteral("/step_three_front_camera"));
  EXPECT_EQ(NavigatorHelper::routingHistory().last(), QStringLiteral("/step_three_front_camera"));
  EXPECT_FALSE(nav->routeNames().contains(QStringLiteral("/step_three_front_camera_review")));
  NavigatorHelper::pop(nav->currentPage());
  settle();

  // "Tiếp tục": the event, the back camera above the review; after its upload the history ends
  // with both reviews.
  ASSERT_NO_FATAL_FAILURE(upload(true));
  host.events.clear();
  tap(QStringLiteral("step_three_front_camera_review_continue"));
  EXPECT_EQ(eventNames(host), QStringList{QStringLiteral("REGISTER_eKYC_OCR_CMND_F")});
  EXPECT_EQ(topRoute(), QStringLiteral("/step_three_back_camera"));
  cards().uploadImageBack(nav->currentPage(), SimCardPictures::draw(SimCardPictures::Kind::Back, QSize(640, 408)), {});
  ASSERT_TRUE(waitRoute(QStringLiteral("/step_three_back_camera_review")));
  const QStringList history = NavigatorHelper::routingHistory();
  EXPECT_EQ(history.mid(history.size() - 2),
            (QStringList{"/step_three_front_camera_review", "/step_three_back_camera_review"}));
}

TEST_F(Reviews, TheBackReviewTakesTheExpiryDateFromTheFrontUnlessTheCardIsOld) {
  ASSERT_NO_FATAL_FAILURE(upload(true));
  ASSERT_NO_FATAL_FAILURE(upload(false));
  saveScreenshot(root.get(), QStringLiteral("step_three_back_review"));
  EXPECT_EQ(rowTexts(nav->currentPage()),
            (QStringList{"Ngày cấp: 10/09/2021", "Ngày hết hạn: 15/08/2032",
                         "Nơi cấp: Cục Cảnh sát quản lý hành chính về trật tự xã hội"}));
  auto* place = nav->currentPage()->findChild<EKycLabelInfoCMND*>();
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(place->width(), 390 - 96);
  // The long place wraps onto a second line and is not cut.
  EXPECT_GT(place->valueWidget()->height(), place->valueWidget()->fontMetrics().height() * 3 / 2);
  EXPECT_GE(place->height(), place->heightForWidth(place->width()));
  EXPECT_EQ(valuesOnMoreLines(nav->currentPage()), "");
  EXPECT_EQ(cutWrappingLabels(nav->currentPage()), "");
  host.events.clear();
  tap(QStringLiteral("step_three_back_camera_review_continue"));
  EXPECT_EQ(eventNames(host), QStringList{QStringLiteral("REGISTER_eKYC_OCR_CMND_B")});
  EXPECT_EQ(topRoute(), QStringLiteral("/step_three_liveeness_instruction"));
  NavigatorHelper::pop(nav->currentPage());
  settle();
  host.events.clear();
  tap(QStringLiteral("step_three_back_camera_review_retake"));
  EXPECT_EQ(eventNames(host), QStringList{QStringLiteral("REGISTER_eKYC_OCR_CMND_B_RETRY")});
  EXPECT_EQ(topRoute(), QStringLiteral("/step_three_back_camera"));

  // An older card's back: no expiry row; both separators stay.
  ASSERT_NO_FATAL_FAILURE(upload(false, sim::Fault::OldBack));
  EXPECT_EQ(rowTexts(nav->currentPage()),
            (QStringList{"Ngày cấp: 10/09/2021", "Nơi cấp: Cục Cảnh sát quản lý hành chính về trật tự xã hội"}));
  EXPECT_EQ(nav->currentPage()->findChildren<QWidget*>(QStringLiteral("review_separator")).size(), 2);
  saveScreenshot(root.get(), QStringLiteral("step_three_back_review_old_card"));
  // The type is compared exactly: in capitals it is another card's, with its expiry row.
  ASSERT_NO_FATAL_FAILURE(upload(false, sim::Fault::OldBackUpper));
  EXPECT_EQ(rowTexts(nav->currentPage()),
            (QStringList{"Ngày cấp: 10/09/2021", "Ngày hết hạn: 15/08/2032",
                         "Nơi cấp: Cục Cảnh sát quản lý hành chính về trật tự xã hội"}));
}

// Read-outs of hundreds of characters, in words or without a space, wrap: neither review gets
// wider than the window, and every value breaks into lines within its row.
TEST_F(Reviews, LongReadOutsWrapWithinTheWindow) {
  struct Case {
    const char* name;
    sim::Fault fault;
  };
  const Case cases[] = {{"words", sim::Fault::LongTexts}, {"no_space", sim::Fault::LongWords}};
  for (const Case& c : cases) {
    for (bool front : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (front ? " front" : " back"));
      ASSERT_NO_FATAL_FAILURE(upload(front, c.fault));
      QWidget* review = nav->currentPage();
      settle();
      saveScreenshot(root.get(), QStringLiteral("step_three_%1_review_long_%2")
                                     .arg(front ? QStringLiteral("front") : QStringLiteral("back"), QLatin1String(c.name)));
      const int width = root->width();
      EXPECT_LE(review->width(), width);
      auto rightEdge = [&](QWidget* w) { return w->mapTo(root.get(), QPoint(w->width(), 0)).x(); };
      for (QWidget* w : review->findChildren<QWidget*>()) {
        if (w->isVisible()) {
          EXPECT_LE(rightEdge(w), width) << w->objectName().toStdString();
        }
      }
      const QList<QLabel*> values = [&] {
        QList<QLabel*> list;
        for (auto* info : review->findChildren<EKycLabelInfo*>()) list << info->valueWidget();
        for (auto* place : review->findChildren<EKycLabelInfoCMND*>()) list << place->valueWidget();
        return list;
      }();
      ASSERT_EQ(values.size(), 3);
      for (QLabel* value : values) {
        SCOPED_TRACE(value->parentWidget()->objectName().toStdString());
        EXPECT_GT(value->text().size(), 300);
        EXPECT_LE(rightEdge(value), width - 32);
        // Laid out at its own width, the value takes many lines.
        EXPECT_GT(value->heightForWidth(value->width()), value->fontMetrics().height() * 4);
      }
      // No text is cut through: every label has its full height; the page scrolls to the last
      // one, with the buttons at the bottom of the window.
      for (QLabel* label : review->findChildren<QLabel*>()) {
        if (!label->isVisible()) continue;
        const int needed = label->hasHeightForWidth() ? label->heightForWidth(label->width())
                                                      : label->minimumSizeHint().height();
        EXPECT_GE(label->height(), needed) << label->objectName().toStdString() << " " << label->text().left(20).toStdString();
      }
      for (const char* button : {"_retake", "_continue"}) {
        QWidget* b = visible(review->objectName() + QLatin1String(button));
        ASSERT_NE(b, nullptr) << button;
        EXPECT_EQ(b->mapTo(root.get(), QPoint(0, b->height())).y(), root->height() - 24) << button;
      }
      auto* scroll = review->findChild<QScrollArea*>();
      ASSERT_NE(scroll, nullptr);
      scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
      settle();
      QLabel* last = values.back();
      const int lastBottom = last->mapTo(scroll->viewport(), QPoint(0, last->height())).y();
      EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
      EXPECT_LE(lastBottom, scroll->viewport()->height());
      saveScreenshot(root.get(), QStringLiteral("step_three_%1_review_long_%2_end")
                                     .arg(front ? QStringLiteral("front") : QStringLiteral("back"), QLatin1String(c.name)));
    }
  }
}

// Before its side was read (the host may name a review as the entry screen): empty values under
// a grey picture box in the middle of the page.
TEST_F(Reviews, AReviewOpenedBeforeItsSideWasReadShowsEmptyValues) {
  // From its first picture on, the grey box stands as far from the left edge as from the right.
  auto openWithGreyBoxInTheMiddle = [&](const QString& route) -> QWidget* {
    NavigatorHelper::pushNamed(nav->currentPage(), route);
    const QImage first = root->grab().toImage();
    QWidget* review = nav->currentPage();
    auto* picture = review->findChild<QWidget*>(QStringLiteral("review_picture"));
    EXPECT_NE(picture, nullptr);
    if (!picture) return review;
    const int y = picture->mapTo(root.get(), picture->rect().center()).y();
    int left = -1, right = -1;
    for (int x = 0; x < first.width(); ++x) {
      if (first.pixelColor(x, y) == EKycPalette::color(EKycPalette::kFieldFill)) {
        if (left < 0) left = x;
        right = x;
      }
    }
    EXPECT_EQ(right - left + 1, 390 - 116) << left << " " << right;
    EXPECT_NEAR(left, first.width() - 1 - right, 1) << left << " " << right;
    settle();
    saveScreenshot(root.get(), review->objectName() + QStringLiteral("_unread"));
    EXPECT_EQ(picture->size(), QSize(390 - 116, 160));
    return review;
  };
  QWidget* front = openWithGreyBoxInTheMiddle(QStringLiteral("/step_three_front_camera_review"));
  EXPECT_EQ(rowTexts(front), (QStringList{"Họ và tên: ", "Số CMND/ CCCD: ", "Ngày sinh: "}));
  QWidget* back = openWithGreyBoxInTheMiddle(QStringLiteral("/step_three_back_camera_review"));
  EXPECT_EQ(rowTexts(back), (QStringList{"Ngày cấp: ", "Ngày hết hạn: ", "Nơi cấp: "}));
}

// The host opens the back review as its only page: "Chụp lại" puts the camera in its place, and
// the camera's way back, with nothing below to go back to, leaves the flow as step one's does.
TEST_F(Reviews, TheWayBackFromTheOnlyPageLeavesTheFlow) {
  for (const TargetPlatform platform : {TargetPlatform::Android, TargetPlatform::iOS}) {
    SCOPED_TRACE(platform == TargetPlatform::iOS ? "ios" : "android");
    PlatformQuery::setCurrent(platform);
    NavigatorHelper::pushReplacementNamed(nav->currentPage(), QStringLiteral("/step_three_back_camera_review"));
    settle();
    ASSERT_EQ(nav->count(), 1);
    tap(QStringLiteral("step_three_back_camera_review_retake"));
    ASSERT_EQ(topRoute(), QStringLiteral("/step_three_back_camera"));
    ASSERT_EQ(nav->count(), 1);
    WindowCloser::instance().resetCountForTests();
    tap(QStringLiteral("step_three_back_camera_back"));
    ASSERT_TRUE(waitRoute(QStringLiteral("/")));
    EXPECT_EQ(NavigatorHelper::routingHistory().last(), QStringLiteral("/"));
    // The host answers the close request without "true": only Android closes the window itself.
    EXPECT_EQ(WindowCloser::instance().requestCount(), platform == TargetPlatform::Android ? 1 : 0);
  }
}

TEST_F(Screens, TheInstructionStartsTheVideoAndGoesBackToTheIntroduction) {
  open(QStringLiteral("/step_three"));
  QWidget* page = open(QStringLiteral("/step_three_liveeness_instruction"));
  ASSERT_NE(page, nullptr);
  saveScreenshot(root.get(), QStringLiteral("step_three_liveness_instruction"));
  auto* picture = qobject_cast<QLabel*>(visible(QStringLiteral("step_three_liveness_instruction_picture")));
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(picture->movie(), nullptr);
  EXPECT_TRUE(picture->movie()->isValid());
  EXPECT_GT(picture->movie()->frameCount(), 1);
  EXPECT_EQ(picture->width(), 300);
  EXPECT_EQ(labelText(QStringLiteral("step_three_liveness_instruction_steps")),
            QStringLiteral("1. Nhìn thẳng camera và cử động nhẹ\n2. Không đeo kính, khẩu trang để đạt kết quả tốt nhất"));
  EXPECT_EQ(picture->movie()->state(), QMovie::Running);
  tap(QStringLiteral("step_three_liveness_instruction_start"));
  EXPECT_EQ(topRoute(), QStringLiteral("/step_three_liveness"));
  EXPECT_EQ(picture->movie()->state(), QMovie::Paused) << "no frames for a covered page";
  NavigatorHelper::pop(nav->currentPage());
  settle();
  EXPECT_EQ(picture->movie()->state(), QMovie::Running);
  tap(QStringLiteral("step_three_liveness_instruction_back"));
  EXPECT_EQ(topRoute(), QStringLiteral("/step_three"));
  // Without the introduction in the history, a new one takes the instruction's place.
  NavigatorHelper::clearForTests();
  open(QStringLiteral("/step_three_liveeness_instruction"));
  tap(QStringLiteral("step_three_liveness_instruction_back"));
  EXPECT_EQ(topRoute(), QStringLiteral("/step_three"));
  EXPECT_FALSE(nav->routeNames().contains(QStringLiteral("/step_three_liveeness_instruction")));
}

TEST(RecordingBadge, ReadsTheSecondsLeftAndTakesNoRoomWhenNotRecording) {
  EKycStepThreeRecordingButton badge(QStringLiteral("7"), true);
  EXPECT_EQ(badge.timeText(), QStringLiteral("00:07"));
  EXPECT_EQ(badge.size(), QSize(94, 38));
  badge.setSecondsText(QStringLiteral("0"));
  EXPECT_EQ(badge.timeText(), QStringLiteral("00:00"));
  badge.setRecording(false);
  EXPECT_EQ(badge.size(), QSize(0, 0));
  EXPECT_EQ(badge.sizeHint(), QSize(0, 0));
}

TEST(ZoomHint, PulsesBetweenSevenTenthsAndFullSizeFromItsFirstVisibleBuild) {
  EKycStepThreeZoomInOutAnim hidden(false);
  EXPECT_FALSE(hidden.isAnimating());
  EKycStepThreeZoomInOutAnim hint(true);
  hint.resize(390, 844);
  ASSERT_TRUE(hint.isAnimating());
  double low = 2, high = 0;
  auto sample = [&] {
    low = std::min(low, hint.scale());
    high = std::max(high, hint.scale());
  };
  EXPECT_TRUE(pumpUntil([&] { sample(); return low < 0.8; }, 10000)) << "it comes back in";
  EXPECT_TRUE(pumpUntil([&] { sample(); return high > 0.9; }, 10000)) << "it goes out";
  EXPECT_GE(low, 0.7);
  EXPECT_LE(high, 1.0);
  hint.setVisibleHint(false);
  EXPECT_TRUE(hint.isAnimating()) << "the animation goes on while hidden";
}

TEST(PreviewGeometry, CoversTheScreenCentred) {
  struct Case {
    QSizeF screen;
    double aspect;
    QRectF rect;
  } cases[] = {
      // Phone window, 16:9 camera: scaled by 1 / s about the centre, as wide as the screen's height allows.
      {{390, 844}, 1280.0 / 720.0, {(390 - 844 * 720.0 / 1280.0) / 2, 0, 844 * 720.0 / 1280.0, 844}},
      // A wide screen: s above 1.
      {{600, 800}, 1280.0 / 720.0, {0, (800 - 600 * 1280.0 / 720.0) / 2, 600, 600 * 1280.0 / 720.0}},
      // No preview size yet: the screen.
      {{390, 844}, 0, {0, 0, 390, 844}},
  };
  for (const Case& c : cases) {
    const QRectF r = ScreenCamera::previewRect(c.screen, c.aspect);
    EXPECT_NEAR(r.x(), c.rect.x(), 0.01);
    EXPECT_NEAR(r.y(), c.rect.y(), 0.01);
    EXPECT_NEAR(r.width(), c.rect.width(), 0.01);
    EXPECT_NEAR(r.height(), c.rect.height(), 0.01);
  }
}

}  // namespace
