#pragma once

#include <vector>

#include "capture/capture_id_screen.h"

class CaptureFrontIDNotifier;

// Host card capture, front side (route "/capture_front_id"). Set-up opens the first camera and
// asks the host for the Dravik settings; an accepted front leads to the back screen; the back
// action (icon or system back) releases the camera and closes the module.
class CaptureFrontID : public CaptureIDScreen {
  Q_OBJECT
 public:
  explicit CaptureFrontID(const std::vector<CameraDescription>& cameras, QWidget* parent = nullptr);

  void onBackPressed() override;

 protected:
  View view() const override;
  bool isUploading() const override;
  void uploadAccepted(const QImage& picture) override;
  void showRejection(const QString& message) override;
  void showEvent(QShowEvent* event) override;

 private:
  CaptureFrontIDNotifier& state_;
  bool backHandlerSet_ = false;
};
