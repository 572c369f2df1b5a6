/*
 * Runs a face capture from live preview to the host's reply, steered by the button state held in
 * the shared notifier. Camera frames go to the face checks, whose two callbacks divide the work by
 * that state: one switches between not ready and ready before a recording, the other follows the
 * head turn and stores the selfie during it. When the countdown ends, the recording is stopped,
 * the selfie is written to a file, and the selfie or the video is uploaded. Failures from there on
 * restart the capture through restartWithToast and _resetState. Timer, recording, upload and host
 * callbacks hold a QPointer, because the screen may be gone when they run.
 */
#include "capture/capture_liveness.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "apis/api_dravik_helper.h"
#include "apis/models/json_reader.h"
#include "capture/capture_camera.h"
#include "capture/capture_close_request.h"
#include "capture/capture_liveness_notifier.h"
#include "capture/capture_upload_steps.h"
#include "capture/capture_widgets.h"
#include "capture/host_capture_result.h"
#include "components/ekyc_medium_text.h"
#include "face_validation/face_validation.h"
#include "helpers/answer_guard.h"
#include "helpers/app_config.h"
#include "helpers/app_func.h"
#include "helpers/event_helper.h"
#include "helpers/i18n_helper.h"
#include "helpers/navigator_helper.h"
#include "helpers/toast_helper.h"
#include "platform/base/assets.h"
#include "platform/base/log.h"
#include "platform/base/target_platform.h"
#include "platform/capture_files.h"
#include "platform/navigator.h"
#include "platform/state_registry.h"
#include "step_two/progress_indicator.h"

