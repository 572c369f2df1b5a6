#include "capture/capture_back_id_notifier.h"

#include "apis/api_dravik_helper.h"
#include "apis/models/json_reader.h"
#include "capture/capture_front_id_notifier.h"
#include "capture/capture_upload_steps.h"
#include "capture/host_capture_result.h"
#include "helpers/answer_guard.h"
#include "helpers/image_helpers.h"
#include "helpers/navigator_helper.h"
#include "helpers/toast_helper.h"
#include "platform/base/log.h"
#include "platform/state_registry.h"

namespace {

// The back screen ends the capture: its camera released, the module back on the splash, and
// a second back upload still under way left behind. Once that screen is gone the module has
// already moved on.
void leaveToSplash(const QPointer<CaptureBackIDNotifier>& state, const QPointer<QWidget>& context,
                   const std::function<void()>& onAccepted) {
  if (state) state->abandonVisit();
  if (onAccepted) onAccepted();
  NavigatorHelper::pushReplacementNamed(context, QStringLiteral("/"));
}

// The back result around the answer, built where the answer is read; it repeats the last front.
CaptureUploadSteps::Document backDocument(const QString& frontPath, std::shared_ptr<const std::string> frontAnswer,
                                          const QString& backPath) {
  return [frontPath, frontAnswer = std::move(frontAnswer), backPath](const std::string& answer) {
    return HostCaptureResult::back(frontPath, *frontAnswer, backPath, answer);
  };
}

}  // namespace

void CaptureBackIDNotifier::setIsLoading(bool value) {
  isLoading_ = value;
  notifyListeners();
}

void CaptureBackIDNotifier::setIsCaptureBackCameraError(bool value) {
  isCaptureBackCameraError_ = value;
  notifyListeners();
}

void CaptureBackIDNotifier::setCaptureBackCameraErrorMessage(const QString& text) {
  captureBackCameraErrorMessage_ = text;
  notifyListeners();
}

void CaptureBackIDNotifier::setCapturedBackImage(const QImage& picture) {
  capturedBackImage_ = picture;
  isCapturedBackImage_ = true;
  notifyListeners();
}

void CaptureBackIDNotifier::setIsCapturedBackImage() {
  isCapturedBackImage_ = false;
  notifyListeners();
}

void CaptureBackIDNotifier::uploadImageBack(Context context, const QImage& picture, std::function<void()> onAccepted) {
  if (isUploading_) {
    Log::write(QStringLiteral("A back picture is still being uploaded; this one is not sent"));
    return;
  }
  isUploading_ = true;
  setIsLoading(true);
  const QImage scaled = ImageHelpers::resizeImageToMinimumWidthHeight(picture);
  setCapturedBackImage(picture);
  const Result<QString> file = CaptureUploadSteps::writeJpeg(scaled, QStringLiteral("back.jpg"));
  if (!file.ok()) {
    Log::write(file.error());
    isUploading_ = false;
    setIsCapturedBackImage();
    setIsLoading(false);
    ToastHelper::showError(context, QStringLiteral("Take picture failed"));
    return;
  }
  QPointer<CaptureBackIDNotifier> self(this);
  const QString path = file.value();
  const unsigned visit = visit_;
  const CaptureFrontIDNotifier& front = lookupState<CaptureFrontIDNotifier>();
  // Cleared on every way the run ends, so the button never keeps a stale spinner; a visit left
  // since has cleared it already.
  const AnswerFor answer(context.data(), [self, visit] {
    if (!self || visit != self->visit_) return;
    self->isUploading_ = false;
    self->setIsCapturedBackImage();
    self->setIsLoading(false);
  });
  ApiDravikHelper().upload(
      context.data(), ApiDravikHelper::cardBackPath(), path, QStringLiteral("back"),
      CaptureUploadSteps::course<CaptureBackIDModel>(
          backDocument(front.frontImagePath(), front.frontAnswer(), path),
          [self, answer, onAccepted, visit](CaptureUploadSteps::HostAnswer<CaptureBackIDModel> read) {
            if (!self) return;
            if (visit != self->visit_) {
              Log::write(QStringLiteral("The answer for a back screen that was left is dropped"));
              return;
            }
            answer.endCall(self->takeAnswer(answer.context(), std::move(read), onAccepted));
          }));
}

void CaptureBackIDNotifier::abandonVisit() {
  ++visit_;
  if (!isUploading_) return;
  isUploading_ = false;
  isLoading_ = false;
  isCapturedBackImage_ = false;
  notifyListeners();
}

std::function<void()> CaptureBackIDNotifier::takeAnswer(Context context,
                                                        CaptureUploadSteps::HostAnswer<CaptureBackIDModel> read,
                                                        const std::function<void()>& onAccepted) {
  QPointer<CaptureBackIDNotifier> self(this);
  auto uploadFailed = [self] {
    if (self) self->showUploadFailed();
  };
  Log::write(QStringLiteral("--RESPONSE UPLOAD--"));
  Log::write(read.bodyLog);
  if (!read.handedOn.ok()) {
    Log::write(QStringLiteral("Back answer not handed on: ") + read.handedOn.error());
    return uploadFailed;
  }
  if (!read.model.ok()) {
    Log::write(QStringLiteral("Back answer not handed on: ") + read.model.error());
    return uploadFailed;
  }
  captureBackIDModel_ = read.model.value();
  HostCaptureResult::send(read.document, [self, context, onAccepted](const ChannelReply& reply) {
    // The host's reply is an answer of its own, for the back screen as it stands by then.
    if (reply.isTextTrue()) AnswerGuard::run(context, [self, context, onAccepted] { leaveToSplash(self, context, onAccepted); });
  });
  if (!captureBackIDModel_->isAccepted()) return uploadFailed;
  setIsCaptureBackCameraError(false);
  setCaptureBackCameraErrorMessage(QString());
  return [self, context, onAccepted] { leaveToSplash(self, context, onAccepted); };
}

void CaptureBackIDNotifier::showUploadFailed() {
  setIsCaptureBackCameraError(true);
  setCaptureBackCameraErrorMessage(CaptureUploadSteps::uploadFailedMessage());
}
