/*
 * Lists the video inputs and drives one of them for preview, frame streaming, still pictures and
 * video recording. A controller joins camera, sink, image capture and recorder in one capture
 * session during initialize; until the camera has become active, takePicture and
 * startVideoRecording answer with a failure. Frames arrive at the sink, from which preview widgets
 * and the image stream each take their own copy as an image. Results come through callbacks, those
 * known at once being put off to the event loop so that they do not run inside the call that
 * asked.
 */
#include "platform/qt_camera_service.h"

#include "platform/capture_files.h"

#include <QCamera>
#include <QCameraDevice>
#include <QCoreApplication>
#include <QDir>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWidget>
#include <atomic>

#include "platform/base/target_platform.h"
#include "platform/camera_frame_builder.h"

namespace {

// A device that does not state its position counts as External.
CameraLensDirection lensOf(QCameraDevice::Position position) {
  switch (position) {
    case QCameraDevice::FrontFace: return CameraLensDirection::Front;
    case QCameraDevice::BackFace: return CameraLensDirection::Back;
    case QCameraDevice::UnspecifiedPosition: break;
  }
  return CameraLensDirection::External;
}

int presetHeight(ResolutionPreset preset) {
  switch (preset) {
    case ResolutionPreset::Low: return 240;
    case ResolutionPreset::Medium: return 480;
    case ResolutionPreset::High: return 720;
    case ResolutionPreset::VeryHigh: return 1080;
    case ResolutionPreset::UltraHigh: return 2160;
    case ResolutionPreset::Max: break;
  }
  return 100000;
}

// The format whose height comes closest to the preset's, larger ones preferred on a tie.
QCameraFormat formatFor(const QCameraDevice& device, ResolutionPreset preset) {
  const int wanted = presetHeight(preset);
  QCameraFormat best;
  int bestDistance = INT_MAX;
  // For High (720), heights 480 and 960 are both 240 away, and the tie goes to 960. For Max the
  // distance is the negated height, so 1080 gives -1080 and beats 720 with -720. Among formats of
  // equal height the first one listed stays. A device without formats yields a null format, which
  // initialize does not apply.
  for (const QCameraFormat& format : device.videoFormats()) {
    const int h = format.resolution().height();
    const int distance = preset == ResolutionPreset::Max ? -h : qAbs(h - wanted);
    if (distance < bestDistance || (distance == bestDistance && h > best.resolution().height())) {
      best = format;
      bestDistance = distance;
    }
  }
  return best;
}

class QtCameraController;

// Draws the latest frame of the sink, cropped to fill the widget. It keeps its own picture, so a
// repaint between frames needs nothing from the camera.
class QtCameraPreview : public QWidget {
 public:
  QtCameraPreview(QVideoSink* sink, QWidget* parent) : QWidget(parent) {
    // paintEvent covers the whole area with black first, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
      picture_ = frame.toImage();
      update();
    });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (picture_.isNull()) return;
    // The frame is enlarged until it covers the widget, and what sticks out is cut off evenly. A
    // 640x480 frame in a 300x300 widget becomes 400x300 and is drawn at x = -50, losing 50 pixels
    // on each side.
    const QSize shown = picture_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRect(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown), picture_);
  }

 private:
  QImage picture_;
};

// Owns the Qt objects of one camera as its children. They are created in initialize, so the
// pointers are null before that and the methods test them.
class QtCameraController : public CameraController {
 public:
  QtCameraController(const CameraDescription& description, ResolutionPreset preset, bool enableAudio)
      : CameraController(description, preset, enableAudio) {}
  ~QtCameraController() override { dispose(); }

  void initialize(std::function<void(std::optional<QString> error)> done) override {
    // Passing `this` as the context drops the queued answer if the controller is destroyed before
    // it is delivered.
    auto answer = [this, done = std::move(done)](std::optional<QString> error) {
      QTimer::singleShot(0, this, [done, error] {
        if (done) done(error);
      });
    };
    if (disposed_) return answer(QStringLiteral("The camera controller was disposed"));
    QCameraDevice device;
    // The name in the description is the device id as listCameras wrote it, so the same conversion
    // from bytes is needed for the comparison. A camera unplugged since then is not found.
    for (const QCameraDevice& d : QMediaDevices::videoInputs())
      if (QString::fromUtf8(d.id()) == description().name) device = d;
    if (device.isNull()) return answer(QStringLiteral("No camera named ") + description().name);

    camera_ = new QCamera(device, this);
    const QCameraFormat format = formatFor(device, resolutionPreset());
    if (!format.isNull()) camera_->setCameraFormat(format);
    sink_ = new QVideoSink(this);
    imageCapture_ = new QImageCapture(this);
    recorder_ = new QMediaRecorder(this);
    session_.setCamera(camera_);
    session_.setVideoSink(sink_);
    session_.setImageCapture(imageCapture_);
    session_.setRecorder(recorder_);
    connect(sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) { onVideoFrame(frame); });