namespace {

constexpr int kTickMs = 1000;
// _resetState waits this long itself, so a caller that also delays it by this much restarts the
// capture after about 600 ms.
constexpr int kDelayMs = 300;
constexpr int kBoxWidth = 296;
constexpr int kButtonSize = 80;
// The two liveness types that upload() accepts: the first sends the selfie, the second the video.
// Any other value ends in a toast and a restart.
const QString kOpenCard = QStringLiteral("OPEN_CARD");
const QString kUpdateRegisterFaceId = QStringLiteral("UPDATE_REGISTER_FACE_ID");

QString text(const char* key) { return I18NHelper::getString(QString::fromLatin1(key)); }

// The face frame over the preview: drawn from the top left, as wide as the screen.
class FaceFrame : public QWidget {
 public:
  explicit FaceFrame(QWidget* parent)
      : QWidget(parent), picture_(Assets::resourcePath(QStringLiteral("./assets/images/liveness_face_bg.png"))) {
    // The frame covers the whole screen, so mouse events have to pass through to the widgets
    // beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // A picture that did not load has width 0, and the height below is divided by that width.
    if (picture_.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The height follows the picture's proportions, not the widget's: a 300 x 600 picture on a 390
    // wide screen is drawn 780 high, whatever the screen height.
    const int h = qRound(double(width()) * picture_.height() / picture_.width());
    p.drawPixmap(QRect(0, 0, width(), h), picture_);
  }

 private:
  QPixmap picture_;
};

}  // namespace

// Builds the widgets and connections only. The camera is opened later by _resetState, and the face
// checks are created by the first resize event that has a real size.
CaptureLiveness::CaptureLiveness(const std::vector<CameraDescription>& cameras, QWidget* parent)
    : QWidget(parent),
      cameras_(cameras),
      state_(lookupState<CaptureLivenessNotifier>()),
      // The preview opens the second camera (the front one on a phone), or the only one.
      selectedCameraIndex_(cameras.size() >= 2 ? 1 : 0) {
  setObjectName(QStringLiteral("capture_liveness_page"));
  setLocale(QLocale(QLocale::English, QLocale::UnitedStates));

  // Later siblings are stacked above earlier ones, so the creation order matters: background, then
  // face frame, then the top and bottom controls.
  background_ = new CaptureShade(QColor(0xFA, 0xFA, 0xFA), this);
  camera_ = new CaptureCamera(background_, CaptureCamera::Use::Face, this);
  // Frames that arrive before initBrinexSDK has created the checks are dropped.
  camera_->setFrameHandler([this](const CameraFrame& frame, const CameraDescription& camera) {
    // Each frame is judged by the camera that made it.
    if (faceValidation_) faceValidation_->runDetect(frame, camera);
  });
  faceFrame_ = new FaceFrame(this);

  top_ = new QWidget(this);
  auto* topLayout = new QVBoxLayout(top_);
  topLayout->setContentsMargins(0, 0, 0, 0);
  topLayout->setSpacing(8);
  close_ = new CaptureImageButton(QStringLiteral("capture_liveness_close"), QStringLiteral("./assets/images/ic_x.png"),
                                  QSize(24, 24), top_);
  topLayout->addWidget(close_, 0, Qt::AlignLeft);
  messageBox_ = new CapturePictureView(QStringLiteral("./assets/images/bg_liveness_msg.png"), top_);
  messageBox_->setFixedSize(kBoxWidth, 105);
  messageBox_->setObjectName(QStringLiteral("capture_liveness_message_box"));
  auto* boxLayout = new QHBoxLayout(messageBox_);
  boxLayout->setContentsMargins(12, 8, 16, 12);
  boxLayout->setSpacing(12);
  auto* avatar = new CapturePictureView(QStringLiteral("./assets/images/ic_liveness_avatar_1.png"), messageBox_);
  avatar->setObjectName(QStringLiteral("capture_liveness_avatar"));
  avatar->setFixedSize(78, 78);
  boxLayout->addWidget(avatar, 0, Qt::AlignVCenter);
  message_ = new EKycMediumText(EKycMediumText::Fields{.text = QString(), .fontSize = 14});
  message_->setObjectName(QStringLiteral("capture_liveness_message"));
  message_->setWordWrap(true);
  boxLayout->addWidget(message_, 1, Qt::AlignVCenter);
  topLayout->addWidget(messageBox_);

  bottom_ = new QWidget(this);
  auto* bottomLayout = new QVBoxLayout(bottom_);
  bottomLayout->setContentsMargins(0, 0, 0, 0);
  bottomLayout->setSpacing(12);
  countdown_ = new EKycMediumText(EKycMediumText::Fields{.text = QString(), .fontSize = 14, .textAlign = Qt::AlignCenter});
  countdown_->setObjectName(QStringLiteral("capture_liveness_countdown"));
  bottomLayout->addWidget(countdown_);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addStretch(1);
  // The button and the spinner share this fixed-size slot, so swapping one for the other during an
  // upload does not move the row.
  recordSlot_ = new QWidget(bottom_);
  recordSlot_->setFixedSize(kButtonSize, kButtonSize);
  record_ = new CaptureImageButton(QStringLiteral("capture_liveness_record"), QStringLiteral("./assets/images/ic_capture_disabled.png"),
                                   QSize(kButtonSize, kButtonSize), recordSlot_);
  spinner_ = new StepTwoProgressIndicator(kButtonSize, recordSlot_);
  spinner_->setObjectName(QStringLiteral("capture_liveness_spinner"));
  spinner_->setColor(QColor::fromRgba(CaptureLook::kDefaultIndicator));
  spinner_->hide();
  row->addWidget(recordSlot_);
  auto* right = new QWidget(bottom_);
  auto* rightLayout = new QHBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  switch_ = new CaptureImageButton(QStringLiteral("capture_liveness_switch"), QStringLiteral("./assets/images/ic_switch_camera.png"),
                                   QSize(24, 24), right);
  rightLayout->addWidget(switch_, 0, Qt::AlignCenter);
  row->addWidget(right, 1);
  // The two stretches around the button are equal, so it stays centred.
  row->setStretch(0, 1);
  row->setStretch(2, 1);
  bottomLayout->addLayout(row);

  connect(record_, &QAbstractButton::clicked, this, [this] { startVideoRecording(); });
  connect(switch_, &QAbstractButton::clicked, this, [this] { switchCamera(); });
  QPointer<CaptureLiveness> self(this);
  connect(close_, &QAbstractButton::clicked, this, [this] {
    _disposeCamera();
    onBackPressed();
  });
  // Every notifier setter ends in this signal, so changing the state is enough to redraw the
  // prompt, the button and the spinner.
  connect(&state_, &ChangeNotifier::changed, this, &CaptureLiveness::refresh);

  resize(390, 844);
  // The notifier outlives the screen, so this first drawing may show what an earlier capture left
  // there, until _resetState clears it.
  refresh();
  AppFunc::setTimeout(this, [self] {
    if (self) self->_resetState();
  }, kDelayMs);
}

CaptureLiveness::~CaptureLiveness() {
  // The throttled actions hold a bare this pointer, so the throttlers are shut down before the
  // rest is taken apart.
  messageThrottler_.dispose();
  buttonStateThrottler_.dispose();
  turnMessageThrottler_.dispose();
  _timer.reset();
  // The checks report through this screen: they go first.
  faceValidation_.reset();
}

QLabel* CaptureLiveness::countdownLabel() const { return countdown_; }
QLabel* CaptureLiveness::messageLabel() const { return message_; }
QWidget* CaptureLiveness::spinner() const { return spinner_; }

void CaptureLiveness::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeChildren();
  // The checks need the screen size for their mask, so they wait for the first size that is not
  // empty. The flag keeps later resizes from creating them again.
  if (!isSdkInitialized_ && width() > 0 && height() > 0) initBrinexSDK();
}

