#include "step_three/ekyc_step_three_liveness.h"

#include <QLocale>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include "apis/api_helper.h"
#include "apis/models/json_reader.h"
#include "apis/models/response/capture_liveness_response_model.h"
#include "components/ekyc_medium_text.h"
#include "face_validation/face_validation.h"
#include "helpers/answer_guard.h"
#include "helpers/event_helper.h"
#include "helpers/navigator_helper.h"
#include "helpers/toast_helper.h"
#include "platform/alert_dialog.h"
#include "platform/modal_overlay.h"
#include "platform/base/assets.h"
#include "platform/base/log.h"
#include "platform/capture_files.h"
#include "platform/fonts.h"
#include "platform/navigator.h"
#include "platform/sound_player.h"
#include "platform/state_registry.h"
#include "step_one/ekyc_step_one_notifier.h"
#include "step_three/ekyc_step_three_liveness_notifier.h"
#include "step_three/ekyc_step_three_liveness_prompts.h"
#include "step_three/ekyc_step_three_recording_button.h"
#include "step_three/ekyc_step_three_zoom_in_out_anim.h"
#include "step_three/screen_camera.h"
#include "step_three/step_three_widgets.h"

using namespace LivenessPrompts;

namespace {

constexpr int kMaskMargin = 173;
constexpr int kRowTop = 68;
constexpr int kRowWidth = 328;
constexpr int kRowHeight = 38;
constexpr int kMessageWidth = 294;
constexpr int kMessageHeight = 72;
constexpr int kSwitchSize = 77;

const QString kRecordingStarted = QStringLiteral("REGISTER_eKYC_VIDEO_START");
const QString kLivenessStarted = QStringLiteral("reg_ekyc_liveness_start");
const QString kRecordingRetried = QStringLiteral("REGISTER_eKYC_VIDEO_RETRY");
const QString kVideoAccepted = QStringLiteral("REGISTER_eKYC_VIDEO");

// What the upload answer says: accepted only for an HTTP 200 answer whose status is "SUCCESS".
struct VideoVerdict {
  bool success = false;
  QString message;
};

VideoVerdict judgeVideoAnswer(const Result<Answered<Result<CaptureLivenessResponseModel>>>& result) {
  if (!result.ok()) {
    Log::write(QStringLiteral("Face video upload failed: ") + result.error());
    return {};
  }
  const Result<CaptureLivenessResponseModel>& model = result->read;
  if (!model.ok()) {
    Log::write(QStringLiteral("Face video answer cannot be read: ") + model.error());
    return {};
  }
  if (result->http.statusCode == 200 && model->status == QLatin1String("SUCCESS")) return {true, model->message};
  // A refusal never gives a success message as its reason: the retry dialog then has the usual text.
  const bool saysSuccess = model->status.compare(QLatin1String("SUCCESS"), Qt::CaseInsensitive) == 0;
  return {false, saysSuccess ? QString() : model->message};
}

}  // namespace

