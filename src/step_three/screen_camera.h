#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/camera_service.h"

class QWidget;

// The camera of one capture screen: the device camera list, the index in use, the open
// controller and its preview widget. Opening runs in the background; a request while one runs
// is dropped. Everything it started ends when it is released or destroyed with its screen.
class ScreenCamera : public QObject {
  Q_OBJECT
 public:
  enum class Purpose { Card, Face };

  // `previewParent` holds the preview widget while the camera is initialised.
  ScreenCamera(Purpose purpose, std::vector<CameraDescription> cameras, int selectedIndex, QWidget* previewParent);
  ~ScreenCamera() override;

  const std::vector<CameraDescription>& cameras() const { return cameras_; }
  int selectedIndex() const { return selectedIndex_; }
  // The camera at the index in use, none when the list is shorter than the index.
  std::optional<CameraDescription> selected() const;
  // Toggles the index between the first two cameras (0 becomes 1, anything else 0) when the
  // list holds the other one; false, and nothing changes, when it does not.
  bool toggle();

  // A preview frame and the camera that made it.
  using FrameHandler = std::function<void(const CameraFrame& frame, const CameraDescription& camera)>;
  // Opens the camera at the index in use and streams its frames to `onFrame`. Dropped while an
  // opening runs, and when there is no camera at the index. `logErrors`: log a failed opening
  // as "Camera Error " followed by the error.
  void open(FrameHandler onFrame, bool logErrors);
  // Releases the controller at once and forgets it.
  void release();

  CameraController* controller() const { return controller_.get(); }
  bool isInitialized() const { return isInitialized_; }
  bool isIniting() const { return isIniting_; }
  QWidget* preview() const { return preview_; }

  // The preview's place on a screen of `screen` for a preview of width / height `aspect`
  // (landscape as cameras report it): fitted upright, then scaled by f about the centre, with
  // s = (screen width / screen height) x aspect and f = 1 / s below 1, else s, so that it covers.
  static QRectF previewRect(QSizeF screen, double aspect);
  // Puts the preview there on a page of `screen`, below the page's other widgets, shown while initialised.
  void placePreview(QSize screen);

 signals:
  // Initialised, released, or the controller changed: the screen redraws.
  void changed();

 private:
  Purpose purpose_;
  std::vector<CameraDescription> cameras_;
  int selectedIndex_;
  QPointer<QWidget> previewParent_;
  std::unique_ptr<CameraController> controller_;
  QPointer<QWidget> preview_;
  bool isInitialized_ = false;
  bool isIniting_ = false;
};
