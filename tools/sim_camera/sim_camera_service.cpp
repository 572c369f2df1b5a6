#include "sim_camera_service.h"

#include <QImageReader>
#include <QTimer>
#include <QCoreApplication>

#include "sim_camera_controller.h"
#include "sim_camera_state.h"

const QString SimCameraService::kFailureText =
    QStringLiteral("CameraException(cameraPermission, Camera access permission was denied.)");

SimCameraService::SimCameraService(Mode mode) : state_(std::make_shared<SimCameraState>()) { state_->mode = mode; }

SimCameraService::~SimCameraService() = default;

std::optional<SimCameraService::Mode> SimCameraService::parseMode(const QString& name) {
  if (name == QLatin1String("sim")) return Mode::BackAndFront;
  if (name == QLatin1String("none")) return Mode::None;
  if (name == QLatin1String("one")) return Mode::BackOnly;
  if (name == QLatin1String("fail")) return Mode::Failing;
  return std::nullopt;
}

std::optional<SimCameraService::Fault> SimCameraService::parseFault(const QString& name) {
  if (name == QLatin1String("init")) return Fault::InitFails;
  if (name == QLatin1String("still")) return Fault::StillFails;
  if (name == QLatin1String("record")) return Fault::RecordRefused;
  if (name == QLatin1String("nofile")) return Fault::NoVideoFile;
  return std::nullopt;
}

void SimCameraService::setFault(Fault fault, bool on) {
  if (on)
    state_->faults.insert(fault);
  else
    state_->faults.erase(fault);
}

void SimCameraService::clearFaults() { state_->faults.clear(); }
bool SimCameraService::hasFault(Fault fault) const { return state_->faults.count(fault) != 0; }

void SimCameraService::setMode(Mode mode) { state_->mode = mode; }
SimCameraService::Mode SimCameraService::mode() const { return state_->mode; }

void SimCameraService::setPictures(CameraLensDirection lens, const QList<QImage>& pictures) {
  (lens == CameraLensDirection::Front ? state_->frontPictures : state_->backPictures) = pictures;
  ++state_->version;
}

Result<bool> SimCameraService::setPictureFiles(CameraLensDirection lens, const QStringList& files) {
  QList<QImage> pictures;
  for (const QString& file : files) {
    QImageReader reader(file);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) return Result<bool>::failure(QStringLiteral("Cannot read picture ") + file + QStringLiteral(": ") + reader.errorString());
    pictures.append(image);
  }
  setPictures(lens, pictures);
  return true;
}

void SimCameraService::setFrameIntervalMs(int ms) {
  state_->frameIntervalMs = qMax(0, ms);
  for (const auto& controller : state_->controllers)
    if (controller) controller->restartTimer();
}

void SimCameraService::setFramesPerPicture(int frames) { state_->framesPerPicture = qMax(1, frames); }

void SimCameraService::setStreamFormat(std::optional<ImageFormatGroup> format) { state_->streamFormat = format; }

std::vector<CameraDescription> SimCameraService::cameras() const {
  const CameraDescription back{QStringLiteral("0"), CameraLensDirection::Back, 90};
  const CameraDescription front{QStringLiteral("1"), CameraLensDirection::Front, 270};
  switch (state_->mode) {
    case Mode::BackAndFront: return {back, front};
    case Mode::BackOnly: return {back};
    case Mode::None:
    case Mode::Failing: break;
  }
  return {};
}

void SimCameraService::availableCameras(std::function<void(Result<std::vector<CameraDescription>>)> done) {
  using R = Result<std::vector<CameraDescription>>;
  // Answered later, as a device's camera service would.
  const R answer = state_->mode == Mode::Failing ? R::failure(kFailureText) : R(cameras());
  QTimer::singleShot(0, QCoreApplication::instance(), [done = std::move(done), answer] { done(answer); });
}

std::unique_ptr<CameraController> SimCameraService::createController(const CameraDescription& description,
                                                                     ResolutionPreset preset, bool enableAudio) {
  auto controller = std::make_unique<SimCameraController>(description, preset, enableAudio, state_);
  state_->controllers.removeAll(nullptr);
  state_->controllers.append(controller.get());
  return controller;
}
