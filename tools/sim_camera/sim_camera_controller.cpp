#include "sim_camera_controller.h"

#include "platform/capture_files.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QTransform>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>

#include "platform/camera_frame_builder.h"
#include "sim_camera_state.h"
#include "background_video_writer.h"
#include "video_writer.h"

namespace {

const QString kUninitialized = QStringLiteral("CameraException(Uninitialized CameraController, %1() was called on an uninitialized CameraController.)");
const QString kStillFailed = QStringLiteral("CameraException(captureFailure, The picture could not be taken.)");
const QString kRecordRefused = QStringLiteral("CameraException(videoRecordingFailed, The video could not be recorded.)");
const QString kNoVideoFile = QStringLiteral("CameraException(videoRecordingFailed, No video file was written.)");

QImage testPicture(QSize size, CameraLensDirection lens) {
  QImage image(size, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient gradient(0, 0, 0, size.height());
  gradient.setColorAt(0, lens == CameraLensDirection::Front ? QColor(70, 90, 140) : QColor(60, 110, 80));
  gradient.setColorAt(1, QColor(20, 20, 20));
  p.fillRect(image.rect(), gradient);
  p.setPen(Qt::white);
  QFont font = p.font();
  font.setPixelSize(qMax(12, size.width() / 12));
  p.setFont(font);
  p.drawText(image.rect(), Qt::AlignCenter,
             lens == CameraLensDirection::Front ? QStringLiteral("SIM FRONT") : QStringLiteral("SIM BACK"));
  return image;
}

// Scales to cover `size` and cuts the overflow equally on both sides.
QImage cover(const QImage& picture, QSize size) {
  const QImage scaled = picture.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  return scaled.copy((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2, size.width(),
                     size.height());
}

// Paints the controller's current picture, covering the widget.
class SimCameraPreview : public QWidget {
 public:
  SimCameraPreview(SimCameraController* controller, QWidget* parent) : QWidget(parent), controller_(controller) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(controller, &SimCameraController::pictureChanged, this, qOverload<>(&QWidget::update));
  }
  QSize sizeHint() const override {
    return controller_ ? controller_->previewSize().transposed() : QSize(720, 1280);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!controller_ || !controller_->isInitialized()) return;
    const QImage picture = controller_->currentPicture();
    if (picture.isNull() || width() <= 0 || height() <= 0) return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize shown = picture.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRect(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown), picture);
  }

 private:
  QPointer<SimCameraController> controller_;
};

}  // namespace

SimCameraController::SimCameraController(const CameraDescription& description, ResolutionPreset preset,
                                         bool enableAudio, std::shared_ptr<SimCameraState> state)
    : CameraController(description, preset, enableAudio), state_(std::move(state)), platform_(PlatformQuery::current()) {
  connect(&timer_, &QTimer::timeout, this, &SimCameraController::deliverFrame);
}

SimCameraController::~SimCameraController() {
  dispose();
  if (finishing_) {
    // Stopped but still being closed: its answer will reach nobody, so neither may its file.
    finishing_.reset();
    CaptureFiles::removeFile(recordingPath_);
  }
}

QSize SimCameraController::presetSize(ResolutionPreset preset, TargetPlatform platform) {
  const bool ios = platform == TargetPlatform::iOS;
  switch (preset) {
    case ResolutionPreset::Low: return ios ? QSize(352, 288) : QSize(320, 240);
    case ResolutionPreset::Medium: return ios ? QSize(640, 480) : QSize(720, 480);
    case ResolutionPreset::High: return QSize(1280, 720);
    case ResolutionPreset::VeryHigh: return QSize(1920, 1080);
    case ResolutionPreset::UltraHigh:
    case ResolutionPreset::Max: break;
  }
  return QSize(3840, 2160);
}

void SimCameraController::initialize(std::function<void(std::optional<QString> error)> done) {
  auto answer = [this, done = std::move(done)](std::optional<QString> error) {
    QTimer::singleShot(0, this, [done, error] {
      if (done) done(error);
    });
  };
  if (disposed_) return answer(QStringLiteral("CameraException(Disposed CameraController, initialize() was called on a disposed CameraController.)"));
  if (state_->mode == SimCameraService::Mode::Failing || hasFault(SimCameraService::Fault::InitFails))
    return answer(SimCameraService::kFailureText);
  initialized_ = true;
  refreshPicture();
  restartTimer();
  answer(std::nullopt);
  emit changed();
}

