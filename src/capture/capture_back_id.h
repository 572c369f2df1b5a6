#pragma once

#include <vector>

#include "capture/capture_id_screen.h"

class CaptureBackIDNotifier;

// Host card capture, back side: an unnamed page that replaces the front screen after an
// accepted front. Its back icon opens a new front screen; the system back action is left to
// the page stack.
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

 private:
  CaptureBackIDNotifier& state_;
};
