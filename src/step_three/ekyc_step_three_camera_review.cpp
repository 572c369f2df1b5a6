/*
 * Shows a captured card side with the values read from it and lets the customer retake the picture
 * or go on. The base page builds its layout, routes and events from a Side description; the front
 * and back pages differ just in the Side they fill from the step three state. That state is read
 * while the page is constructed, so the captured answers must be stored before the page is opened.
 * Retaking clears the capture of the same side, and continuing leaves it in place for later pages.
 */
#include "step_three/ekyc_step_three_camera_review.h"

#include <QLocale>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "components/ekyc_button_action.h"
#include "components/ekyc_button_action_no_bg.h"
#include "components/ekyc_label_info.h"
#include "components/ekyc_label_info_cmnd.h"
#include "components/ekyc_medium_text.h"
#include "components/ekyc_palette.h"
#include "components/ekyc_screen_width.h"
#include "helpers/event_helper.h"
#include "helpers/navigator_helper.h"
#include "platform/state_registry.h"
#include "step_three/ekyc_step_three_notifier.h"
#include "components/page_setup.h"
#include "step_three/step_three_widgets.h"

namespace {

// The card picture in a box of (screen width - 116) x 160 with corners rounded by 8.
class CardPicture : public QWidget {
 public:
  // The width follows the screen: 360 gives 244, and a screen narrower than 116 gives 0 instead of
  // a negative size. The size is set here as well as in the watcher's callback, so the box has it
  // from the start.
  CardPicture(const std::optional<QImage>& picture, QWidget* parent) : QWidget(parent), picture_(picture) {
    setObjectName(QStringLiteral("review_picture"));
    new EKycScreenWidthWatcher(this, [this] { setFixedSize(qMax(0, qRound(ekycScreenWidth(this)) - 116), 160); });
    setFixedSize(qMax(0, qRound(ekycScreenWidth(this)) - 116), 160);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    p.setClipPath(clip);
    // The whole image is stretched to the box whatever its proportions, and smoothed by the hint
    // above. Without a picture the box is filled with a plain colour, inside the same rounded
    // clip.
    if (picture_)
      p.drawImage(QRectF(rect()), *picture_);
    else
      p.fillRect(rect(), EKycPalette::color(EKycPalette::kFieldFill));
  }

 private:
  // Held by value: a QImage shares its pixels, so the copy is cheap, and the picture stays on the
  // page when onRetake clears the state.
  std::optional<QImage> picture_;
};

QWidget* separator(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setObjectName(QStringLiteral("review_separator"));
  line->setFixedHeight(1);
  // A plain widget does not paint its palette's Window colour unless this is on; the line would be
  // invisible without it.
  line->setAutoFillBackground(true);
  QPalette p = line->palette();
  p.setColor(QPalette::Window, EKycPalette::color(EKycPalette::kPaleGrey));
  line->setPalette(p);
  return line;
}

}  // namespace

// The one layout for both sides. Object names are built from side_.name, so the same widget has a
// different name on the front and the back page.
EKycStepThreeCameraReview::EKycStepThreeCameraReview(const Side& side, QWidget* parent) : QWidget(parent), side_(side) {
  ekycSetUpPage(this, side_.name);

  // Read-outs may run to hundreds of characters: what was read scrolls, the buttons stay at the
  // bottom of the window.
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 24);
  page->setSpacing(16);
  QWidget* content = ekycScrollingContent(this, page, side_.name + QStringLiteral("_content"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 56, 16, 0);
  column->setSpacing(16);

  EKycMediumText::Fields titleFields;
  titleFields.text = side_.title;
  titleFields.fontSize = 16;
  titleFields.fontWeight = QFont::DemiBold;
  titleFields.textAlign = Qt::AlignCenter;
  auto* title = new EKycMediumText(titleFields, content);
  title->setObjectName(side_.name + QStringLiteral("_title"));
  column->addWidget(title);
  column->addWidget(new CardPicture(side_.picture, content), 0, Qt::AlignHCenter);

  auto* panel = new QWidget(content);
  panel->setObjectName(side_.name + QStringLiteral("_info"));
  panel->setAttribute(Qt::WA_StyledBackground);
  // Reads the object name set above, so the name has to come first. Selecting by it keeps the grey
  // background and the rounding off the rows inside.
  panel->setStyleSheet(QStringLiteral("#%1 { background-color: #F3F4F5; border-radius: 8px; }").arg(panel->objectName()));
  auto* rows = new QVBoxLayout(panel);
  rows->setContentsMargins(16, 12, 16, 12);
  rows->setSpacing(12);
  for (int i = 0; i < side_.rows.size(); ++i) {
    const Row& row = side_.rows[i];
    if (i > 0) rows->addWidget(separator(panel));
    if (!row.shown) continue;
    QWidget* info = nullptr;
    // This widget takes the value alone; the row's label is not used for it.
    if (row.placeOfIssue) {
      info = new EKycLabelInfoCMND(row.value, panel);
    } else {
      auto* plain = new EKycLabelInfo(row.label, row.value, EKycPalette::color(EKycPalette::kDarkText), panel);
      // A read-out may run to hundreds of characters: it wraps within the panel, and the block
      // takes the height of all its lines (a fixed height would be that of one long line).
      plain->valueWidget()->setWordWrap(true);
      plain->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
      info = plain;
    }
    // The index counts hidden rows too, so names do not shift: the place of issue on the back is
    // `_row_2` whether or not the expiry date is shown.
    info->setObjectName(side_.name + QStringLiteral("_row_") + QString::number(i));
    // In a row of its own, the block is asked for the height of its own width, so that a long
    // value wraps onto more lines instead of being cut.
    auto* line = new QHBoxLayout();
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(info);
    // Keeps the block at the left and gives the rest of the width to the stretch.
    line->addStretch(1);
    rows->addLayout(line);
  }
  column->addWidget(panel);

  EKycMediumText::Fields hintFields;
  hintFields.text = QStringLiteral("Vui lòng xác nhận để đảm bảo thông tin chính xác");
  hintFields.fontStyle = QFont::StyleItalic;
  hintFields.textAlign = Qt::AlignCenter;
  column->addWidget(new EKycMediumText(hintFields, content));
  column->addStretch(1);

  auto* buttons = new QHBoxLayout();
  buttons->setContentsMargins(16, 0, 16, 0);
  buttons->setSpacing(16);
  auto* retake = new EKycButtonActionNoBg(QStringLiteral("Chụp lại"), [this] { onRetake(); }, this);
  retake->setObjectName(side_.name + QStringLiteral("_retake"));
  auto* next = new EKycButtonAction(QStringLiteral("Tiếp tục"), true, false, [this] { onContinue(); }, this);
  next->setObjectName(side_.name + QStringLiteral("_continue"));
  // The casts give the list a single element type; two different pointer types would not compile
  // here. The equal stretch of 1 shares the width evenly between the two buttons.
  for (QWidget* b : {static_cast<QWidget*>(retake), static_cast<QWidget*>(next)}) {
    b->setFixedHeight(48);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    buttons->addWidget(b, 1);
  }
  page->addLayout(buttons);
}

