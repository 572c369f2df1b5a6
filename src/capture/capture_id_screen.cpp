/*
 * Builds and runs the camera screen common to both card sides. The camera feeds preview frames
 * into brinexCameraImage_; the capture button passes the latest one, or on iOS a new still, to the
 * card check, which reports through the callback object to onCardChecked(). From there the
 * subclass either uploads the picture or shows a rejection. The subclass's state object and the
 * camera both signal refresh(), which redraws from view(). The check is created at the first
 * layout with a real size, and a subclass has to open the camera and call refresh() itself once it
 * is constructed.
 */
#include "capture/capture_id_screen.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "capture/capture_camera.h"
#include "capture/capture_widgets.h"
#include "components/bounded_text.h"
#include "components/progress_indicator.h"
#include "helpers/event_helper.h"
#include "helpers/i18n_helper.h"
#include "helpers/toast_helper.h"
#include "platform/base/shown_text.h"
#include "platform/base/target_platform.h"
#include "platform/capture_files.h"
#include "platform/change_notifier.h"
#include "platform/fonts.h"
#include "platform/navigator.h"
#include "shell/close_request.h"

using vision::CardValidationClass;

namespace {

const QColor kShade(0, 0, 0, 204);  // black at 80 %
constexpr QRgb kErrorBoxFill = 0xFFFDE8E8;
constexpr QRgb kErrorText = 0xFFE10700;

QLabel* whiteText(const QString& objectName, qreal size, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(objectName);
  label->setFont(CaptureLook::titleFont(size));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  return label;
}

}  // namespace

// The screen's side of the card check: hands each result back while the screen exists.
class CaptureIDScreen::OnCardValidationCallback : public vision::CardValidationCallBack {
 public:
  explicit OnCardValidationCallback(CaptureIDScreen* screen) : currentContext(screen) {}
  void takePicture(std::optional<QImage> image, std::optional<CardValidationClass> result, bool isValid) override {
    if (currentContext) currentContext->onCardChecked(std::move(image), result, isValid);
  }
  QPointer<CaptureIDScreen> currentContext;
};