void CaptureLiveness::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A widget can be shown many times, but the handler is wanted once. If registering it returns
  // false, the flag stays false and the next show tries again.
  if (!backHandlerSet_) backHandlerSet_ = CaptureCloseRequest::handleSystemBack(this, [this] { onBackPressed(); });
}

// Places everything by hand, as the screen has no layout of its own. At 390 x 844 the top block
// starts at x = (390 - 296) / 2 = 47, and the bottom block ends 32 above the lower edge.
void CaptureLiveness::placeChildren() {
  const int w = width();
  const int h = height();
  background_->setGeometry(rect());
  camera_->fitPreview();
  faceFrame_->setGeometry(rect());
  top_->setGeometry((w - kBoxWidth) / 2, 68, kBoxWidth, top_->sizeHint().height());
  const int bottomHeight = bottom_->sizeHint().height();
  bottom_->setGeometry(0, h - 32 - bottomHeight, w, bottomHeight);
}

// Creates the face checks with the size and camera of this moment. Later resizes do not update the
// configuration; a camera change is passed on by switchCamera.
void CaptureLiveness::initBrinexSDK() {
  isSdkInitialized_ = true;
  sdkConfig_ = std::make_shared<vision::SdkConfig>();
  sdkConfig_->screenSize = QSizeF(size());
  // The mask leaves kMaskTop free above and below: on a 390 x 844 screen it starts at y = 173 and
  // is 844 - 346 = 498 high, so it ends at 671.
  sdkConfig_->maskView = vision::MaskView{0, double(kMaskTop), double(width()), double(height() - 2 * kMaskTop)};
  // The camera the preview opens: the checks turn its frames and read the head turn by it.
  if (selectedCameraIndex_ < int(cameras_.size())) sdkConfig_->camera = cameras_[size_t(selectedCameraIndex_)];
  QPointer<CaptureLiveness> self(this);
  faceValidation_ = std::make_unique<vision::FaceValidation>(
      sdkConfig_,
      [self](const std::vector<vision::Detection>& faces, const QImage& crop, bool valid, const QString& name,
             const QString& message, double percent) {
        if (self) self->onFaceDetectionCallback(faces, crop, valid, name, message, percent);
      },
      [self](bool valid, const QString& name, const QString& message) {
        if (self) self->onFaceLivenessCallback(valid, name, message);
      });
  // The checks' throttling reads the same module clock that starts the recording timer, so both
  // follow one source of time.
  faceValidation_->throttler().setClock([] { return ModuleClock::current().nowMs(); });
}