// Clears the capture before going back, so the camera page does not open with the rejected one
// still in the state. Only the clear for this page's side is called; the other side is left alone.
void EKycStepThreeCameraReview::onRetake() {
  EventHelper::registerEventOnly(side_.retryEvent);
  EKycStepThreeNotifier& state = lookupState<EKycStepThreeNotifier>();
  side_.front ? state.clearCapturedFrontImage() : state.clearCapturedBackImage();
  StepThree::returnTo(this, side_.cameraRoute);
}

// Sends the side's event and moves on without touching the state; the back page still reads the
// front's answer after this.
void EKycStepThreeCameraReview::onContinue() {
  EventHelper::registerEventOnly(side_.continueEvent);
  NavigatorHelper::pushNamed(this, side_.nextRoute);
}

namespace {

// Gives the data of an answer or, when there is none, a default-made Data, so a page opened
// without an answer gets default values instead of reading an empty optional. The result is a
// copy. `Model` must have a member `data` and a nested type `Data`.
template <class Model>
auto dataOf(const std::optional<Model>& model) {
  return model ? model->data : typename Model::Data{};
}

}  // namespace

// The Side is needed by the base constructor, before this class's own body could run, so a lambda
// called on the spot builds it.
EKycStepThreeFrontCameraReview::EKycStepThreeFrontCameraReview(QWidget* parent)
    : EKycStepThreeCameraReview(
          [] {
            const EKycStepThreeNotifier& state = lookupState<EKycStepThreeNotifier>();
            const auto data = dataOf(state.captureFrontResponseModel());
            // The values go by position: after the rows come the camera route, the next route, the
            // retry event and the continue event. These are all strings, so two swapped ones would
            // still compile and send the customer to the wrong page or record the wrong event.
            return Side{QStringLiteral("step_three_front_camera_review"),
                        QStringLiteral("Xác nhận thông tin mặt trước CMND/ CCCD"),
                        state.frontImage(),
                        {Row{QStringLiteral("Họ và tên"), data.name}, Row{QStringLiteral("Số CMND/ CCCD"), data.pid},
                         Row{QStringLiteral("Ngày sinh"), data.dob}},
                        QStringLiteral("/step_three_front_camera"),
                        QStringLiteral("/step_three_back_camera"),
                        QStringLiteral("REGISTER_eKYC_OCR_CMND_F_RETRY"),
                        QStringLiteral("REGISTER_eKYC_OCR_CMND_F"),
                        true};
          }(),
          parent) {}

// Needs the answers of both sides, as the expiry date comes from the front.
EKycStepThreeBackCameraReview::EKycStepThreeBackCameraReview(QWidget* parent)
    : EKycStepThreeCameraReview(
          [] {
            const EKycStepThreeNotifier& state = lookupState<EKycStepThreeNotifier>();
            const auto back = dataOf(state.captureBackResponseModel());
            // The back carries no expiry date: it is the front's.
            const auto front = dataOf(state.captureFrontResponseModel());
            // In a row the third value marks the place of issue and the fourth says whether it is
            // shown. For a back of type "old_back" the comparison gives false and the expiry date
            // is left out; for other types it is shown.
            return Side{QStringLiteral("step_three_back_camera_review"),
                        QStringLiteral("Xác nhận thông tin mặt sau CMND/ CCCD"),
                        state.backImage(),
                        {Row{QStringLiteral("Ngày cấp"), back.issueDate},
                         Row{QStringLiteral("Ngày hết hạn"), front.doe, false, back.type != QLatin1String("old_back")},
                         Row{QStringLiteral("Nơi cấp"), back.issueLoc, true}},
                        QStringLiteral("/step_three_back_camera"),
                        QStringLiteral("/step_three_liveeness_instruction"),
                        QStringLiteral("REGISTER_eKYC_OCR_CMND_B_RETRY"),
                        QStringLiteral("REGISTER_eKYC_OCR_CMND_B"),
                        false};
          }(),
          parent) {}