// Only builds the widgets and connections. view() is still pure virtual while this runs, so
// refresh() must not be called from here, directly or through a notification of the state object.
// The callback is created now, but the check that uses it waits for the first resize.
CaptureIDScreen::CaptureIDScreen(const std::vector<CameraDescription>& cameras, const Side& side, ChangeNotifier& state,
                                 QWidget* parent)
    : QWidget(parent), cameras_(cameras), side_(side), callback_(std::make_unique<OnCardValidationCallback>(this)) {
  setObjectName(side.namePrefix + QStringLiteral("_id_page"));
  setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  setAutoFillBackground(false);

  // Qt stacks siblings in the order they are created, so the background comes first and the shaded
  // panels and the card window lie above it.
  background_ = new CaptureShade(Qt::black, this);
  background_->setObjectName(side.namePrefix + QStringLiteral("_background"));
  camera_ = new CaptureCamera(background_, CaptureCamera::Use::Card, this);
  // Each frame replaces the one before, so a tap on the capture button checks the most recent
  // preview.
  camera_->setFrameHandler([this](const CameraFrame& frame, const CameraDescription&) { brinexCameraImage_ = frame; });
  camera_->setErrorHandler([this](const QString& error) { logCameraError(error); });

  topPanel_ = new CaptureShade(kShade, this);
  leftStrip_ = new CaptureShade(kShade, this);
  rightStrip_ = new CaptureShade(kShade, this);
  bottomPanel_ = new CaptureShade(kShade, this);
  window_ = new CapturePictureView(QStringLiteral("assets/images/camera_temp.png"), this);
  window_->setObjectName(side.namePrefix + QStringLiteral("_window"));

  // Top panel: back icon and centred title in one row, the instruction below.
  back_ = new CaptureImageButton(side.namePrefix + QStringLiteral("_back"), QStringLiteral("./assets/images/ic_back_capture.png"),
                                 QSize(24, 24), topPanel_);
  title_ = whiteText(side.namePrefix + QStringLiteral("_title"), 16, topPanel_);
  title_->setText(I18NHelper::getString(side.titleKey));
  instruction_ = whiteText(side.namePrefix + QStringLiteral("_instruction"), 14, topPanel_);
  instruction_->setText(I18NHelper::getString(side.descKey));
  connect(back_, &QAbstractButton::clicked, this, [this] { onBackPressed(); });

  // Bottom panel: the error box, then lower the capture button with the switch on its right.
  auto* bottom = new QVBoxLayout(bottomPanel_);
  bottom->setContentsMargins(0, 24, 0, 72);
  bottom->setSpacing(0);
  errorBox_ = new QWidget(bottomPanel_);
  errorBox_->setObjectName(side.namePrefix + QStringLiteral("_error"));
  errorBox_->setAttribute(Qt::WA_StyledBackground);
  // The rule is bound to the object name, so the fill and rounded corners apply to the box and are
  // not inherited by the label inside. QColor::name() gives the colour without its alpha, here
  // #fde8e8.
  errorBox_->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }")
                               .arg(errorBox_->objectName(), QColor::fromRgba(kErrorBoxFill).name()));
  auto* errorLayout = new QVBoxLayout(errorBox_);
  errorLayout->setContentsMargins(12, 10, 12, 10);
  errorText_ = new QLabel(errorBox_);
  errorText_->setObjectName(side.namePrefix + QStringLiteral("_error_text"));
  errorText_->setFont(Fonts::font(QStringLiteral("svn_gilroy_medium"), 14));
  errorText_->setAlignment(Qt::AlignCenter);
  errorText_->setWordWrap(true);
  errorText_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QColor::fromRgba(kErrorText).name()));
  // However long the refusal, the capture button and the camera switch stay on the screen.
  errorArea_ = new BoundedText(errorText_, errorBox_);
  errorArea_->setObjectName(side.namePrefix + QStringLiteral("_error_area"));
  errorLayout->addWidget(errorArea_);
  auto* errorRow = new QHBoxLayout;
  errorRow->setContentsMargins(kSide, 0, kSide, 0);
  errorRow->addWidget(errorBox_);
  bottom->addLayout(errorRow);
  bottom->addStretch(1);

  auto* controls = new QHBoxLayout;
  controls->setContentsMargins(0, 0, 0, 0);
  controls->setSpacing(0);
  auto* leftOfButton = new QWidget(bottomPanel_);
  leftOfButton->setObjectName(side.namePrefix + QStringLiteral("_left_of_button"));
  // The empty widget on the left has the same stretch as the one holding the switch, which keeps
  // the capture button centred. On a 390 wide screen each side gets (390 - 80) / 2 = 155.
  controls->addWidget(leftOfButton, 1);
  // The slot has no layout, so the button and the spinner share the same 80 by 80 square instead
  // of being placed side by side.
  buttonSlot_ = new QWidget(bottomPanel_);
  buttonSlot_->setFixedSize(kButtonSize, kButtonSize);
  capture_ = new CaptureImageButton(side.namePrefix + QStringLiteral("_capture"),
                                    QStringLiteral("./assets/images/ic_capture_green.png"), QSize(kButtonSize, kButtonSize),
                                    buttonSlot_);
  spinner_ = new ProgressIndicator(kButtonSize, buttonSlot_);
  spinner_->setObjectName(side.namePrefix + QStringLiteral("_spinner"));
  spinner_->setColor(QColor::fromRgba(CaptureLook::kDefaultIndicator));
  // The spinner lets taps through to the button below it.
  spinner_->raise();
  controls->addWidget(buttonSlot_);
  auto* rightOfButton = new QWidget(bottomPanel_);
  auto* rightLayout = new QHBoxLayout(rightOfButton);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  switch_ = new CaptureImageButton(side.namePrefix + QStringLiteral("_switch"),
                                   QStringLiteral("./assets/images/ic_switch_camera_white.png"), QSize(24, 24),
                                   rightOfButton);
  rightLayout->addWidget(switch_, 0, Qt::AlignCenter);
  controls->addWidget(rightOfButton, 1);
  bottom->addLayout(controls);

  connect(capture_, &QAbstractButton::clicked, this, [this] { takePicture(); });
  connect(switch_, &QAbstractButton::clicked, this, [this] { switchCamera(); });
  // Both sources lead to the same full redraw, so neither has to say what changed.
  connect(&state, &ChangeNotifier::changed, this, &CaptureIDScreen::refresh);
  connect(camera_, &CaptureCamera::changed, this, &CaptureIDScreen::refresh);
  // Qt holds back the resize event of a hidden widget until just before it is shown, so the
  // placing of the children and the creation of the check normally happen then and not here.
  resize(390, 844);
}

