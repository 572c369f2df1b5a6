#pragma once

#include <vector>

#include "capture/capture_id_screen.h"

class CaptureBackIDNotifier;

// Host card capture, back side: an unnamed page that replaces the front screen after an
// accepted front. Its back icon opens a new front screen; the system back action is the
// toolkit's: as the only page of the stack, which it is after an accepted front, it leaves the
// flow as the front screen's close does.
class CaptureBackID : public CaptureIDScreen {
  Q_OBJECT
 public:
  explicit CaptureBackID(const std::vector<CameraDescription>& cameras, QWidget* parent = nullptr);

  void onBackPressed() override;

 protected:
  View view() const override;
  bool isUploading() const override;
  void uploadAccepted(const QImage& picture) override;
  void showRejection(const QString& message) override;
  void logCameraError(const QString& error) override;
  void logCameraSwitch(int index) override;
  void showEvent(QShowEvent* event) override;

 private:
  // Releases the camera, drops what the visit has under way and sends the close request.
  void leaveFlow();

  CaptureBackIDNotifier& state_;
  bool backHandlerSet_ = false;
};
