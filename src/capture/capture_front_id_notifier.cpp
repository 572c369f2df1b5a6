/*
 * Takes an accepted front picture through its upload and keeps what comes back. uploadImageFront()
 * marks the side busy, writes the scaled picture to a file and sends it; the answer passes through
 * takeAnswer(), which stores it, hands the result to the host and returns the step the screen is
 * to take next. The setters notify listeners, which is how the screen learns of a change.
 * Callbacks carry the visit number they started with and compare it with visit_, so a late one
 * cannot touch a newer visit.
 */
#include "capture/capture_front_id_notifier.h"

#include "apis/api_dravik_helper.h"
#include "apis/models/json_reader.h"
#include "capture/capture_back_id.h"
#include "capture/capture_upload_steps.h"
#include "capture/host_capture_result.h"
#include "helpers/answer_guard.h"
#include "helpers/image_helpers.h"
#include "helpers/navigator_helper.h"
#include "helpers/toast_helper.h"
#include "platform/base/log.h"
#include "platform/window_closer.h"

namespace {

// The front result around the answer, built where the answer is read.
CaptureUploadSteps::Document frontDocument(const QString& path) {
  return [path](const std::string& answer) { return HostCaptureResult::front(path, answer); };
}

}  // namespace

void CaptureFrontIDNotifier::setIsLoading(bool value) {
  isLoading_ = value;
  notifyListeners();
}

void CaptureFrontIDNotifier::setIsCaptureFrontCameraError(bool value) {
  isCaptureFrontCameraError_ = value;
  notifyListeners();
}

void CaptureFrontIDNotifier::setCaptureFrontCameraErrorMessage(const QString& text) {
  captureFrontCameraErrorMessage_ = text;
  notifyListeners();
}

void CaptureFrontIDNotifier::setCapturedFrontImage(const QImage& picture) {
  capturedFrontImage_ = picture;
  isCapturedFrontImage_ = true;
  notifyListeners();
}

void CaptureFrontIDNotifier::setIsCapturedFrontImage() {
  isCapturedFrontImage_ = false;
  notifyListeners();
}

void CaptureFrontIDNotifier::uploadImageFront(const std::vector<CameraDescription>& cameras, Context context,
                                              const QImage& picture, std::function<void()> onAccepted) {
  if (isUploading_) {
    Log::write(QStringLiteral("A front picture is still being uploaded; this one is not sent"));
    return;
  }
  // Set before the first notification, so that a listener asking isUploading() already gets true.
  isUploading_ = true;
  setIsLoading(true);
  const QImage scaled = ImageHelpers::resizeImageToMinimumWidthHeight(picture);
  // The screen shows the picture as it was taken; the scaled copy only goes into the file.
  setCapturedFrontImage(picture);
  const Result<QString> file = CaptureUploadSteps::writeJpeg(scaled, QStringLiteral("front.jpg"));
  // No request has been made at this point, so the busy flags are undone by hand before the error
  // is shown.
  if (!file.ok()) {
    Log::write(file.error());
    isUploading_ = false;
    setIsLoading(false);
    setIsCapturedFrontImage();
    ToastHelper::showError(context, QStringLiteral("Take picture failed"));
    return;
  }
  QPointer<CaptureFrontIDNotifier> self(this);
  const QString path = file.value();
  // A copy of the counter, not a reference: if it is 3 here and the person leaves, visit_ becomes
  // 4 and the callbacks holding 3 no longer match.
  const unsigned visit = visit_;
  // A visit left since has cleared the busy flags already.
  const AnswerFor answer(context.data(), [self, visit] {
    if (!self || visit != self->visit_) return;
    self->isUploading_ = false;
    self->setIsLoading(false);
    self->setIsCapturedFrontImage();
  });
  ApiDravikHelper().upload(context.data(), ApiDravikHelper::cardFrontPath(), path, QStringLiteral("front"),
                           CaptureUploadSteps::course<CaptureFrontIDModel>(
                               frontDocument(path), [self, cameras, answer, path, onAccepted, visit](
                                                        CaptureUploadSteps::HostAnswer<CaptureFrontIDModel> read) {
                                 if (!self) return;
                                 if (visit != self->visit_) {
                                   Log::write(QStringLiteral("The answer for a front screen that was left is dropped"));
                                   return;
                                 }
                                 answer.endCall(self->takeAnswer(cameras, answer.context(), path, std::move(read), onAccepted, visit));
                               }));
}

// The counter goes up even when no upload runs, because the host's reply to a result already sent
// may still be due. With an upload under way the fields are written directly instead of through
// the setters, which gives listeners one notification for the three changes.
void CaptureFrontIDNotifier::abandonVisit() {
  ++visit_;
  if (!isUploading_) return;
  isUploading_ = false;
  isLoading_ = false;
  isCapturedFrontImage_ = false;
  notifyListeners();
}

// Nothing is shown or opened by the returned function until the caller runs it. It is either the
// failure display or the move to the back screen, and both hold guarded pointers because the
// notifier or the screen may be gone by then.
std::function<void()> CaptureFrontIDNotifier::takeAnswer(const std::vector<CameraDescription>& cameras,
                                                         const Context& context, const QString& path,
                                                         CaptureUploadSteps::HostAnswer<CaptureFrontIDModel> read,
                                                         const std::function<void()>& onAccepted, unsigned visit) {
  QPointer<CaptureFrontIDNotifier> self(this);
  auto uploadFailed = [self] {
    if (self) self->showUploadFailed();
  };
  Log::write(QStringLiteral("--API RESPONSE--"));
  Log::write(read.bodyLog);
  // Stops before anything is stored, so the text, path and answer of an earlier front picture stay
  // as they were.
  if (!read.handedOn.ok()) {
    Log::write(QStringLiteral("Front answer not handed on: ") + read.handedOn.error());
    return uploadFailed;
  }
  // Kept before the model is looked at: an answer that cannot be read as a model still replaces
  // the earlier text, answer and path, while captureFrontIDModel_ keeps its old value.
  frontDravikResponseData_ = std::move(read.text);
  frontAnswer_ = std::make_shared<const std::string>(std::move(read.handedOn).value());
  frontImagePath_ = path;
  if (!read.model.ok()) {
    Log::write(QStringLiteral("Front answer not handed on: ") + read.model.error());
    return uploadFailed;
  }
  captureFrontIDModel_ = read.model.value();
  // Sent before the acceptance test, so the host also receives the result of a front that Dravik
  // did not accept.
  HostCaptureResult::send(read.document, [self, visit](const ChannelReply& reply) {
    // The host may close the window whatever page of this capture is shown by now, but not a
    // capture it opened again after the person had left this one.
    if (reply.isTextTrue() && self && visit == self->visit_) WindowCloser::requestClose();
  });
  if (!captureFrontIDModel_->isAccepted()) return uploadFailed;
  // The front screen passes its camera release here, so it runs before the returned step creates
  // the back screen.
  if (onAccepted) onAccepted();
  setIsCaptureFrontCameraError(false);
  setCaptureFrontCameraErrorMessage(QString());
  // The back screen replaces the front screen the person is on, not one that has gone.
  return [context, cameras] { NavigatorHelper::pushReplacement(context, new CaptureBackID(cameras)); };
}

void CaptureFrontIDNotifier::showUploadFailed() {
  setIsCaptureFrontCameraError(true);
  setCaptureFrontCameraErrorMessage(CaptureUploadSteps::uploadFailedMessage());
}
