#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <optional>
#include <vector>

#include "capture/capture_upload_steps.h"
#include "capture/capture_front_id_model.h"
#include "platform/base/camera_types.h"
#include "platform/change_notifier.h"

// Shared state of the host card capture, front side: what the front screen shows (the
// captured picture, the busy spinner, the error box) and the last front answer, which the
// back result repeats. Nothing ever resets it.
class CaptureFrontIDNotifier : public ChangeNotifier {
  Q_OBJECT
 public:
  using Context = QPointer<QWidget>;
  using ChangeNotifier::ChangeNotifier;

  bool isCapturedFrontImage() const { return isCapturedFrontImage_; }
  const QImage& capturedFrontImage() const { return capturedFrontImage_; }
  const QString& frontImagePath() const { return frontImagePath_; }
  const QString& frontDravikResponseData() const { return frontDravikResponseData_; }
  // The last front answer as the host got it (its compact JSON text), for the back result;
  // "null" before any.
  std::shared_ptr<const std::string> frontAnswer() const { return frontAnswer_; }
  bool isLoading() const { return isLoading_; }
  // An upload of this side runs (the busy flag shows it, but the back action clears that).
  bool isUploading() const { return isUploading_; }
  bool isCaptureFrontCameraError() const { return isCaptureFrontCameraError_; }
  const QString& captureFrontCameraErrorMessage() const { return captureFrontCameraErrorMessage_; }
  const std::optional<CaptureFrontIDModel>& captureFrontIDModel() const { return captureFrontIDModel_; }

  void setIsLoading(bool value);
  void setIsCaptureFrontCameraError(bool value);
  void setCaptureFrontCameraErrorMessage(const QString& text);
  void setCapturedFrontImage(const QImage& picture);
  // Only ever clears the flag; the picture stays.
  void setIsCapturedFrontImage();

  // Writes the accepted picture to "front.jpg", uploads it to Dravik, hands the front result
  // to the host (a reply "true" closes the module's window) and, when the answer has status
  // code 0, runs `onAccepted` and replaces the front screen `context` with the back screen.
  // A second call while one runs is refused: both would write the same file.
  void uploadImageFront(const std::vector<CameraDescription>& cameras, Context context, const QImage& picture,
                        std::function<void()> onAccepted);

  // The person leaves the front screen, or a new one opens: an upload still under way is left
  // behind. Its answer then goes nowhere (no result, no state of the next visit touched), the
  // host's reply to an earlier result closes nothing, and the next screen may upload at once.
  void abandonVisit();

 private:
  // Keeps what the answer says and hands the result to the host; what the screen then does.
  std::function<void()> takeAnswer(const std::vector<CameraDescription>& cameras, const Context& context,
                                   const QString& path, CaptureUploadSteps::HostAnswer<CaptureFrontIDModel> read,
                                   const std::function<void()>& onAccepted, unsigned visit);
  // The picture did not go through: the error box asks for another.
  void showUploadFailed();

  bool isCapturedFrontImage_ = false;
  QImage capturedFrontImage_;
  QString frontImagePath_;
  QString frontDravikResponseData_;
  std::shared_ptr<const std::string> frontAnswer_ = std::make_shared<const std::string>("null");
  bool isLoading_ = false;
  bool isUploading_ = false;
  unsigned visit_ = 0;
  bool isCaptureFrontCameraError_ = false;
  QString captureFrontCameraErrorMessage_;
  std::optional<CaptureFrontIDModel> captureFrontIDModel_;
};