CaptureIDScreen::~CaptureIDScreen() {
  // The screen is half gone by now: the release must not ask it to redraw.
  disconnect(camera_, nullptr, this, nullptr);
  disposeCamera();
  // The check must not outlive the callback it reports to.
  cardValidation_.reset();
}

QWidget* CaptureIDScreen::spinner() const { return spinner_; }

void CaptureIDScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeChildren();
  // The check needs a real screen size for its mask, so an empty size is passed over and a later
  // resize tries again.
  if (!isSdkInitialized_ && width() > 0 && height() > 0) initBrinexSDK();
}

// Positions are fixed from the top and the sides, and the bottom panel takes the remaining height.
// At 390 by 844 the card window is 358 by 228 at (16, 200), and the bottom panel starts at 428 and
// is 416 high. qMax keeps sizes from going negative on a very small screen.
void CaptureIDScreen::placeChildren() {
  const int w = width();
  const int h = height();
  background_->setGeometry(0, 0, w, h);
  camera_->fitPreview();
  topPanel_->setGeometry(0, 0, w, kPanelHeight);
  leftStrip_->setGeometry(0, kPanelHeight, kSide, kWindowHeight);
  rightStrip_->setGeometry(w - kSide, kPanelHeight, kSide, kWindowHeight);
  window_->setGeometry(kSide, kPanelHeight, w - 2 * kSide, kWindowHeight);
  bottomPanel_->setGeometry(0, kPanelHeight + kWindowHeight, w, qMax(0, h - kPanelHeight - kWindowHeight));
  // Title row 64 from the top (below a phone's status bar), the instruction 16 under it.
  back_->move(kSide, 64);
  // 32 is the 24 wide back icon plus a gap of 8. The same space is left free on the right, so the
  // title stays centred on the screen: at width 390 it starts at 48 and is 294 wide.
  title_->setGeometry(kSide + 32, 64, qMax(0, w - 2 * (kSide + 32)), 24);
  instruction_->setGeometry(kSide, 104, qMax(0, w - 2 * kSide), kPanelHeight - 104 - 16);
  instruction_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  spinner_->move(0, 0);
  // The bottom panel's margins (24 and 72), the box's own (10 and 10) and 16 above the button.
  errorArea_->setMaximumTextHeight(qMax(errorText_->fontMetrics().height(),
                                        bottomPanel_->height() - 24 - 72 - kButtonSize - 2 * 10 - 16));
}

// Sets the flag first, so later resizes do not build a second check. At width 390 the mask is 358
// by 228 at (16, 210). With an empty camera list the config keeps its default camera. The check
// gets a plain pointer to the callback, which this screen owns and must keep alive as long as the
// check.
void CaptureIDScreen::initBrinexSDK() {
  isSdkInitialized_ = true;
  sdkConfig_ = std::make_shared<vision::SdkConfig>();
  sdkConfig_->screenSize = QSizeF(size());
  sdkConfig_->maskView = vision::MaskView{double(kSide), double(kMaskTop), double(width() - 2 * kSide), double(kWindowHeight)};
  sdkConfig_->step = side_.step;
  if (selectedCameraIndex_ < int(cameras_.size())) sdkConfig_->camera = cameras_[size_t(selectedCameraIndex_)];
  cardValidation_ = std::make_unique<vision::CardValidation>(sdkConfig_, callback_.get());
}

