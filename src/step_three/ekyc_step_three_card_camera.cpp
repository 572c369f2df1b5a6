#include "step_three/ekyc_step_three_card_camera.h"

#include <QLocale>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "card_validation/card_validation.h"
#include "components/ekyc_medium_text.h"
#include "components/ekyc_palette.h"
#include "components/wrapping_label.h"
#include "flow/onboarding_session.h"
#include "helpers/event_helper.h"
#include "helpers/navigator_helper.h"
#include "helpers/toast_helper.h"
#include "platform/base/assets.h"
#include "platform/base/shown_text.h"
#include "platform/base/target_platform.h"
#include "platform/capture_files.h"
#include "platform/fonts.h"
#include "platform/navigator.h"
#include "platform/state_registry.h"
#include "shell/close_request.h"
#include "step_three/card_check_messages.h"
#include "step_three/ekyc_step_three_notifier.h"
#include "step_three/screen_camera.h"
#include "step_three/step_three_widgets.h"

using vision::CardValidation;
using vision::CardValidationClass;

namespace {

constexpr int kCaptureSize = 80;
constexpr int kIconSize = 24;

QWidget* whitePanel(const QString& name, QWidget* parent) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(name);
  panel->setAutoFillBackground(true);
  QPalette p = panel->palette();
  p.setColor(QPalette::Window, Qt::white);
  panel->setPalette(p);
  return panel;
}

}  // namespace

EKycStepThreeCardCamera::EKycStepThreeCardCamera(const Side& side, QWidget* parent)
    : QWidget(parent), side_(side), state_(lookupState<EKycStepThreeNotifier>()) {
  setObjectName(side_.name);
  setLocale(QLocale(QLocale::English, QLocale::UnitedStates));  // its own application root

  // initState: the camera list of step one, looked up without listening; the first camera.
  camera_ = new ScreenCamera(ScreenCamera::Purpose::Card, OnboardingSession::instance().cameras(), 0, this);
  connect(camera_, &ScreenCamera::changed, this, &EKycStepThreeCardCamera::refresh);

  noCamera_ = StepThree::noCameraLabel(side_.name + QStringLiteral("_no_camera"), 14, this);

  topPanel_ = whitePanel(side_.name + QStringLiteral("_top"), this);
  EKycMediumText::Fields titleFields;
  titleFields.text = side_.title;
  titleFields.fontSize = 16;
  titleFields.textAlign = Qt::AlignCenter;
  title_ = new EKycMediumText(titleFields, topPanel_);
  title_->setObjectName(side_.name + QStringLiteral("_title"));
  EKycMediumText::Fields instructionFields;
  instructionFields.text = side_.instruction;
  instructionFields.textAlign = Qt::AlignCenter;
  instruction_ = new EKycMediumText(instructionFields, topPanel_);
  instruction_->setObjectName(side_.name + QStringLiteral("_instruction"));
  instruction_->setWordWrap(true);
  back_ = StepThree::iconButton(side_.backIcon, QSize(kIconSize, kIconSize), QSize(40, 40),
                                side_.name + QStringLiteral("_back"), topPanel_);
  connect(back_, &QAbstractButton::clicked, this, &EKycStepThreeCardCamera::onBackPressed);

  leftStrip_ = whitePanel(QString(), this);
  rightStrip_ = whitePanel(QString(), this);
  window_ = new QLabel(this);
  window_->setObjectName(side_.name + QStringLiteral("_window"));
  window_->setScaledContents(true);
  window_->setAttribute(Qt::WA_TransparentForMouseEvents);

  bottomPanel_ = whitePanel(side_.name + QStringLiteral("_bottom"), this);
  // A refusal's word without a blank breaks inside the box.
  errorBox_ = new WrappingLabel(bottomPanel_);
  errorBox_->setObjectName(side_.name + QStringLiteral("_error"));
  errorBox_->setAlignment(Qt::AlignCenter);
  errorBox_->setWordWrap(true);
  errorBox_->setFont(Fonts::font(QStringLiteral("svn_gilroy_medium"), 14));
  errorBox_->setStyleSheet(QStringLiteral("QLabel { color: #E10700; background-color: #FDE7E6; border-radius: 8px;"
                                          " padding: 10px 12px; }"));
  // However long the refusal, the capture control and the camera switch stay on the screen.
  errorArea_ = new BoundedText(errorBox_, bottomPanel_);
  errorArea_->setObjectName(side_.name + QStringLiteral("_error_area"));
  capture_ = new StepThreeCaptureControl(QStringLiteral("./assets/images/ic_capture.png"), kCaptureSize, bottomPanel_);
  capture_->setObjectName(side_.name + QStringLiteral("_capture"));
  connect(capture_, &QAbstractButton::clicked, this, &EKycStepThreeCardCamera::takePicture);
  switch_ = StepThree::iconButton(QStringLiteral("./assets/images/ic_switch_camera.png"), QSize(kIconSize, kIconSize),
                                  QSize(44, 44), side_.name + QStringLiteral("_switch"), bottomPanel_);
  connect(switch_, &QAbstractButton::clicked, this, &EKycStepThreeCardCamera::onSwitchCamera);

  connect(&state_, &ChangeNotifier::changed, this, &EKycStepThreeCardCamera::refresh);
  // Whatever an earlier visit of this side left behind (an upload without answer, an error
  // flag) would hold the capture control busy or misplace the controls.
  isFront() ? state_.startVisitFront() : state_.startVisitBack();
  onNewCameraSelected();
  refresh();
}