EKycStepThreeLiveness::EKycStepThreeLiveness(QWidget* parent)
    : QWidget(parent), state_(lookupState<EKycStepThreeLivenessNotifier>()) {
  setObjectName(QStringLiteral("step_three_liveness"));
  setLocale(QLocale(QLocale::English, QLocale::UnitedStates));

  // initState: the camera list (the preview uses the second camera), the reset 300 ms later,
  // the first sound player.
  camera_ = new ScreenCamera(ScreenCamera::Purpose::Face, lookupState<EKycStepOneNotifier>().cameras(), 1, this);
  connect(camera_, &ScreenCamera::changed, this, &EKycStepThreeLiveness::refresh);
  QPointer<EKycStepThreeLiveness> self(this);
  startupDelay_ = ModuleClock::current().start(300, false, [self] {
    if (self) self->_resetState();
  });
  _assetsAudioPlayer = SoundPlayer::create();

  countdown_ = new QLabel(this);
  countdown_->setObjectName(QStringLiteral("step_three_liveness_countdown"));
  countdown_->setAlignment(Qt::AlignCenter);
  countdown_->setFont(Fonts::font(QStringLiteral("svn_gilroy_medium"), 80, QFont::Bold));
  countdown_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  countdown_->setAttribute(Qt::WA_TransparentForMouseEvents);

  faceFrame_ = new QLabel(this);
  faceFrame_->setObjectName(QStringLiteral("step_three_liveness_face_frame"));
  faceFrame_->setPixmap(QPixmap(Assets::resourcePath(QStringLiteral("./assets/images/liveness_face_bg.png"))));
  faceFrame_->setScaledContents(true);
  faceFrame_->setAttribute(Qt::WA_TransparentForMouseEvents);

  zoomHint_ = new EKycStepThreeZoomInOutAnim(true, this);

  noCamera_ = StepThree::noCameraLabel(QStringLiteral("step_three_liveness_no_camera"), 16, this);

  auto* switchButton = new QToolButton(this);
  switchButton->setObjectName(QStringLiteral("step_three_liveness_switch"));
  switchButton->setIcon(QIcon(QPixmap(Assets::resourcePath(QStringLiteral("./assets/images/ic_switch_camera.png")))));
  switchButton->setIconSize(QSize(36, 36));
  switchButton->setFixedSize(kSwitchSize, kSwitchSize);
  switchButton->setCursor(Qt::PointingHandCursor);
  switchButton->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: %1px;"
                                             " background-color: rgba(158, 158, 158, 140); }")
                                  .arg(kSwitchSize / 2));
  switch_ = switchButton;
  connect(switch_, &QAbstractButton::clicked, this, &EKycStepThreeLiveness::onSwitchCamera);

  close_ = StepThree::iconButton(QStringLiteral("./assets/images/ic_x.png"), QSize(24, 24), QSize(60, 60),
                                 QStringLiteral("step_three_liveness_close"), this);
  connect(close_, &QAbstractButton::clicked, this, &EKycStepThreeLiveness::onClosePressed);
  recording_ = new EKycStepThreeRecordingButton(QString::number(recordSecondsLeft_), false, this);

  messageBox_ = new QWidget(this);
  messageBox_->setObjectName(QStringLiteral("step_three_liveness_message_box"));
  messageBox_->setAttribute(Qt::WA_StyledBackground);
  messageBox_->setStyleSheet(QStringLiteral("#step_three_liveness_message_box { background-color: white;"
                                            " border: 1px solid white; border-radius: 8px; }"));
  EKycMediumText::Fields messageFields;
  messageFields.fontSize = 18;
  messageFields.fontWeight = QFont::Medium;
  messageFields.textAlign = Qt::AlignCenter;
  message_ = new EKycMediumText(messageFields, messageBox_);
  message_->setObjectName(QStringLiteral("step_three_liveness_message"));
  message_->setGeometry(8, 0, kMessageWidth - 16, kMessageHeight);

  connect(&state_, &ChangeNotifier::changed, this, &EKycStepThreeLiveness::refresh);
  refresh();
}

EKycStepThreeLiveness::~EKycStepThreeLiveness() {
  // Leaving, whatever the cause: timers, throttles, camera and player go with the screen.
  disconnect(&state_, nullptr, this, nullptr);
  stopTimers();
  if (_assetsAudioPlayer) _assetsAudioPlayer->release();
}

int EKycStepThreeLiveness::phase() const { return state_.captureButtonState(); }

bool EKycStepThreeLiveness::isShown() const { return !resting_ && Navigator::isCurrent(this); }

void EKycStepThreeLiveness::stopTimers() {
  for (ModuleClock::Timer* timer : {startupDelay_.get(), resetWait_.get(), _timer_3_secondCountDown.get(), _timer.get()})
    if (timer) timer->cancel();
  messageThrottler_.dispose();
  buttonStateThrottler_.dispose();
  turnMessageThrottler_.dispose();
}

void EKycStepThreeLiveness::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (resting_) return;
  // Covered by another page (or on its way out): nothing may count, record, play or look on.
  resting_ = true;
  stopTimers();
  disposeAssetAudioPlayer();
  _disposeCamera();
}

