#include "capture/capture_back_id.h"

#include "capture/capture_back_id_notifier.h"
#include "helpers/navigator_helper.h"
#include "platform/base/log.h"
#include "platform/navigator.h"
#include "platform/state_registry.h"
#include "shell/close_request.h"

CaptureBackID::CaptureBackID(const std::vector<CameraDescription>& cameras, QWidget* parent)
    : CaptureIDScreen(cameras,
                      {vision::ValidationStep::CARDBACK, QStringLiteral("id_card_back"), QStringLiteral("id_card_back_desc"),
                       QStringLiteral("capture_back")},
                      lookupState<CaptureBackIDNotifier>(), parent),
      state_(lookupState<CaptureBackIDNotifier>()) {
  Log::write(QStringLiteral("===> INIT STATE CAPTURE BACK ID"));
  state_.abandonVisit();
  onNewCameraSelected(selectedCameraIndex());
  refresh();
}

CaptureIDScreen::View CaptureBackID::view() const {
  return {state_.isCapturedBackImage(), state_.capturedBackImage(), state_.isCaptureBackCameraError(),
          state_.captureBackCameraErrorMessage(), state_.isLoading()};
}

bool CaptureBackID::isUploading() const { return state_.isUploading(); }

void CaptureBackID::uploadAccepted(const QImage& picture) {
  state_.setIsCaptureBackCameraError(false);
  state_.setCaptureBackCameraErrorMessage(QString());
  state_.uploadImageBack(this, picture, disposeCameraLater());
}

void CaptureBackID::showRejection(const QString& message) {
  state_.setIsCaptureBackCameraError(true);
  state_.setCaptureBackCameraErrorMessage(message);
}

void CaptureBackID::logCameraError(const QString& error) { Log::write(QStringLiteral("==> Camera Error ") + error); }

void CaptureBackID::logCameraSwitch(int index) {
  Log::write(QStringLiteral("Chosen Camera Index: ") + QString::number(index));
}

void CaptureBackID::onBackPressed() {
  if (leaving_ || !Navigator::isCurrent(this)) return;
  leaving_ = true;
  disposeCamera();
  state_.abandonVisit();
  state_.setIsLoading(false);
  state_.setIsCapturedBackImage();
  state_.setCaptureBackCameraErrorMessage(QString());
  NavigatorHelper::pushReplacementNamed(this, QStringLiteral("/capture_front_id"));
}

void CaptureBackID::showEvent(QShowEvent* event) {
  CaptureIDScreen::showEvent(event);
  if (!backHandlerSet_) backHandlerSet_ = CloseRequest::leaveOnSystemBackWhenAlone(this, [this] { leaveFlow(); });
}

void CaptureBackID::leaveFlow() {
  leaveThroughCloseRequest([this] {
    state_.abandonVisit();
    state_.setIsLoading(false);
    state_.setIsCapturedBackImage();
  });
}