EKycStepThreeCardCamera::~EKycStepThreeCardCamera() {
  // The check's callback object goes after the check itself.
  cardValidation_.reset();
}

QAbstractButton* EKycStepThreeCardCamera::captureControl() const { return capture_; }

void EKycStepThreeCardCamera::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The first build, when the screen's size is known.
  if (!isSdkInitialized_) {
    initBrinexSDK();
    isSdkInitialized_ = true;
  }
  relayout();
}

void EKycStepThreeCardCamera::initBrinexSDK() {
  const QSizeF screen = StepThree::screenSize(this);
  sdkConfig_ = std::make_shared<vision::SdkConfig>();
  sdkConfig_->screenSize = screen;
  sdkConfig_->maskView = vision::MaskView{double(kSideStrip), double(kTopPanelHeight + kMaskTopOffset),
                                          screen.width() - 2 * kSideStrip, double(kWindowHeight)};
  sdkConfig_->step = side_.step;
  sdkConfig_->camera = camera_->selected().value_or(CameraDescription{});
  callback_ = std::make_unique<OnCardValidationCallback>(this);
  cardValidation_ = std::make_unique<CardValidation>(sdkConfig_, callback_.get());
}

void EKycStepThreeCardCamera::onNewCameraSelected() {
  QPointer<EKycStepThreeCardCamera> self(this);
  camera_->open([self](const CameraFrame& frame, const CameraDescription&) {
    if (self) self->brinexCameraImage_ = frame;  // only the latest frame is kept
  }, true);
}

void EKycStepThreeCardCamera::onPushNavigatorBack() { onNewCameraSelected(); }

void EKycStepThreeCardCamera::_disposeCamera() { camera_->release(); }

bool EKycStepThreeCardCamera::isUploading() const {
  // Also when the busy flag was cleared meanwhile: the upload still sends the side's file.
  return state_.isLoading() || (isFront() ? state_.isUploadingFront() : state_.isUploadingBack());
}

void EKycStepThreeCardCamera::takePicture() {
  // One check and one upload at a time: a press meanwhile does nothing.
  if (isChecking_ || isUploading()) return;
  CameraController* controller = camera_->controller();
  if (controller && controller->isTakingPicture()) return;
  if (!cardValidation_) return;
  if (PlatformQuery::isIOS()) {
    if (!controller || !camera_->isInitialized()) return ToastHelper::showError(this, side_.noPictureToast);
    isChecking_ = true;
    QPointer<EKycStepThreeCardCamera> self(this);
    controller->takePicture([self](Result<QString> path) {
      // The still is read once, by the check, and goes with it, as the screen does.
      auto still = path.ok() ? std::make_shared<CaptureFiles::DisposableFile>(path.value()) : nullptr;
      if (!self) return;
      if (!still) {
        self->isChecking_ = false;
        ToastHelper::showError(self, QStringLiteral("Error occured while taking picture: ") + path.error());
        return;
      }
      self->cardValidation_->detectFromFile(still->path(), [self, still](const QString& error) {
        if (!self) return;
        self->isChecking_ = false;
        if (!error.isEmpty()) self->onChecked(std::nullopt, std::nullopt, false);
      });
    });
    return;
  }
  // Before the first frame there is nothing to check: said as a picture that failed.
  if (!brinexCameraImage_) return onChecked(std::nullopt, std::nullopt, false);
  cardValidation_->detect(*brinexCameraImage_);
}