void EKycStepThreeLiveness::resumeShown() {
  if (!Navigator::isLive(this)) return;
  const int p = phase();
  // A phase left at uploading without an upload of this screen on its way starts over too.
  const bool dropped = p == kUploading && !uploading_;
  if (hasReset_ && !dropped && (p == kSuccess || p == kUploading || p == kFailed)) return reopenCamera();
  // A countdown or a recording that was cut off starts over from the waiting phase.
  countDownValue_ = 3;
  recordSecondsLeft_ = 7;
  faceTurnStep_ = 0;
  refresh();
  _resetState();
}

void EKycStepThreeLiveness::reopenCamera() {
  if (!camera_->controller()) onNewCameraSelected();
}

void EKycStepThreeLiveness::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!isSdkInitialized_) {
    initBrinexSDK();
    isSdkInitialized_ = true;
  }
  relayout();
  if (resting_) {
    resting_ = false;
    resumeShown();
  }
}

void EKycStepThreeLiveness::initBrinexSDK() {
  const QSizeF screen = StepThree::screenSize(this);
  sdkConfig_ = std::make_shared<vision::SdkConfig>();
  sdkConfig_->screenSize = screen;
  sdkConfig_->maskView = vision::MaskView{0, double(kMaskMargin), screen.width(), screen.height() - 2 * kMaskMargin};
  // The camera the preview opens: the checks turn its frames and read the head turn by it.
  sdkConfig_->camera = camera_->selected().value_or(CameraDescription{});
  QPointer<EKycStepThreeLiveness> self(this);
  faceValidation_ = std::make_unique<vision::FaceValidation>(
      sdkConfig_,
      [self](const std::vector<vision::Detection>& faces, const QImage& crop, bool isValid, const QString& name,
             const QString& message, double percent) {
        if (self) self->onFaceDetectionCallback(faces, crop, isValid, name, message, percent);
      },
      [self](bool isValid, const QString& name, const QString& message) {
        if (self) self->onFaceLivenessCallback(isValid, name, message);
      });
  faceValidation_->throttler().setClock([] { return ModuleClock::current().nowMs(); });
}

void EKycStepThreeLiveness::onNewCameraSelected() {
  QPointer<EKycStepThreeLiveness> self(this);
  camera_->open([self](const CameraFrame& frame, const CameraDescription& camera) {
    // Each frame is judged by the camera that made it.
    if (self && self->faceValidation_) self->faceValidation_->runDetect(frame, camera);
  }, false);
  refresh();
}

void EKycStepThreeLiveness::_disposeCamera() { camera_->release(); }

void EKycStepThreeLiveness::_resetState() {
  QPointer<EKycStepThreeLiveness> self(this);
  resetWait_ = ModuleClock::current().start(300, false, [self] {
    if (!self) return;
    self->hasReset_ = true;
    self->faceTurnStep_ = 0;
    self->onNewCameraSelected();
    self->state_.clearData();
    self->state_.setLivenessMessage(QStringLiteral("Đưa mặt vào khung hình"));
    self->state_.setSaptureButtonState(kWaiting);
    if (self->_timer) self->_timer->cancel();
    self->recordSecondsLeft_ = 7;
    self->countDownValue_ = 3;
    self->refresh();
  });
}

void EKycStepThreeLiveness::onFaceLivenessCallback(bool, const QString& name, const QString&) {
  if (!isShown() || phase() != kWaiting) return;
  if (_assetsAudioPlayer) _assetsAudioPlayer->setVolume(1);
  const FaceResultPrompt prompt = forFaceResult(name);
  if (name == QLatin1String("VALID")) {
    state_.setLivenessMessage(prompt.prompt);
    buttonStateThrottler_.run([this] { state_.setSaptureButtonState(kCountdown); });
    startTimer_3_secondCountDown();
  }
  if (!prompt.sound.isEmpty()) openAudio(prompt.sound);
  messageThrottler_.run([this, text = prompt.prompt] { state_.setLivenessMessage(text); });
  QList<EventKeyValue> pairs;
  if (!prompt.eventKey.isEmpty()) pairs.append(EventKeyValue(prompt.eventKey, QString()));
  EventHelper::registerEvents(kEvent, pairs);
}