// Works from one snapshot of the subclass's state. The state may still hold an old picture after
// its captured flag is cleared, so the flag decides whether the window gets it. The error area is
// refitted after the new text is set, since its height depends on that text.
void CaptureIDScreen::refresh() {
  const View v = view();
  window_->setPicture(v.captured ? v.picture : QImage());
  errorBox_->setVisible(v.error);
  ShownText::setPlain(errorText_, v.message);
  errorArea_->refit();
  spinner_->setVisible(v.loading);
  capture_->setAsset(v.loading ? QString() : QStringLiteral("./assets/images/ic_capture_green.png"));
}

void CaptureIDScreen::onNewCameraSelected(int index) {
  // Covers an empty list as well: index 0 is then out of range and the camera stays unopened.
  if (index < 0 || index >= int(cameras_.size())) return;
  camera_->open(cameras_[size_t(index)]);
}

void CaptureIDScreen::disposeCamera() {
  // Without a stored frame takePicture() returns early, so nothing from a released camera can be
  // checked.
  brinexCameraImage_.reset();
  if (camera_) camera_->release();
}

std::function<void()> CaptureIDScreen::disposeCameraLater() {
  // The guarded pointer turns the returned function into a no-op once the screen has been
  // destroyed, so its holder need not track the screen.
  QPointer<CaptureIDScreen> self(this);
  return [self] {
    if (self) self->disposeCamera();
  };
}

void CaptureIDScreen::switchCamera() {
  if (cameras_.size() < 2) return;
  selectedCameraIndex_ = selectedCameraIndex_ == 0 ? 1 : 0;
  logCameraSwitch(selectedCameraIndex_);
  // Drops the old camera's last frame, so that a tap before the new camera delivers one is ignored
  // instead of checking the wrong picture.
  brinexCameraImage_.reset();
  onNewCameraSelected(selectedCameraIndex_);
  if (cardValidation_) cardValidation_->changeCamera(cameras_[size_t(selectedCameraIndex_)]);
}

// The early returns run from the camera to the stored frame to the upload, and a tap that meets
// one of them is ignored without a message. The frame is required on iOS too, although the check
// there reads a new still.
void CaptureIDScreen::takePicture() {
  CameraController* controller = camera_->controller();
  if (!controller || !camera_->isCameraInitialized() || controller->isTakingPicture() || isTakingPicture_ ||
      !cardValidation_)
    return;
  if (!brinexCameraImage_) return;
  // One picture at a time per side: a second would overwrite the file being uploaded.
  if (isUploading()) return;
  // Off iOS the stored frame goes straight to the check and isTakingPicture_ is not set. The iOS
  // path below sets it, because taking the still and checking it both end in later callbacks.
  if (!PlatformQuery::isIOS()) {
    cardValidation_->detect(*brinexCameraImage_);
    return;
  }
  isTakingPicture_ = true;
  QPointer<CaptureIDScreen> self(this);
  controller->takePicture([self](Result<QString> path) {
    // The still is read once, by the check, and goes with it, as the screen does.
    auto still = path.ok() ? std::make_shared<CaptureFiles::DisposableFile>(path.value()) : nullptr;
    if (!self) return;
    if (!still) {
      self->isTakingPicture_ = false;
      ToastHelper::showError(self, QStringLiteral("Error occured while taking picture: ") + path.error());
      return;
    }
    if (!self->cardValidation_) return;
    // The callback holds a share of the still, which keeps the file in place until the check is
    // done with it. The flag is cleared on success as well as on error, so that the next tap can
    // take a picture.
    self->cardValidation_->detectFromFile(still->path(), [self, still](const QString& error) {
      if (!self) return;
      self->isTakingPicture_ = false;
      if (!error.isEmpty()) ToastHelper::showError(self, QStringLiteral("Take picture failed"));
    });
  });
}

