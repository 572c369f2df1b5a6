#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "capture/capture_back_id_model.h"
#include "capture/capture_upload_steps.h"
#include "platform/change_notifier.h"

// Shared state of the host card capture, back side. Nothing ever resets it.
class CaptureBackIDNotifier : public ChangeNotifier {
  Q_OBJECT
 public:
  using Context = QPointer<QWidget>;
  using ChangeNotifier::ChangeNotifier;

  bool isCapturedBackImage() const { return isCapturedBackImage_; }
  const QImage& capturedBackImage() const { return capturedBackImage_; }
  bool isLoading() const { return isLoading_; }
  // An upload of this side runs (the busy flag shows it, but the back action clears that).
  bool isUploading() const { return isUploading_; }
  bool isCaptureBackCameraError() const { return isCaptureBackCameraError_; }
  const QString& captureBackCameraErrorMessage() const { return captureBackCameraErrorMessage_; }
  const std::optional<CaptureBackIDModel>& captureBackIDModel() const { return captureBackIDModel_; }

  void setIsLoading(bool value);
  void setIsCaptureBackCameraError(bool value);
  void setCaptureBackCameraErrorMessage(const QString& text);
  void setCapturedBackImage(const QImage& picture);
  // Only ever clears the flag; the picture stays.
  void setIsCapturedBackImage();

  // Writes the accepted picture to "back.jpg", uploads it to Dravik and hands the back result
  // (with the last front path and answer) to the host. An answer with status code 0, or the
  // host's reply "true", runs `onAccepted` and returns the back screen `context` to "/". The
  // busy flag stays set until the whole run has ended, whatever it ends with; a second call
  // meanwhile is refused, since both would write the same file.
  void uploadImageBack(Context context, const QImage& picture, std::function<void()> onAccepted);

  // The person leaves the back screen, or a new screen of the card capture opens: an upload
  // still under way is left behind. Its answer then goes nowhere (no result paired with the
  // front of a later visit, no state touched), and the next back screen may upload at once.
  void abandonVisit();

 private:
  // Keeps what the answer says and hands the result to the host; what the screen then does.
  std::function<void()> takeAnswer(Context context, CaptureUploadSteps::HostAnswer<CaptureBackIDModel> read,
                                   const std::function<void()>& onAccepted);
  // The picture did not go through: the error box asks for another.
  void showUploadFailed();

  bool isCapturedBackImage_ = false;
  QImage capturedBackImage_;
  bool isLoading_ = false;
  bool isUploading_ = false;
  unsigned visit_ = 0;
  bool isCaptureBackCameraError_ = false;
  QString captureBackCameraErrorMessage_;
  std::optional<CaptureBackIDModel> captureBackIDModel_;
};