// Derives all visible state from the notifier and the seconds left, so it can be called at any
// time and any number of times.
void CaptureLiveness::refresh() {
  const int s = state_.captureButtonState();
  message_->setText(state_.livenessMessage());
  // The fixed "00:0" prefix fits one digit only: 7 gives "00:07". A kInitialSeconds above 9 would
  // need other formatting.
  countdown_->setText(QStringLiteral("00:0") + QString::number(recordSecondsLeft_));
  spinner_->setVisible(s == CaptureLivenessNotifier::kUploading);
  // While uploading, the button gets no picture, as the spinner takes its place. Recording shares
  // the disabled picture with the not-ready state.
  record_->setAsset(s == CaptureLivenessNotifier::kReady       ? QStringLiteral("./assets/images/ic_capture.png")
                    : s == CaptureLivenessNotifier::kUploading ? QString()
                                                               : QStringLiteral("./assets/images/ic_capture_disabled.png"));
}

// The seconds are kept here and not in the notifier, so no change signal is sent and the redraw
// has to be asked for.
void CaptureLiveness::setRecordSecondsLeft(int seconds) {
  recordSecondsLeft_ = seconds;
  refresh();
}

// The range check also covers an empty camera list, where the selected index is 0 but there is
// nothing to open.
void CaptureLiveness::onNewCameraSelected(int index) {
  if (index < 0 || index >= int(cameras_.size())) return;
  camera_->open(cameras_[size_t(index)]);
}

void CaptureLiveness::_disposeCamera() { camera_->release(); }

// Puts the capture back to its start: first camera opening, restarts after a failure and a host
// reply of false all come through here. The work is done after kDelayMs, so callers must not
// expect the state to have changed on return.
void CaptureLiveness::_resetState() {
  QPointer<CaptureLiveness> self(this);
  AppFunc::setTimeout(this, [self] {
    // A delay that ends after the person left the screen starts nothing.
    if (!self || !Navigator::isCurrent(self) || self->leaving_) return;
    // Step 0 means that no recording is being guided; startTimer changes it to -1.
    self->faceTurnStep_ = 0;
    self->onNewCameraSelected(self->selectedCameraIndex_);
    // clearData empties the prompt too, so the first prompt has to be set after it.
    self->state_.clearData();
    self->state_.setLivenessMessage(text("capture_liveness_put_face_into_frame"));
    self->state_.setSaptureButtonState(CaptureLivenessNotifier::kNotReady);
    // Dropping the timer before the count is refilled keeps an old tick from lowering the new
    // count.
    self->_timer.reset();
    self->setRecordSecondsLeft(kInitialSeconds);
  }, kDelayMs);
}

void CaptureLiveness::switchCamera() {
  const int s = state_.captureButtonState();
  // Switching would release the camera that records or whose video is being sent.
  if (s == CaptureLivenessNotifier::kRecording || s == CaptureLivenessNotifier::kUploading || startingRecording_) return;
  if (cameras_.size() < 2) return;
  // Toggles between the first two cameras only; with three in the list, the third is never chosen.
  selectedCameraIndex_ = selectedCameraIndex_ == 0 ? 1 : 0;
  onNewCameraSelected(selectedCameraIndex_);
  // The checks were given their camera when they were created, so they have to be told of the
  // change. They do not exist before the first real resize.
  if (faceValidation_) faceValidation_->changeCamera(cameras_[size_t(selectedCameraIndex_)]);
}