void EKycStepThreeLiveness::onFaceDetectionCallback(const std::vector<vision::Detection>&, const QImage&, bool isValid,
                                                    const QString&, const QString&, double percent) {
  if (!isShown() || phase() != kRecording) return;
  // The prompt of the step before this result moves it on.
  const TurnStepPrompt prompt = forTurnStep(faceTurnStep_);
  const int next = nextTurnStep(faceTurnStep_, isValid, percent);
  if (next != faceTurnStep_) {
    faceTurnStep_ = next;
    refresh();
  }
  openAudio(prompt.sound);
  turnMessageThrottler_.run([this, text = prompt.prompt] { state_.setLivenessMessage(text); });
}

void EKycStepThreeLiveness::startTimer_3_secondCountDown() {
  QPointer<EKycStepThreeLiveness> self(this);
  _timer_3_secondCountDown = ModuleClock::current().start(1000, true, [self] {
    if (!self) return;
    if (self->countDownValue_ != 0) {
      --self->countDownValue_;
      self->refresh();
      return;
    }
    self->_timer_3_secondCountDown->cancel();
    self->state_.setSaptureButtonState(kStarting);
    self->startVideoRecording();
  });
}

void EKycStepThreeLiveness::startVideoRecording() {
  if (phase() != kStarting) return;
  CameraController* controller = camera_->controller();
  if (!controller || !controller->isInitialized()) {
    ToastHelper::showError(this, QStringLiteral("Lỗi, không tìm thấy camera"));
    return;
  }
  if (controller->isRecordingVideo()) return;
  QPointer<EKycStepThreeLiveness> self(this);
  controller->startVideoRecording([self](std::optional<QString> error) {
    if (!self || !self->isShown()) return;
    if (error) {
      Log::write(QStringLiteral("Video recording refused: ") + *error);
      ToastHelper::showError(self, QStringLiteral("Lỗi, không quay được video"));
      // Back to the waiting phase with the camera opened anew: the next face counts down again.
      self->_resetState();
      return;
    }
    if (self->livenessRetryCount_ == 0) {
      EventHelper::registerEventOnly(kRecordingStarted);
      EventHelper::registerEventOnly(kLivenessStarted);
    } else {
      EventHelper::registerEventOnly(kRecordingRetried);
    }
    self->state_.setSaptureButtonState(kRecording);
    self->startTimer();
  });
}

void EKycStepThreeLiveness::startTimer() {
  faceTurnStep_ = -1;
  refresh();
  QPointer<EKycStepThreeLiveness> self(this);
  _timer = ModuleClock::current().start(1000, true, [self] {
    if (self) self->onRecordingTick();
  });
}

void EKycStepThreeLiveness::onRecordingTick() {
  if (recordSecondsLeft_ != 0) {
    --recordSecondsLeft_;
    refresh();
    return;
  }
  // Cancelled before the stop is awaited, so that no second stop can start.
  _timer->cancel();
  CameraController* controller = camera_->controller();
  if (!controller) return onRecordingStopped(Result<QString>::failure(QStringLiteral("No camera")));
  QPointer<EKycStepThreeLiveness> self(this);
  controller->stopVideoRecording([self](Result<QString> file) {
    if (self && self->isShown()) return self->onRecordingStopped(file);
    if (file.ok()) CaptureFiles::removeFile(file.value());  // a video nobody sends
  });
}

