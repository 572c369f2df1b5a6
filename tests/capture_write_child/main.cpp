#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <cstdio>
#include <functional>
#include <optional>

#include <csignal>
#include <sys/resource.h>

#include "capture/capture_upload_steps.h"
#include "platform/capture_files.h"
#include "sim_camera_controller.h"
#include "sim_camera_service.h"
#include "video_writer.h"

// A run of its own whose files cannot grow past `argv[1]` bytes, as writes fail on a full
// disk: the writers of the capture files write more than that, and the run prints what each
// writer answered, what the capture directory then holds and what a file written earlier holds.
namespace {

void print(const QString& line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

QString outcome(const Result<QString>& result) {
  return result.ok() ? QStringLiteral("ok") : QStringLiteral("failed");
}

// Noise does not compress: its JPEG and video are as large as pictures get.
QImage noise(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  QRandomGenerator random(7);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) row[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
  }
  return image;
}

// Runs the event loop until the camera answers; `none` when it never does.
template <typename T>
T waitFor(const std::function<void(std::function<void(T)>)>& start, T none) {
  std::optional<T> answer;
  start([&answer](T value) { answer = std::move(value); });
  QDeadlineTimer cap(30000);
  while (!answer && !cap.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return answer ? *answer : none;
}
using Started = std::optional<QString>;
const Started kNoStart = QStringLiteral("no answer");
const Result<QString> kNoFile = Result<QString>::failure(QStringLiteral("no answer"));

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) return 2;
  const QString dir = CaptureFiles::directory();
  if (dir.isEmpty()) return 3;
  // Written before the limit: a whole earlier picture that a failed write must leave alone.
  const QByteArray earlier(1000, 'e');
  if (!CaptureFiles::writeWhole(CaptureFiles::path(QStringLiteral("front.jpg")), earlier).ok()) return 4;

  const rlim_t limit = QByteArray(argv[1]).toULongLong();
  std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
  struct rlimit current {};
  ::getrlimit(RLIMIT_FSIZE, &current);
  const struct rlimit limited {limit, current.rlim_max};
  if (::setrlimit(RLIMIT_FSIZE, &limited) != 0) return 5;

  const QByteArray large(int(limit) * 2, 'x');
  print(QStringLiteral("small %1").arg(outcome(CaptureFiles::writeWhole(CaptureFiles::path(QStringLiteral("small.bin")), "fits"))));
  print(QStringLiteral("back %1").arg(outcome(CaptureFiles::writeWhole(CaptureFiles::path(QStringLiteral("back.jpg")), large))));
  print(QStringLiteral("front %1").arg(outcome(CaptureUploadSteps::writeJpeg(noise({800, 600}), QStringLiteral("front.jpg")))));

  SimCameraService cameras;
  cameras.setFrameIntervalMs(0);
  cameras.setPictures(CameraLensDirection::Front, {noise({480, 640})});
  CameraDescription front;
  for (const CameraDescription& c : cameras.cameras())
    if (c.lensDirection == CameraLensDirection::Front) front = c;
  std::unique_ptr<CameraController> camera = cameras.createController(front, ResolutionPreset::Medium, false);
  auto* sim = static_cast<SimCameraController*>(camera.get());
  if (waitFor<Started>([&](auto done) { camera->initialize(done); }, kNoStart)) return 6;
  print(QStringLiteral("still %1").arg(outcome(waitFor<Result<QString>>([&](auto done) { camera->takePicture(done); }, kNoFile))));
  if (VideoWriter::available()) {
    if (waitFor<Started>([&](auto done) { camera->startVideoRecording(done); }, kNoStart)) return 7;
    for (int i = 0; i < 30; ++i) sim->deliverFrame();
    print(QStringLiteral("video %1").arg(
        outcome(waitFor<Result<QString>>([&](auto done) { camera->stopVideoRecording(done); }, kNoFile))));
  } else {
    print(QStringLiteral("video unavailable"));
  }
  camera.reset();

  QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  print(QStringLiteral("files %1").arg(names.join(QLatin1Char(' '))));
  QFile kept(CaptureFiles::path(QStringLiteral("front.jpg")));
  print(QStringLiteral("front.jpg %1").arg(kept.open(QIODevice::ReadOnly) && kept.readAll() == earlier
                                               ? QStringLiteral("earlier")
                                               : QStringLiteral("changed")));
  return 0;
}