// Turns the name of a check result into a prompt and a button state; the valid flag is not read.
// Only VALID leads to kReady. A name not listed here gives an empty prompt and kNotReady.
void CaptureLiveness::onFaceLivenessCallback(bool, const QString& name, const QString&) {
  const int s = state_.captureButtonState();
  // During a recording or an upload the state belongs to that step; a result let through here
  // could set it back to ready or not ready.
  if (s != CaptureLivenessNotifier::kNotReady && s != CaptureLivenessNotifier::kReady) return;
  QString key;
  int next = CaptureLivenessNotifier::kNotReady;
  if (name == QLatin1String("MASK")) key = QStringLiteral("capture_liveness_take_off_mask");
  else if (name == QLatin1String("COVER") || name == QLatin1String("HAND")) key = QStringLiteral("capture_liveness_face_covered");
  else if (name == QLatin1String("SUNGLASSES")) key = QStringLiteral("capture_liveness_take_off_sunglasses");
  else if (name == QLatin1String("TWO_FACE")) key = QStringLiteral("capture_liveness_two_face");
  else if (name == QLatin1String("SMALL_FACE")) key = QStringLiteral("capture_liveness_move_face_closer");
  else if (name == QLatin1String("NO_FACE")) key = QStringLiteral("capture_liveness_put_face_into_frame");
  else if (name == QLatin1String("VALID")) {
    key = QStringLiteral("capture_liveness_click_button_record");
    next = CaptureLivenessNotifier::kReady;
  }
  const QString prompt = key.isEmpty() ? QString() : I18NHelper::getString(key);
  // State and prompt have separate throttlers with different intervals (300 and 1000), so the
  // button can follow the face faster than the text changes.
  buttonStateThrottler_.run([this, next] { state_.setSaptureButtonState(next); });
  messageThrottler_.run([this, prompt] { state_.setLivenessMessage(prompt); });
}

// Guides the head turn while recording. The prompt is chosen before the step is updated, so a new
// step is announced by the next callback. With valid faces: at step -1 a percent of 10 prompts for
// the centre, stores the selfie and sets step 1; the next callback prompts for left, and -60 sets
// step 2; the next prompts for right, and 70 sets step 3, which asks the person to keep still.
void CaptureLiveness::onFaceDetectionCallback(const std::vector<vision::Detection>&, const QImage& maskCrop, bool isValid,
                                              const QString&, const QString&, double percent) {
  if (state_.captureButtonState() != CaptureLivenessNotifier::kRecording) return;
  QString prompt;
  if (faceTurnStep_ < 0) prompt = text("capture_liveness_face_center");
  else if (faceTurnStep_ == 1) prompt = text("capture_liveness_turn_face_left");
  else if (faceTurnStep_ == 2) prompt = text("capture_liveness_turn_face_right");
  else if (faceTurnStep_ == 3) prompt = text("capture_liveness_keep_face_still");
  // Step 3 is final: from then on neither the step nor the selfie changes. Invalid faces still get
  // a prompt but do not move the step.
  if (isValid && faceTurnStep_ < 3) {
    if (percent < -50) {
      faceTurnStep_ = 2;
    } else if (percent > 50) {
      faceTurnStep_ = 3;
    } else {
      faceTurnStep_ = 1;
      // Values from -50 to 50, both included, count as frontal. Each such frame replaces the
      // selfie, so the last one before step 3 is uploaded.
      state_.setCaptureLivenessImage(maskCrop);
    }
    refresh();
  }
  turnMessageThrottler_.run([this, prompt] { state_.setLivenessMessage(prompt); });
}