bool SimCameraController::hasFault(SimCameraService::Fault fault) const { return state_->faults.count(fault) != 0; }

QSize SimCameraController::previewSize() const {
  return initialized_ ? presetSize(resolutionPreset(), platform_) : QSize();
}

QSize SimCameraController::uprightSize() const { return presetSize(resolutionPreset(), platform_).transposed(); }

QWidget* SimCameraController::createPreviewWidget(QWidget* parent) { return new SimCameraPreview(this, parent); }

void SimCameraController::restartTimer() {
  timer_.stop();
  if (initialized_ && !disposed_ && state_->frameIntervalMs > 0) timer_.start(state_->frameIntervalMs);
}

ImageFormatGroup SimCameraController::streamFormat() const { return streamFormat_; }

void SimCameraController::startImageStream(std::function<void(const CameraFrame&)> onFrame) {
  if (!initialized_ || disposed_) return;
  streamFormat_ = state_->streamFormat.value_or(platform_ == TargetPlatform::iOS ? ImageFormatGroup::Bgra8888
                                                                                : ImageFormatGroup::Yuv420);
  onFrame_ = std::move(onFrame);
  prepareAhead();
}

void SimCameraController::stopImageStream() { onFrame_ = nullptr; }

SimCameraController::SensorLayout SimCameraController::sensorLayout() const {
  // The pictures are what the person sees: a front camera's preview is a mirror. iOS and desktop
  // cameras deliver their frames upright and as shown (the front one mirrored too); Android
  // delivers the sensor's picture, the scene unmirrored and turned against the screen by the
  // sensor orientation (the checks turn frames back on Android only).
  if (platform_ != TargetPlatform::Android) return {};
  return {description().sensorOrientation % 360, description().lensDirection == CameraLensDirection::Front};
}

QImage SimCameraController::sensorPicture(const QImage& upright, SensorLayout layout) {
  QImage sensor = layout.mirrored ? upright.mirrored(true, false) : upright;
  return layout.turn != 0 ? sensor.transformed(QTransform().rotate(-layout.turn)) : sensor;
}

SimCameraController::Prepared SimCameraController::prepare(const QImage& picture, QSize size, ImageFormatGroup format,
                                                           SensorLayout layout) {
  Prepared p;
  p.upright = cover(picture, size);
  p.frame = CameraFrameBuilder::fromImage(sensorPicture(p.upright, layout), format);
  p.format = format;
  return p;
}

void SimCameraController::prepareAhead() {
  const QList<QImage> pictures = state_->picturesFor(description().lensDirection);
  if (pictures.isEmpty() || !onFrame_) return;
  prepared_.clear();
  preparedVersion_ = state_->version;
  // A phone's camera makes its frames beside the UI: so does this one, ahead of time.
  const int version = state_->version;
  const QSize size = uprightSize();
  const ImageFormatGroup format = streamFormat_;
  const SensorLayout layout = sensorLayout();
  std::weak_ptr<bool> alive = alive_;
  SimCameraController* self = this;
  (void)QtConcurrent::run([pictures, size, format, layout, version, alive, self] {
    QList<Prepared> out;
    for (const QImage& picture : pictures) out.append(prepare(picture, size, format, layout));
    QMetaObject::invokeMethod(QCoreApplication::instance(), [out, version, alive, self] {
      // Checked on the UI thread, where the controller would be destroyed.
      if (!alive.lock() || self->state_->version != version || self->streamFormat_ != out.value(0).format) return;
      for (int i = 0; i < out.size(); ++i) self->prepared_.insert(i, out[i]);
    }, Qt::QueuedConnection);
  });
}

void SimCameraController::refreshPicture() {
  const QList<QImage>& pictures = state_->picturesFor(description().lensDirection);
  const int index = pictures.isEmpty() ? 0 : (tick_ / state_->framesPerPicture) % pictures.size();
  if (index == shownIndex_ && state_->version == shownVersion_ && !upright_.isNull()) return;
  if (state_->version != preparedVersion_) prepareAhead();
  shownIndex_ = index;
  shownVersion_ = state_->version;
  const auto ready = prepared_.constFind(index);
  if (!pictures.isEmpty() && ready != prepared_.constEnd() && ready->format == streamFormat_) {
    upright_ = ready->upright;
    frame_ = ready->frame;
    frameFormat_ = ready->format;
  } else {
    upright_ = pictures.isEmpty() ? testPicture(uprightSize(), description().lensDirection)
                                  : cover(pictures[index], uprightSize());
    frameFormat_ = ImageFormatGroup::Unknown;  // the frame is rebuilt on demand
  }
  emit pictureChanged();
}