void EKycStepThreeCardCamera::OnCardValidationCallback::takePicture(std::optional<QImage> image,
                                                                    std::optional<CardValidationClass> result,
                                                                    bool isValid) {
  if (currentContext) currentContext->onChecked(std::move(image), result, isValid);
}

void EKycStepThreeCardCamera::onChecked(std::optional<QImage> image, std::optional<CardValidationClass> result,
                                        bool isValid) {
  isChecking_ = false;
  if (!Navigator::isCurrent(this)) return;
  if (!image) return ToastHelper::showError(this, side_.noPictureToast);
  if (isValid) {
    if (isFront()) {
      state_.setIsCaptureFrontCameraError(false);
      state_.setCaptureFrontCameraErrorMessage(QString());
    } else {
      state_.setIsCaptureBackCameraError(false);
      state_.setCaptureBackCameraErrorMessage(QString());
    }
    if (!side_.acceptedEvent.isEmpty()) EventHelper::registerEventOnly(side_.acceptedEvent);
    QPointer<EKycStepThreeCardCamera> self(this);
    auto onAccepted = [self] {
      if (self) self->_disposeCamera();
    };
    if (isFront())
      state_.uploadImageFront(this, *image, onAccepted);
    else
      state_.uploadImageBack(this, *image, onAccepted);
    return;
  }
  const QString text = getMessageFromCardValidationResult(result, side_.failureEvent);
  if (isFront()) {
    state_.setIsCaptureFrontCameraError(true);
    state_.setCaptureFrontCameraErrorMessage(text);
  } else {
    state_.setIsCaptureBackCameraError(true);
    state_.setCaptureBackCameraErrorMessage(text);
  }
}

void EKycStepThreeCardCamera::onBackPressed() {
  _disposeCamera();
  state_.setIsLoading(false);
  if (isFront()) {
    state_.setIsCapturedFrontImage(false);
    state_.setCaptureFrontCameraErrorMessage(QString());
    StepThree::returnTo(this, QStringLiteral("/step_three"));
  } else {
    state_.setIsCapturedBackImage(false);
    state_.setCaptureBackCameraErrorMessage(QString());
    // Nothing below when the host opened the flow on a review: the way back leaves the flow.
    if (!NavigatorHelper::pop(this)) CloseRequest::run(this);
  }
}

void EKycStepThreeCardCamera::onSwitchCamera() {
  // Only between cameras the device lists.
  if (!camera_->toggle()) return;
  onNewCameraSelected();
  if (cardValidation_ && camera_->selected()) cardValidation_->changeCamera(*camera_->selected());
}

void EKycStepThreeCardCamera::refresh() {
  const bool captured = isFront() ? state_.isCapturedFrontImage() : state_.isCapturedBackImage();
  const std::optional<QImage>& picture = isFront() ? state_.capturedFrontImage() : state_.capturedBackImage();
  if (captured && picture)
    window_->setPixmap(QPixmap::fromImage(*picture));
  else
    window_->setPixmap(QPixmap(Assets::resourcePath(QStringLiteral("assets/images/camera_temp.png"))));
  const bool isError = isFront() ? state_.isCaptureFrontCameraError() : state_.isCaptureBackCameraError();
  ShownText::setPlain(errorBox_, isFront() ? state_.captureFrontCameraErrorMessage() : state_.captureBackCameraErrorMessage());
  errorBox_->setVisible(isError);
  errorArea_->setVisible(isError);
  capture_->setBusy(isUploading());
  noCamera_->setVisible(!camera_->selected());
  relayout();
  update();
}

