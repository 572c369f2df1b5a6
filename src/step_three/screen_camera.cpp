#include "step_three/screen_camera.h"

#include <QWidget>

#include "helpers/app_config.h"
#include "platform/base/log.h"

ScreenCamera::ScreenCamera(Purpose purpose, std::vector<CameraDescription> cameras, int selectedIndex,
                           QWidget* previewParent)
    : QObject(previewParent),
      purpose_(purpose),
      cameras_(std::move(cameras)),
      selectedIndex_(selectedIndex),
      previewParent_(previewParent) {}

ScreenCamera::~ScreenCamera() {
  blockSignals(true);  // the screen is going: nothing to redraw
  release();
}

std::optional<CameraDescription> ScreenCamera::selected() const {
  if (selectedIndex_ < 0 || selectedIndex_ >= static_cast<int>(cameras_.size())) return std::nullopt;
  return cameras_[selectedIndex_];
}

bool ScreenCamera::toggle() {
  const int next = selectedIndex_ == 0 ? 1 : 0;
  if (next >= static_cast<int>(cameras_.size())) return false;
  selectedIndex_ = next;
  return true;
}

void ScreenCamera::open(FrameHandler onFrame, bool logErrors) {
  if (isIniting_) return;
  const std::optional<CameraDescription> camera = selected();
  if (!camera) return;
  isIniting_ = true;
  release();
  isIniting_ = true;
  const AppConfig& config = AppConfig::instance();
  controller_ = purpose_ == Purpose::Card ? config.getCameraController(*camera) : config.getCameraControllerLiveness(*camera);
  if (!controller_) {
    isIniting_ = false;
    return;
  }
  if (purpose_ == Purpose::Face) controller_->prepareForVideoRecording();
  connect(controller_.get(), &CameraController::changed, this, &ScreenCamera::changed);
  QPointer<ScreenCamera> self(this);
  CameraController* opening = controller_.get();
  controller_->initialize([self, opening, camera = *camera, onFrame = std::move(onFrame),
                           logErrors](std::optional<QString> error) {
    // Released or replaced meanwhile: that opening is over.
    if (!self || self->controller_.get() != opening) return;
    if (error) {
      if (logErrors) Log::write(QStringLiteral("Camera Error ") + *error);
    } else {
      self->isInitialized_ = true;
      if (self->previewParent_) {
        self->preview_ = opening->createPreviewWidget(self->previewParent_);
        self->preview_->setObjectName(QStringLiteral("camera_preview"));
        self->preview_->setAttribute(Qt::WA_TransparentForMouseEvents);
      }
    }
    if (opening->isInitialized() && onFrame)
      opening->startImageStream([onFrame, camera](const CameraFrame& frame) { onFrame(frame, camera); });
    self->isIniting_ = false;
    emit self->changed();
  });
  emit changed();
}

void ScreenCamera::release() {
  const bool had = controller_ || isInitialized_;
  isInitialized_ = false;
  isIniting_ = false;
  delete preview_.data();
  if (controller_) {
    disconnect(controller_.get(), nullptr, this, nullptr);
    controller_->stopImageStream();
    controller_->dispose();
    controller_.reset();
  }
  if (had) emit changed();
}

void ScreenCamera::placePreview(QSize screen) {
  if (!preview_) return;
  const double aspect = controller_ ? controller_->previewAspectRatio() : 0;
  preview_->setGeometry(previewRect(QSizeF(screen), aspect).toAlignedRect());
  preview_->setVisible(isInitialized_);
  preview_->lower();
}

QRectF ScreenCamera::previewRect(QSizeF screen, double aspect) {
  if (screen.isEmpty() || aspect <= 0) return QRectF(QPointF(0, 0), screen);
  const double s = (screen.width() / screen.height()) * aspect;
  const double f = s < 1 ? 1 / s : s;
  const QSizeF upright = QSizeF(1.0, aspect).scaled(screen, Qt::KeepAspectRatio);
  const QSizeF shown = upright * f;
  return QRectF(QPointF((screen.width() - shown.width()) / 2, (screen.height() - shown.height()) / 2), shown);
}
