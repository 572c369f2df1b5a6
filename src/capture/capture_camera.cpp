#include "capture/capture_camera.h"

#include "helpers/app_config.h"

CaptureCamera::CaptureCamera(QWidget* previewParent, Use use, QObject* parent)
    : QObject(parent), previewParent_(previewParent), use_(use) {}

CaptureCamera::~CaptureCamera() { release(); }

void CaptureCamera::open(const CameraDescription& camera) {
  if (isInitingCamera_) return;
  isInitingCamera_ = true;
  release();
  isInitingCamera_ = true;
  const AppConfig& config = AppConfig::instance();
  controller_ = use_ == Use::Face ? config.getCameraControllerLiveness(camera) : config.getCameraController(camera);
  if (!controller_) {
    isInitingCamera_ = false;
    return;
  }
  if (use_ == Use::Face) controller_->prepareForVideoRecording();
  if (previewParent_) {
    preview_ = controller_->createPreviewWidget(previewParent_);
    preview_->setObjectName(QStringLiteral("capture_camera_preview"));
    preview_->hide();
    fitPreview();
  }
  const int generation = ++generation_;
  QPointer<CaptureCamera> self(this);
  controller_->initialize([self, generation](std::optional<QString> error) {
    if (!self || generation != self->generation_ || !self->controller_) return;
    if (error && self->onError_) self->onError_(*error);
    CameraController* controller = self->controller_.get();
    if (controller->isInitialized()) {
      self->setInitialized(true);
      QPointer<CaptureCamera> guard(self);
      controller->startImageStream([guard, camera = controller->description()](const CameraFrame& frame) {
        if (guard && guard->onFrame_) guard->onFrame_(frame, camera);
      });
    }
    self->isInitingCamera_ = false;
  });
}

void CaptureCamera::release() {
  ++generation_;
  isInitingCamera_ = false;
  if (preview_) preview_->deleteLater();
  preview_ = nullptr;
  if (controller_) {
    controller_->dispose();
    // Not deleted at once: the release may come from one of the controller's own callbacks.
    controller_.release()->deleteLater();
  }
  setInitialized(false);
}

void CaptureCamera::fitPreview() {
  if (preview_ && previewParent_) preview_->setGeometry(previewParent_->rect());
}

void CaptureCamera::setInitialized(bool value) {
  if (preview_) preview_->setVisible(value);
  if (isCameraInitialized_ == value) return;
  isCameraInitialized_ = value;
  emit changed();
}