QImage SimCameraController::currentPicture() const { return upright_; }

void SimCameraController::deliverFrame() {
  if (!initialized_ || disposed_) return;
  ++tick_;
  refreshPicture();
  if (recorder_) recorder_->write(upright_);
  if (!onFrame_) return;
  if (frameFormat_ != streamFormat_) {
    frame_ = CameraFrameBuilder::fromImage(sensorPicture(upright_, sensorLayout()), streamFormat_);
    frameFormat_ = streamFormat_;
  }
  const auto onFrame = onFrame_;  // the callback may stop the stream
  onFrame(frame_);
}

void SimCameraController::takePicture(std::function<void(Result<QString> path)> done) {
  ++picturesPending_;
  emit changed();
  auto answer = [this, done = std::move(done)](Result<QString> result) {
    QTimer::singleShot(0, this, [this, done, result] {
      --picturesPending_;
      emit changed();
      if (done) done(result);
    });
  };
  if (!initialized_ || disposed_) return answer(Result<QString>::failure(kUninitialized.arg(QStringLiteral("takePicture"))));
  if (hasFault(SimCameraService::Fault::StillFails)) return answer(Result<QString>::failure(kStillFailed));
  const QString path = CaptureFiles::uniquePath(QStringLiteral("CAP"), QStringLiteral(".jpg"));
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  if (!upright_.save(&buffer, "JPEG", 95)) return answer(Result<QString>::failure(QStringLiteral("Cannot encode ") + path));
  answer(CaptureFiles::writeWhole(path, jpeg));
}

void SimCameraController::startVideoRecording(std::function<void(std::optional<QString> error)> done) {
  auto answer = [this, done = std::move(done)](std::optional<QString> error) {
    QTimer::singleShot(0, this, [done, error] {
      if (done) done(error);
    });
  };
  if (!initialized_ || disposed_) return answer(kUninitialized.arg(QStringLiteral("startVideoRecording")));
  if (recorder_) return answer(QStringLiteral("A video recording is already started."));
  if (hasFault(SimCameraService::Fault::RecordRefused)) return answer(kRecordRefused);
  const QString path = CaptureFiles::uniquePath(QStringLiteral("REC"), QStringLiteral(".mp4"));
  const int fps = state_->frameIntervalMs > 0 ? qBound(1, 1000 / state_->frameIntervalMs, 60) : 30;
  auto writer = BackgroundVideoWriter::open(path, uprightSize(), fps);
  if (!writer) return answer(writer.error());
  recorder_ = writer.value();
  recordingPath_ = path;
  recorder_->write(upright_);  // the video starts with the picture on screen
  answer(std::nullopt);
  emit changed();
}

void SimCameraController::stopVideoRecording(std::function<void(Result<QString> path)> done) {
  auto refuse = [this](std::function<void(Result<QString>)> done, const QString& error) {
    QTimer::singleShot(0, this, [done, error] {
      if (done) done(Result<QString>::failure(error));
    });
  };
  if (!initialized_ || disposed_) return refuse(std::move(done), kUninitialized.arg(QStringLiteral("stopVideoRecording")));
  if (!recorder_) return refuse(std::move(done), QStringLiteral("No video is recording"));
  // The file is complete once the recorder's thread has encoded the queue and closed it; the
  // recorder is kept until then.
  finishing_ = std::move(recorder_);
  emit changed();
  const QString path = recordingPath_;
  const bool noFile = hasFault(SimCameraService::Fault::NoVideoFile);
  finishing_->finish(this, [this, path, noFile, done = std::move(done)](std::optional<QString> error) {
    finishing_.reset();
    if (!done) return;
    if (error) return done(Result<QString>::failure(*error));
    if (noFile) {
      QFile::remove(path);
      return done(Result<QString>::failure(kNoVideoFile));
    }
    done(path);
  });
}

void SimCameraController::dispose() {
  if (disposed_) return;
  disposed_ = true;
  timer_.stop();
  onFrame_ = nullptr;
  recorder_.reset();  // a recording nobody stopped is nobody's: its file goes
  initialized_ = false;
  emit pictureChanged();
  emit changed();
}