void EKycStepThreeLiveness::onRecordingStopped(const Result<QString>& file) {
  if (!file.ok()) {
    state_.setSaptureButtonState(kFailed);
    _handleVideoError();
    return;
  }
  openAudio(kUploadingSound);
  state_.setLivenessMessage(QStringLiteral("Đang xử lý video"));
  state_.setSaptureButtonState(kUploading);
  uploading_ = true;
  QPointer<EKycStepThreeLiveness> self(this);
  // Once its upload has ended nothing names the video: it goes with the answer's handler.
  auto video = std::make_shared<CaptureFiles::DisposableFile>(file.value());
  using Model = CaptureLivenessResponseModel;
  ApiHelper().uploadVideo(
      file.value(), Course<Result<Model>>{&readModelOf<Model>, [self, video](Result<Answered<Result<Model>>> result) {
                                            const VideoVerdict verdict = judgeVideoAnswer(result);
                                            if (!self) {
                                              // The screen was left: the accepted video is still reported, nothing else happens.
                                              if (verdict.success) EventHelper::registerEventOnly(kVideoAccepted);
                                              return;
                                            }
                                            self->onUploadAnswer(verdict.success, verdict.message);
                                          }});
}

void EKycStepThreeLiveness::onUploadAnswer(bool success, const QString& message) {
  // An accepted video is reported wherever the person is.
  if (success) EventHelper::registerEventOnly(kVideoAccepted);
  // Under the instruction screen that × opened over it, the screen shows the outcome (still
  // uploading until then) when the person comes back to it.
  QPointer<EKycStepThreeLiveness> self(this);
  AnswerGuard::run(this, [self, success, message] {
    if (self) self->showUploadOutcome(success, message);
  });
}

void EKycStepThreeLiveness::showUploadOutcome(bool success, const QString& message) {
  uploading_ = false;
  if (success) {
    state_.setSaptureButtonState(kSuccess);
    state_.setLivenessMessage(QStringLiteral("Thành công"));
    _disposeCamera();
    disposeAssetAudioPlayer();
    QPointer<EKycStepThreeLiveness> self(this);
    NavigatorHelper::pushNamedWithCallback(this, [self] {
      // Back from screen 4.1: the camera picture returns, nothing else starts.
      if (self && Navigator::isCurrent(self)) self->reopenCamera();
    });
    return;
  }
  state_.setSaptureButtonState(kFailed);
  ++livenessRetryCount_;
  // The limit holds from the third failed upload on, also at every later one (one notice at a time).
  if (livenessRetryCount_ >= 3 && !(limitDialog_ && Navigator::isLive(limitDialog_))) showLivenessErrorDialog();
  _handleVideoError(message.isEmpty() ? kDefaultVideoError : message);
}

void EKycStepThreeLiveness::openAudio(const QString& assetKey) {
  if (!isShown()) return;
  const bool playing = _assetsAudioPlayer && _assetsAudioPlayer->isPlaying();
  if (!shouldStartSound(playing, lastAudioPath_, assetKey, phase())) return;
  if (_assetsAudioPlayer) _assetsAudioPlayer->release();
  _assetsAudioPlayer = SoundPlayer::create();
  _assetsAudioPlayer->open(assetKey);
  lastAudioPath_ = assetKey;
  _assetsAudioPlayer->setVolume(1);
  _assetsAudioPlayer->play();
}

void EKycStepThreeLiveness::disposeAssetAudioPlayer() {
  if (!_assetsAudioPlayer) return;
  _assetsAudioPlayer->setVolume(0);
  _assetsAudioPlayer->release();
  if (CameraController* controller = camera_->controller()) controller->stopImageStream();
}

void EKycStepThreeLiveness::_handleVideoError(const QString& message) {
  QPointer<EKycStepThreeLiveness> self(this);
  AlertDialogSpec spec;
  spec.objectName = QStringLiteral("alert_dialog_liveness_retry");
  spec.paragraphs = {alertText(message)};
  spec.buttons = {
      AlertButton{QStringLiteral("Thử lại"),
                  [self] {
                    if (!self) return;
                    self->disposeAssetAudioPlayer();
                    self->_resetState();
                  }},
      AlertButton{QStringLiteral("Bỏ qua"),
                  [self] {
                    if (!self) return;
                    self->disposeAssetAudioPlayer();
                    // Closes the next route on top: normally this screen, back to the instruction.
                    NavigatorHelper::pop(self);
                    if (self) self->_disposeCamera();
                  }},
  };
  showAlertDialog(this, spec);
}