// Starts a recording only from kReady. The state becomes kRecording when the controller reports
// success, not at the tap.
void CaptureLiveness::startVideoRecording() {
  if (state_.captureButtonState() != CaptureLivenessNotifier::kReady || startingRecording_) return;
  CameraController* controller = camera_->controller();
  if (!controller || !controller->isInitialized()) {
    ToastHelper::showError(this, QStringLiteral("Lỗi, không tìm thấy camera"));
    return;
  }
  if (controller->isRecordingVideo()) return;
  // The button state is still kReady until the controller answers, so this flag is what stops a
  // second tap and a camera switch in between.
  startingRecording_ = true;
  QPointer<CaptureLiveness> self(this);
  controller->startVideoRecording([self](std::optional<QString> error) {
    if (!self) return;
    // Cleared before the checks below, so that a failed start can be tried again.
    self->startingRecording_ = false;
    if (!Navigator::isCurrent(self) || self->leaving_) return;
    if (error) {
      Log::write(QStringLiteral("Cannot start the recording: ") + *error);
      ToastHelper::showError(self, QStringLiteral("Lỗi, không quay được video"));
      return;
    }
    EventHelper::registerEventOnly(QStringLiteral("REGISTER_eKYC_VIDEO_START"));
    EventHelper::registerEventOnly(QStringLiteral("reg_ekyc_liveness_start"));
    // The old selfie has to go before the state becomes kRecording, because from then on the
    // detection callback may store a new one.
    self->state_.setIsCapturedLivenessImage();
    self->state_.setSaptureButtonState(CaptureLivenessNotifier::kRecording);
    self->startTimer();
  });
}

// Begins the guidance at step -1 and starts the ticks. The count is not set here; it relies on the
// value _resetState left.
void CaptureLiveness::startTimer() {
  faceTurnStep_ = -1;
  refresh();
  QPointer<CaptureLiveness> self(this);
  _timer = ModuleClock::current().start(kTickMs, true, [self] {
    if (self) self->onTick();
  });
}

// Counts down and stops the recording one tick after zero is shown: seven ticks take 7 to 0 and
// the eighth stops, so the recording lasts about eight seconds.
void CaptureLiveness::onTick() {
  if (recordSecondsLeft_ != 0) {
    setRecordSecondsLeft(recordSecondsLeft_ - 1);
    return;
  }
  // The stop is asynchronous, so the timer goes first; another tick at zero would ask for a second
  // stop.
  _timer.reset();
  CameraController* controller = camera_->controller();
  if (!controller) return restartWithToast(QStringLiteral("Lỗi, không quay được video"));
  QPointer<CaptureLiveness> self(this);
  controller->stopVideoRecording([self](Result<QString> path) {
    // The video goes unless a result handed to the host names it.
    auto video = path.ok() ? std::make_shared<CaptureFiles::DisposableFile>(path.value()) : nullptr;
    // The file object already exists at this point, so a recording that finishes after the person
    // left is still disposed of.
    if (!self || !Navigator::isCurrent(self) || self->leaving_) return;
    if (!path.ok()) {
      Log::write(QStringLiteral("The recording gave no video: ") + path.error());
      return self->restartWithToast(QStringLiteral("Lỗi, không quay được video"));
    }
    self->upload(video);
  });
}

void CaptureLiveness::restartWithToast(const QString& message) {
  ToastHelper::showError(this, message);
  _resetState();
}

