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
void leaveToSplash(CaptureBackIDNotifier* state, const QPointer<QWidget>& context,
                   const std::function<void()>& onAccepted) {
  AnswerGuard::run(context, [state = QPointer<CaptureBackIDNotifier>(state), context, onAccepted] {
    if (state) state->abandonVisit();
    if (onAccepted) onAccepted();
    NavigatorHelper::pushReplacementNamed(context, QStringLiteral("/"));
  });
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
  const CaptureUploadSteps::Document document = backDocument(front.frontImagePath(), front.frontAnswer(), path);
  ApiDravikHelper().upload(context.data(), ApiDravikHelper::cardBackPath(), path, QStringLiteral("back"),
                           ApiDravikHelper::Course(CaptureUploadSteps::reader<CaptureBackIDModel>(document),
                                                   [self, context, document, onAccepted, visit](Result<HttpAnswer> result) {
                             if (!self) return;
                             if (visit != self->visit_) {
                               Log::write(QStringLiteral("The answer for a back screen that was left is dropped"));
                               return;
                             }
                             self->isUploading_ = false;
                             self->setIsCapturedBackImage();
                             self->onAnswer(context, CaptureUploadSteps::takeAnswer<CaptureBackIDModel>(result, document),
                                            onAccepted);
                             // Cleared on every way the run ends, so the button never keeps a stale spinner.
                             self->setIsLoading(false);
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

void CaptureBackIDNotifier::onAnswer(Context context, CaptureUploadSteps::ReadAnswer read,
                                     const std::function<void()>& onAccepted) {
  Log::write(QStringLiteral("--RESPONSE UPLOAD--"));
  Log::write(read.bodyLog);
  if (!read.handedOn.ok()) {
    Log::write(QStringLiteral("Back answer not handed on: ") + read.handedOn.error());
    return showUploadFailed(context);
  }
  Result<CaptureBackIDModel> model = std::move(*std::any_cast<Result<CaptureBackIDModel>>(&read.model));
  if (!model.ok()) {
    Log::write(QStringLiteral("Back answer not handed on: ") + model.error());
    return showUploadFailed(context);
  }
  captureBackIDModel_ = model.value();
  QPointer<CaptureBackIDNotifier> self(this);
  HostCaptureResult::send(
      read.document,
      [self, context, onAccepted](const ChannelReply& reply) {
        if (reply.isTextTrue()) leaveToSplash(self, context, onAccepted);
      });
  if (!captureBackIDModel_->isAccepted()) return showUploadFailed(context);
  setIsCaptureBackCameraError(false);
  setCaptureBackCameraErrorMessage(QString());
  leaveToSplash(this, context, onAccepted);
}

void CaptureBackIDNotifier::showUploadFailed(const Context& context) {
  QPointer<CaptureBackIDNotifier> self(this);
  AnswerGuard::run(context, [self] {
    if (!self) return;
    self->setIsCaptureBackCameraError(true);
    self->setCaptureBackCameraErrorMessage(CaptureUploadSteps::uploadFailedMessage());
  });
}