    // One answer: the camera either becomes active or reports an error.
    auto pending = std::make_shared<std::function<void(std::optional<QString>)>>(std::move(answer));
    // Both handlers share `pending`, and the first to take the callback empties it. std::exchange
    // clears it before the call, so a signal raised from inside the callback finds nothing left to
    // answer. Later errors of a running camera therefore do not reach `done` again.
    connect(camera_, &QCamera::activeChanged, this, [this, pending](bool active) {
      if (!active || !*pending) return;
      // The flag is set before changed() goes out, so listeners that ask isInitialized() get the
      // new state.
      initialized_ = true;
      emit changed();
      std::exchange(*pending, nullptr)(std::nullopt);
    });
    connect(camera_, &QCamera::errorOccurred, this, [pending](QCamera::Error, const QString& message) {
      if (*pending) std::exchange(*pending, nullptr)(message);
    });
    camera_->start();
  }

  bool isInitialized() const override { return initialized_; }

  // Empty until the camera is active. When the camera's format has no valid size, the size of the
  // last received frame stands in.
  QSize previewSize() const override {
    if (!initialized_ || !camera_) return {};
    const QSize s = camera_->cameraFormat().resolution();
    return s.isValid() ? s : lastFrameSize_;
  }

  QWidget* createPreviewWidget(QWidget* parent) override {
    // Before initialize there is no sink to show. The plain widget returned then does not turn
    // into a preview later, so a new one has to be asked for.
    if (!sink_) return new QWidget(parent);
    return new QtCameraPreview(sink_, parent);
  }

  // There is one frame callback at a time: starting again replaces it, and its presence is what
  // isStreamingImages reports.
  void startImageStream(std::function<void(const CameraFrame&)> onFrame) override { onFrame_ = std::move(onFrame); }
  void stopImageStream() override { onFrame_ = nullptr; }
  bool isStreamingImages() const override { return static_cast<bool>(onFrame_); }

  void takePicture(std::function<void(Result<QString> path)> done) override {
    if (!initialized_ || !imageCapture_) {
      QTimer::singleShot(0, this, [done] { done(Result<QString>::failure(QStringLiteral("The camera is not initialised"))); });
      return;
    }
    const QString path = CaptureFiles::uniquePath(QStringLiteral("CAP"), QStringLiteral(".jpg"));
    imageCapture_->setFileFormat(QImageCapture::JPEG);
    const int id = imageCapture_->captureToFile(path);
    // A counter and not a flag, since a second picture may be requested while the first is still
    // being saved. isTakingPicture stays true until both are finished.
    ++picturesPending_;
    emit changed();
    auto pending = std::make_shared<std::function<void(Result<QString>)>>(std::move(done));
    // `finish` is built before the two connections exist, so it holds shared handles that are
    // filled in below. Whichever signal ends the capture can then disconnect both.
    auto saved = std::make_shared<QMetaObject::Connection>();
    auto failed = std::make_shared<QMetaObject::Connection>();
    auto finish = [this, pending, saved, failed](Result<QString> result) {
      QObject::disconnect(*saved);
      QObject::disconnect(*failed);
      if (!*pending) return;
      // The count drops before changed() is emitted, and the caller is answered last, when
      // isTakingPicture() already reflects the finished picture.
      --picturesPending_;
      emit changed();
      std::exchange(*pending, nullptr)(result);
    };
    *saved = connect(imageCapture_, &QImageCapture::imageSaved, this, [id, finish](int savedId, const QString& file) {
      // The signals are shared by all captures, so ids are compared: with 3 and 4 under way, the
      // file saved for 4 leaves the callback of 3 waiting.
      if (savedId == id) finish(file);
    });
    *failed = connect(imageCapture_, &QImageCapture::errorOccurred, this,
                      [id, finish](int failedId, QImageCapture::Error, const QString& message) {
                        // An id of -1 belongs to no particular capture, so it is accepted here as
                        // a failure of this one.
                        if (failedId == id || failedId == -1) finish(Result<QString>::failure(message));
                      });
  }

  bool isTakingPicture() const override { return picturesPending_ > 0; }

  void prepareForVideoRecording() override {}

  void startVideoRecording(std::function<void(std::optional<QString> error)> done) override {
    if (!initialized_ || !recorder_) {
      QTimer::singleShot(0, this, [done] { done(QStringLiteral("The camera is not initialised")); });
      return;
    }
    QMediaFormat format(QMediaFormat::MPEG4);
    format.setVideoCodec(QMediaFormat::VideoCodec::H264);
    recorder_->setMediaFormat(format);
    recorder_->setOutputLocation(QUrl::fromLocalFile(CaptureFiles::uniquePath(QStringLiteral("REC"), QStringLiteral(".mp4"))));
    recorder_->record();
    // The outcome is read one turn of the event loop after record(), from the error the recorder
    // holds at that moment.
    QTimer::singleShot(0, this, [this, done] {
      emit changed();
      if (recorder_->error() != QMediaRecorder::NoError) done(recorder_->errorString());
      else done(std::nullopt);
    });
  }

  // The answer waits for the recorder to report StoppedState, because stopping is not finished
  // when stop() returns. An empty location at that point is reported as a failure with the
  // recorder's error text.
  void stopVideoRecording(std::function<void(Result<QString> path)> done) override {
    if (!recorder_ || recorder_->recorderState() == QMediaRecorder::StoppedState) {
      QTimer::singleShot(0, this, [done] { done(Result<QString>::failure(QStringLiteral("No video is recording"))); });
      return;
    }
    auto pending = std::make_shared<std::function<void(Result<QString>)>>(std::move(done));
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(recorder_, &QMediaRecorder::recorderStateChanged, this,
                          [this, pending, connection](QMediaRecorder::RecorderState state) {
                            if (state != QMediaRecorder::StoppedState || !*pending) return;
                            QObject::disconnect(*connection);
                            emit changed();
                            const QString path = recorder_->actualLocation().toLocalFile();
                            std::exchange(*pending, nullptr)(path.isEmpty() ? Result<QString>::failure(recorder_->errorString())
                                                                            : Result<QString>(path));
                          });
    // Called after connecting, so a state change reported during the call is not missed.
    recorder_->stop();
  }

  bool isRecordingVideo() const override {
    return recorder_ && recorder_->recorderState() == QMediaRecorder::RecordingState;
  }

  // Can be called more than once; the destructor calls it too, and only the first call does
  // anything. Clearing `initialized_` makes later picture and recording requests fail, and
  // `disposed_` blocks a new initialize. The recorder is stopped before the camera that feeds it.
  void dispose() override {
    if (disposed_) return;
    disposed_ = true;
    onFrame_ = nullptr;
    initialized_ = false;
    if (recorder_ && recorder_->recorderState() != QMediaRecorder::StoppedState) recorder_->stop();
    if (camera_) camera_->stop();
    emit changed();
  }

 private:
  void onVideoFrame(const QVideoFrame& frame) {
    // The size is recorded even without a stream, because previewSize may fall back on it.
    lastFrameSize_ = frame.size();
    // Leaving here spares the conversion to an image when nobody listens.
    if (!onFrame_) return;
    const QImage picture = frame.toImage();
    if (picture.isNull()) return;
    const ImageFormatGroup format = PlatformQuery::isIOS() ? ImageFormatGroup::Bgra8888 : ImageFormatGroup::Yuv420;
    // Calling the member directly would let stopImageStream destroy the function while it is
    // running; the local copy keeps it alive.
    const auto onFrame = onFrame_;  // the callback may stop the stream
    onFrame(CameraFrameBuilder::fromImage(picture, format));
  }

  QMediaCaptureSession session_;
  QPointer<QCamera> camera_;
  QPointer<QVideoSink> sink_;
  QPointer<QImageCapture> imageCapture_;
  QPointer<QMediaRecorder> recorder_;
  std::function<void(const CameraFrame&)> onFrame_;
  QSize lastFrameSize_;
  int picturesPending_ = 0;
  bool initialized_ = false;
  bool disposed_ = false;
};

}  // namespace

std::vector<CameraDescription> QtCameraService::listCameras() {
  std::vector<CameraDescription> cameras;
  // The device id serves as the name because initialize finds the camera again by it.
  for (const QCameraDevice& device : QMediaDevices::videoInputs())
    cameras.push_back(CameraDescription{QString::fromUtf8(device.id()), lensOf(device.position()), 0});
  return cameras;
}

void QtCameraService::availableCameras(std::function<void(Result<std::vector<CameraDescription>>)> done) {
  auto cameras = listCameras();
  // The list is taken at once and delivered on the next turn of the event loop. The lambda
  // captures nothing of the service, and the application is its context, so the answer does not
  // depend on the service still existing.
  QTimer::singleShot(0, QCoreApplication::instance(), [done = std::move(done), cameras = std::move(cameras)] {
    done(Result<std::vector<CameraDescription>>(cameras));
  });
}

std::unique_ptr<CameraController> QtCameraService::createController(const CameraDescription& description,
                                                                    ResolutionPreset preset, bool enableAudio) {
  return std::make_unique<QtCameraController>(description, preset, enableAudio);
}