// Sends what the liveness type asks for. Every early return goes through restartWithToast, which
// takes the screen out of the uploading state set here.
void CaptureLiveness::upload(const std::shared_ptr<CaptureFiles::DisposableFile>& video) {
  const QString videoPath = video->path();
  state_.setLivenessMessage(text("processing_video"));
  state_.setSaptureButtonState(CaptureLivenessNotifier::kUploading);
  const QString livenessType = AppConfig::instance().livenessType().value_or(QString());
  if (livenessType != kOpenCard && livenessType != kUpdateRegisterFaceId) {
    // Nothing to upload to: the person is told and may start again.
    Log::write(QStringLiteral("Unknown liveness type \"") + livenessType + QStringLiteral("\": nothing is uploaded"));
    return restartWithToast(CaptureUploadSteps::uploadFailedMessage());
  }
  const QImage selfie = state_.captureLivenessImage();
  // The selfie is null when no valid frontal face was seen during this recording, since the start
  // of the recording cleared it.
  if (selfie.isNull()) {
    Log::write(QStringLiteral("No frontal face during the recording: no selfie"));
    return restartWithToast(text("capture_liveness_low_quality"));
  }
  Result<QString> selfiePath = CaptureUploadSteps::writeJpeg(selfie, QStringLiteral("liveness.jpg"));
  if (selfiePath.ok() && PlatformQuery::isAndroid()) {
    // Android hands on the picture as read back from the file; the crop is upright already, as
    // the checks turned the frame by its camera, so it is not turned again.
    QImageReader reader(selfiePath.value());
    // If the file cannot be read back, the reader returns a null image, which writeJpeg reports as
    // a failure, so the check below catches both writes.
    selfiePath = CaptureUploadSteps::writeJpeg(reader.read(), QStringLiteral("liveness_baked.jpg"));
  }
  if (!selfiePath.ok()) {
    Log::write(selfiePath.error());
    return restartWithToast(CaptureUploadSteps::uploadFailedMessage());
  }
  const QString imagePath = selfiePath.value();
  QPointer<CaptureLiveness> self(this);
  // The result names the video the host may read; it is built where the answer is read.
  const CaptureUploadSteps::Document document = [videoPath = video->path(), imagePath](const std::string& answer) {
    return HostCaptureResult::liveness(videoPath, imagePath, answer);
  };
  ApiDravikHelper::Course course = CaptureUploadSteps::course<void>(
      document, [self, video, visit = backActions_](CaptureUploadSteps::HostAnswer<void> read) {
        if (!self) return;
        if (visit != self->backActions_) {
          Log::write(QStringLiteral("The answer for a face capture that was left is dropped"));
          return;
        }
        self->sendResult(*video, std::move(read));
      });
  if (livenessType == kOpenCard) ApiDravikHelper().uploadImageLivenessCard(this, imagePath, std::move(course));
  else ApiDravikHelper().uploadVideo(ApiDravikHelper::faceVideoPath(), videoPath, std::move(course));
}

// Hands the result to the host and acts on its reply. Without an answer that can be handed on
// there is no document, so the video is not kept and the capture restarts.
void CaptureLiveness::sendResult(CaptureFiles::DisposableFile& video, CaptureUploadSteps::HostAnswer<void> read) {
  if (!read.handedOn.ok()) {
    Log::write(QStringLiteral("Liveness answer not handed on: ") + read.handedOn.error());
    QPointer<CaptureLiveness> self(this);
    AnswerGuard::run(this, [self] {
      if (self && !self->leaving_) self->restartWithToast(CaptureUploadSteps::uploadFailedMessage());
    });
    return;
  }
  // The host may read the video it is given.
  video.keep();
  Log::write(QStringLiteral("===> Response JSON String"));
  // The host gets the answer as received; the log masks it like the answer's own log line.
  Log::write(read.documentLog);
  QPointer<CaptureLiveness> self(this);
  HostCaptureResult::send(read.document, [self](const ChannelReply& reply) {
    // A reply for a screen the person has left changes nothing.
    AnswerGuard::run(self, [self, reply] {
      if (!self || self->leaving_) return;
      // True means the host is done with the capture, so the camera is released and the start
      // route replaces this screen. False asks for another capture.
      if (reply.isTextTrue()) {
        self->_disposeCamera();
        NavigatorHelper::pushReplacementNamed(self, QStringLiteral("/"));
      } else if (reply.isTextFalse()) {
        AppFunc::setTimeout(self, [self] {
          if (self) self->_resetState();
        }, kDelayMs);
      }
    });
  });
}

// Entry for the close button and the system back action. leaving_ blocks a second press and tells
// the pending callbacks to do nothing.
void CaptureLiveness::onBackPressed() {
  if (leaving_) return;
  leaving_ = true;
  ++backActions_;
  _disposeCamera();
  _timer.reset();
  QPointer<CaptureLiveness> self(this);
  // If the close request ends without leaving, the screen accepts back presses again. The back
  // count is not lowered, so answers to earlier uploads stay dropped.
  CaptureCloseRequest::run(this, [this] { state_.clearData(); }, [self](bool left) {
    if (self && !left) self->leaving_ = false;
  });
}