void EKycStepThreeCardCamera::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void EKycStepThreeCardCamera::relayout() {
  const int w = width();
  const int h = height();
  camera_->placePreview(size());
  topPanel_->setGeometry(0, 0, w, kTopPanelHeight);
  const int titleTop = 64;
  back_->move(kSideStrip - 8, titleTop + (title_->sizeHint().height() - back_->height()) / 2);
  title_->setGeometry(56, titleTop, w - 112, title_->sizeHint().height());
  instruction_->setGeometry(24, titleTop + title_->sizeHint().height() + 24, w - 48,
                            instruction_->heightForWidth(w - 48));
  leftStrip_->setGeometry(0, kTopPanelHeight, kSideStrip, kWindowHeight);
  rightStrip_->setGeometry(w - kSideStrip, kTopPanelHeight, kSideStrip, kWindowHeight);
  window_->setGeometry(kSideStrip, kTopPanelHeight, w - 2 * kSideStrip, kWindowHeight);
  StepThree::placeInMiddle(noCamera_, window_->geometry().adjusted(16, 0, -16, 0));
  const int bottomTop = kTopPanelHeight + kWindowHeight;
  bottomPanel_->setGeometry(0, bottomTop, w, qMax(0, h - bottomTop));
  int controlsTop = 0;
  if (!errorArea_->isHidden()) {
    const int boxWidth = w - 2 * kSideStrip;
    // The box takes what the control row leaves (16 above and below it); a longer message
    // scrolls inside it. A refusal without a message still shows its box, one line high.
    errorArea_->setMaximumTextHeight(qMax(errorBox_->minimumSizeHint().height(),
                                          bottomPanel_->height() - 16 - kCaptureSize - 2 * 16));
    errorArea_->setGeometry(kSideStrip, 16, boxWidth, errorArea_->heightForWidth(boxWidth));
    errorArea_->refit();
    controlsTop = errorArea_->geometry().bottom() + 1;
  }
  // The control row sits in the middle of what is left below the error box.
  const int rowTop = controlsTop + qMax(16, (bottomPanel_->height() - controlsTop - kCaptureSize) / 2);
  capture_->move((w - kCaptureSize) / 2, rowTop);
  const int rightOfCapture = (w + kCaptureSize) / 2;
  switch_->move(rightOfCapture + (w - rightOfCapture - switch_->width()) / 2, rowTop + (kCaptureSize - switch_->height()) / 2);
  noCamera_->raise();
}

void EKycStepThreeCardCamera::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Behind the preview: black on the front screen, the page background on the back one.
  p.fillRect(rect(), side_.blackWhileNotReady && !camera_->isInitialized() ? QColor(Qt::black) : QColor(0xFA, 0xFA, 0xFA));
}

EKycStepThreeCardCamera::Side EKycStepThreeFrontCamera::frontSide() {
  return Side{vision::ValidationStep::CARDFRONT,
              QStringLiteral("step_three_front_camera"),
              QStringLiteral("3.1   Chụp mặt trước CMND/ CCCD"),
              QStringLiteral("Đưa mặt trước CMND/ CCCD của bạn lên trước camera và bấm chụp"),
              QStringLiteral("./assets/images/ic_back.png"),
              true,
              QStringLiteral("Take picture failed"),
              QStringLiteral("reg_ekyc_gttt_start"),
              QStringLiteral("REGISTER_eKYC_OCR_CMND_FRONT_precheck_fail")};
}

EKycStepThreeFrontCamera::EKycStepThreeFrontCamera(QWidget* parent) : EKycStepThreeCardCamera(frontSide(), parent) {}

EKycStepThreeCardCamera::Side EKycStepThreeBackCamera::backSide() {
  return Side{vision::ValidationStep::CARDBACK,
              QStringLiteral("step_three_back_camera"),
              QStringLiteral("3.2   Chụp mặt sau CMND/ CCCD"),
              QStringLiteral("Đưa mặt sau CMND/ CCCD của bạn lên trước camera và bấm chụp"),
              QStringLiteral("./assets/images/ic_x.png"),
              false,
              QStringLiteral("Lỗi khi chụp ảnh"),
              QString(),
              QStringLiteral("REGISTER_eKYC_OCR_CMND_BACK_precheck_fail")};
}

EKycStepThreeBackCamera::EKycStepThreeBackCamera(QWidget* parent) : EKycStepThreeCardCamera(backSide(), parent) {}
