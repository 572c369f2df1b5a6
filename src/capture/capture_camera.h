#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "platform/camera_service.h"

// The camera of one host capture screen: opens one camera at a time, shows its live preview
// (filling `previewParent`, behind the screen's overlay) once it has opened, and hands every
// preview frame to the screen. A camera that cannot be opened leaves the preview black and
// sends no frames; it can be opened again later.
class CaptureCamera : public QObject {
  Q_OBJECT
 public:
  enum class Use { Card, Face };
  // A preview frame and the camera that made it.
  using FrameHandler = std::function<void(const CameraFrame& frame, const CameraDescription& camera)>;
  using ErrorHandler = std::function<void(const QString&)>;

  CaptureCamera(QWidget* previewParent, Use use, QObject* parent = nullptr);
  ~CaptureCamera() override;

  void setFrameHandler(FrameHandler handler) { onFrame_ = std::move(handler); }
  void setErrorHandler(ErrorHandler handler) { onError_ = std::move(handler); }

  // Releases the camera in use and opens `camera`; returns at once while an earlier change is
  // still under way (that change goes on with its own camera).
  void open(const CameraDescription& camera);
  // Releases the camera, if any; a change under way is abandoned.
  void release();

  bool isCameraInitialized() const { return isCameraInitialized_; }
  bool isInitingCamera() const { return isInitingCamera_; }
  CameraController* controller() const { return controller_.get(); }
  QWidget* previewWidget() const { return preview_; }

  // Lays the preview over the whole of its parent.
  void fitPreview();

 signals:
  // isCameraInitialized changed: the screen redraws.
  void changed();

 private:
  void setInitialized(bool value);

  QPointer<QWidget> previewParent_;
  Use use_;
  std::unique_ptr<CameraController> controller_;
  QPointer<QWidget> preview_;
  FrameHandler onFrame_;
  ErrorHandler onError_;
  bool isCameraInitialized_ = false;
  bool isInitingCamera_ = false;
  int generation_ = 0;  // a finished change of an older generation is ignored
};
