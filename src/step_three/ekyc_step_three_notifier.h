#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "apis/http_answer.h"
#include "helpers/answer_guard.h"
#include "apis/models/response/capture_back_response_model.h"
#include "apis/models/response/capture_front_response_model.h"
#include "platform/base/result.h"
#include "platform/change_notifier.h"

// Shared state of the step-three card capture: what the two card camera screens show in and
// below their capture window, the picture and the back end's answer of each card side for the
// review screens, and the two uploads, which decide where the flow goes (the review of that
// side, the red error box, or, for the back side, a return to step two). Never reset.
//
// An upload's answer acts through the answer guard on the screen that asked; for a screen that
// has gone it only returns the busy flag and the capture window to idle.
class EKycStepThreeNotifier : public ChangeNotifier {
  Q_OBJECT
 public:
  using Context = QPointer<QWidget>;

  static inline const QString kFrontFileName = QStringLiteral("front.jpg");
  static inline const QString kBackFileName = QStringLiteral("back.jpg");
  static inline const QString kFrontPath = QStringLiteral("user-api/lead-auth/private/api/pid/front");
  static inline const QString kBackPath = QStringLiteral("user-api/lead-auth/private/api/pid/back");

  using ChangeNotifier::ChangeNotifier;

  bool isCapturedFrontImage() const { return isCapturedFrontImage_; }
  const std::optional<QImage>& capturedFrontImage() const { return capturedFrontImage_; }
  const std::optional<QImage>& frontImage() const { return frontImage_; }
  bool isCapturedBackImage() const { return isCapturedBackImage_; }
  const std::optional<QImage>& capturedBackImage() const { return capturedBackImage_; }
  const std::optional<QImage>& backImage() const { return backImage_; }
  const QString& captureFrontCameraErrorMessage() const { return captureFrontCameraErrorMessage_; }
  bool isCaptureFrontCameraError() const { return isCaptureFrontCameraError_; }
  const QString& captureBackCameraErrorMessage() const { return captureBackCameraErrorMessage_; }
  bool isCaptureBackCameraError() const { return isCaptureBackCameraError_; }
  bool isLoading() const { return isLoading_; }

  // The last answer of each side; unset before the first (a review opened without one shows
  // empty values).
  const std::optional<CaptureFrontResponseModel>& captureFrontResponseModel() const { return _captureFrontResponseModel; }
  const std::optional<CaptureBackResponseModel>& captureBackResponseModel() const { return _captureBackResponseModel; }

  // An upload of that side waits for its answer (the busy flag may have been cleared by the
  // way back of a camera screen meanwhile).
  bool isUploadingFront() const { return frontUpload_.waiting; }
  bool isUploadingBack() const { return backUpload_.waiting; }

  void setIsLoading(bool isLoading);
  void setCapturedFrontImage(const QImage& picture);
  void clearCapturedFrontImage();
  void setIsCapturedFrontImage(bool captured);
  void setIsCaptureFrontCameraError(bool isError);
  void setCaptureFrontCameraErrorMessage(const QString& message);
  void setCapturedBackImage(const QImage& picture);
  void clearCapturedBackImage();
  void setIsCapturedBackImage(bool captured);
  void setIsCaptureBackCameraError(bool isError);
  void setCaptureBackCameraErrorMessage(const QString& message);

  // Uploads the accepted picture of that side and acts on the answer; `onAccepted` runs before
  // the review replaces the camera screen. A second call while one of the side waits does nothing.
  void uploadImageFront(Context context, const QImage& picture, std::function<void()> onAccepted);
  void uploadImageBack(Context context, const QImage& picture, std::function<void()> onAccepted);

  // A new visit of that side's camera screen starts as a first one: an upload an earlier visit
  // left waiting is given up (its transfer stops, its answer is dropped), the window shows the
  // live picture, the busy flag is down and the error box hidden.
  void startVisitFront();
  void startVisitBack();

 private:
  enum class Side { Front, Back };
  struct Upload {
    bool waiting = false;       // sent, no answer yet
    quint64 serial = 0;         // of the latest upload: an answer of an earlier one is dropped
    std::function<void()> stop;  // stops the waiting transfer
  };
  Upload& uploadOf(Side side) { return side == Side::Front ? frontUpload_ : backUpload_; }
  void startVisit(Side side);
  void upload(Side side, Context context, const QImage& picture, std::function<void()> onAccepted);
  template <class Model>
  Course<Result<Model>> cardCourse(Side side, quint64 serial, const AnswerFor& answer, std::function<void()> onAccepted);
  template <class Model>
  void judge(Side side, Context context, const Result<Answered<Result<Model>>>& result,
             const std::function<void()>& onAccepted);
  void keep(const CaptureFrontResponseModel& answer) { _captureFrontResponseModel = answer; }
  void keep(const CaptureBackResponseModel& answer) { _captureBackResponseModel = answer; }
  void judgeSide(Context context, const CaptureFrontResponseModel& answer, const std::function<void()>& onAccepted);
  void judgeSide(Context context, const CaptureBackResponseModel& answer, const std::function<void()>& onAccepted);
  // The picture leaves the window; `error` (when set) fills the error box.
  void endWithoutReview(Side side, const std::optional<QString>& error);
  void setCapturedImage(Side side, const QImage& picture);
  void clearCapturedImage(Side side);
  void setError(Side side, bool isError, const QString& message);

  bool isCapturedFrontImage_ = false;
  std::optional<QImage> capturedFrontImage_;
  std::optional<QImage> frontImage_;
  bool isCapturedBackImage_ = false;
  std::optional<QImage> capturedBackImage_;
  std::optional<QImage> backImage_;
  QString captureFrontCameraErrorMessage_;
  bool isCaptureFrontCameraError_ = false;
  QString captureBackCameraErrorMessage_;
  bool isCaptureBackCameraError_ = false;
  bool isLoading_ = false;
  std::optional<CaptureFrontResponseModel> _captureFrontResponseModel;
  std::optional<CaptureBackResponseModel> _captureBackResponseModel;
  Upload frontUpload_;
  Upload backUpload_;
};