void EKycStepThreeLiveness::showLivenessErrorDialog() {
  QPointer<EKycStepThreeLiveness> self(this);
  AlertDialogSpec spec;
  spec.objectName = QStringLiteral("alert_dialog_liveness");
  spec.paragraphs = {alertText(QStringLiteral(
      "Quý khách đã thử quá số lần cho phép, quý khách vui lòng thử lại hoặc đến quầy giao dịch/chi nhánh gần nhất để "
      "đăng ký tài khoản."))};
  spec.buttons = {AlertButton{QStringLiteral("Đóng"), [self] {
                                NavigatorHelper::popUntil(self ? static_cast<QWidget*>(self.data()) : Navigator::root(), QStringLiteral("/step_one"));
                              }}};
  limitDialog_ = showAlertDialog(this, spec);
}

void EKycStepThreeLiveness::onClosePressed() {
  _disposeCamera();
  disposeAssetAudioPlayer();
  const auto backTo = [this](const QString& route) {
    if (NavigatorHelper::contains(route))
      NavigatorHelper::popUntil(this, route);
    else
      NavigatorHelper::pushNamed(this, route);
  };
  if (NavigatorHelper::contains(QStringLiteral("/step_three_back_camera_review")))
    backTo(QStringLiteral("/step_three_liveeness_instruction"));
  else
    backTo(QStringLiteral("/step_three"));
}

void EKycStepThreeLiveness::onSwitchCamera() {
  // Only between cameras the device lists.
  if (!camera_->toggle()) return;
  onNewCameraSelected();
  if (faceValidation_ && camera_->selected()) faceValidation_->changeCamera(*camera_->selected());
}

void EKycStepThreeLiveness::refresh() {
  const int p = phase();
  countdown_->setText(QString::number(countDownValue_));
  countdown_->setVisible(p == kCountdown);
  zoomHint_->setVisibleHint(p != kRecording && p != kUploading);
  switch_->setVisible(p != kRecording && p != kUploading);
  close_->setVisible(p != kRecording);
  recording_->setRecording(p == kRecording);
  recording_->setSecondsText(QString::number(recordSecondsLeft_));
  message_->setText(state_.livenessMessage());
  noCamera_->setVisible(!camera_->selected());
  relayout();
  update();
}

void EKycStepThreeLiveness::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void EKycStepThreeLiveness::relayout() {
  const int w = width();
  const int h = height();
  camera_->placePreview(size());
  countdown_->setGeometry(0, 0, w, h);
  const QPixmap& frame = faceFrame_->pixmap();
  const int frameHeight = frame.isNull() ? h : qRound(double(w) * frame.height() / frame.width());
  faceFrame_->setGeometry(0, 0, w, frameHeight);
  zoomHint_->setGeometry(0, 0, w, h);
  StepThree::placeInMiddle(noCamera_, QRect(32, h / 2 - 40, w - 64, 80));
  switch_->move((w - kSwitchSize) / 2, h - 32 - kSwitchSize);
  const int rowLeft = (w - 296) / 2 - 32;
  // The 24 x 24 cross 16 into the row, in its 60 x 60 touch area.
  close_->move(rowLeft + 16 + 12 - 30, kRowTop + kRowHeight / 2 - 30);
  recording_->move(rowLeft + kRowWidth - EKycStepThreeRecordingButton::kWidth, kRowTop);
  messageBox_->setGeometry(rowLeft + 32, kRowTop + kRowHeight + 29, kMessageWidth, kMessageHeight);
  for (QWidget* top : std::initializer_list<QWidget*>{faceFrame_, zoomHint_, countdown_, noCamera_, switch_, messageBox_,
                                                     recording_, close_})
    top->raise();
}

void EKycStepThreeLiveness::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0xFA, 0xFA, 0xFA));
}