// Sorts the outcome in a fixed order: no usable image gives a toast, a failed check puts its
// reason into the error box, and only a valid card is recorded as an event and uploaded. The image
// test comes first, so the dereference at the end has a value.
void CaptureIDScreen::onCardChecked(std::optional<QImage> image, std::optional<CardValidationClass> result, bool isValid) {
  // A check that ends after the person left the screen, or while they leave it, changes nothing.
  if (!Navigator::isCurrent(this) || leaving_) return;
  if (!image || image->isNull()) {
    ToastHelper::showError(this, QStringLiteral("Take picture failed"));
    return;
  }
  if (!isValid) {
    showRejection(getMessageFromCardValidationResult(result));
    return;
  }
  EventHelper::registerEventOnly(QStringLiteral("reg_ekyc_gttt_start"));
  uploadAccepted(*image);
}

// Groups the check results by the advice they call for, whatever the card type or side: a hand
// over the card and a spotlight on it share one text, a bad background and a cut edge another. For
// example, invalid_hand_cover_CMND_back gives the text for avoid_to_cover_id_card. onCardChecked()
// asks for a text only when the check reports the card as not valid.
QString CaptureIDScreen::getMessageFromCardValidationResult(std::optional<CardValidationClass> result) {
  if (!result) return I18NHelper::getString(QStringLiteral("not_found"));
  switch (*result) {
    case CardValidationClass::valid_front_CCCD: return QStringLiteral("Mặt trước CCCD hợp lệ");
    case CardValidationClass::valid_front_CMND: return QStringLiteral("Mặt trước CMND hợp lệ");
    case CardValidationClass::valid_front_chip: return QStringLiteral("Mặt trước CCCD găn chíp hợp lệ");
    case CardValidationClass::valid_back_CCCD: return QStringLiteral("Mặt sau CCCD hợp lệ");
    case CardValidationClass::valid_back_chip: return QStringLiteral("Mặt sau CCCD găn chíp hợp lệ");
    case CardValidationClass::valid_back_CMND: return QStringLiteral("Mặt sau CMND hợp lệ");
    case CardValidationClass::valid_PASSPORT: return QStringLiteral("Hộ chiếu hợp lệ");
    case CardValidationClass::invalid_hand_cover_CCCD_front:
    case CardValidationClass::invalid_hand_cover_CCCD_back:
    case CardValidationClass::invalid_spotlight_CCCD_front:
    case CardValidationClass::invalid_spotlight_CCCD_back:
    case CardValidationClass::invalid_hand_cover_CMND_front:
    case CardValidationClass::invalid_hand_cover_CMND_back:
    case CardValidationClass::invalid_spotlight_CMND_front:
    case CardValidationClass::invalid_spotlight_CMND_back:
    case CardValidationClass::invalid_hand_cover_CHIP_front:
    case CardValidationClass::invalid_hand_cover_CHIP_back:
    case CardValidationClass::invalid_spotlight_CHIP_front:
    case CardValidationClass::invalid_spotlight_CHIP_back:
      return I18NHelper::getString(QStringLiteral("avoid_to_cover_id_card"));
    case CardValidationClass::invalid_SIDE: return I18NHelper::getString(QStringLiteral("please_use_correct_side_of_id_card"));
    case CardValidationClass::invalid_background:
    case CardValidationClass::invalid_cut_edge_CCCD_front:
    case CardValidationClass::invalid_cut_edge_CCCD_back:
    case CardValidationClass::invalid_cut_edge_CMND_front:
    case CardValidationClass::invalid_cut_edge_CMND_back:
    case CardValidationClass::invalid_cut_edge_CHIP_front:
    case CardValidationClass::invalid_cut_edge_CHIP_back:
      return I18NHelper::getString(QStringLiteral("please_bring_id_card_into_frame"));
  }
  // Reached by a value that none of the cases names; it gets the same text as a missing result.
  return I18NHelper::getString(QStringLiteral("not_found"));
}

void CaptureIDScreen::leaveThroughCloseRequest(std::function<void()> resetState) {
  if (leaving_) return;
  // Set before the camera is released and the host is asked, so a check ending in the meantime is
  // ignored by onCardChecked(). It is cleared only when the request reports that the module was
  // not left, which makes the back action work again.
  leaving_ = true;
  disposeCamera();
  QPointer<CaptureIDScreen> self(this);
  CloseRequest::run(this, std::move(resetState), [self](bool left) {
    if (self && !left) self->leaving_ = false;
  });
}
