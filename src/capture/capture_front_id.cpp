/*
 * Ties the shared card screen to the front side's notifier. The base class calls the overrides
 * here: view() for what to draw, uploadAccepted() or showRejection() for the outcome of a card
 * check. These write to state_, whose change signal makes the base screen redraw. The state is
 * shared between visits, so set-up and the back action both abandon an upload left running.
 */
#include "capture/capture_front_id.h"

#include "capture/capture_back_id_notifier.h"
#include "capture/capture_front_id_notifier.h"
#include "capture/dravik_settings_request.h"
#include "platform/base/log.h"
#include "platform/navigator.h"
#include "platform/state_registry.h"
#include "shell/close_request.h"

CaptureFrontID::CaptureFrontID(const std::vector<CameraDescription>& cameras, QWidget* parent)
    : CaptureIDScreen(cameras,
                      {vision::ValidationStep::CARDFRONT, QStringLiteral("id_card_front"), QStringLiteral("id_card_front_desc"),
                       QStringLiteral("capture_front")},
                      lookupState<CaptureFrontIDNotifier>(), parent),
      state_(lookupState<CaptureFrontIDNotifier>()) {
  // A new card capture: nothing still under way from an earlier one may reach it.
  state_.abandonVisit();
  lookupState<CaptureBackIDNotifier>().abandonVisit();
  onNewCameraSelected(selectedCameraIndex());
  DravikSettingsRequest::getConfig();
  // The first redraw has to wait for this constructor, because view() is pure virtual in the base.
  refresh();
}

void CaptureFrontID::showEvent(QShowEvent* event) {
  CaptureIDScreen::showEvent(event);
  // The flag keeps the call's result, so a false one is tried again at the next show.
  if (!backHandlerSet_) backHandlerSet_ = CloseRequest::handleSystemBack(this, [this] { onBackPressed(); });
}

CaptureIDScreen::View CaptureFrontID::view() const {
  return {state_.isCapturedFrontImage(), state_.capturedFrontImage(), state_.isCaptureFrontCameraError(),
          state_.captureFrontCameraErrorMessage(), state_.isLoading()};
}

bool CaptureFrontID::isUploading() const { return state_.isUploading(); }

void CaptureFrontID::uploadAccepted(const QImage& picture) {
  state_.setIsCaptureFrontCameraError(false);
  state_.setCaptureFrontCameraErrorMessage(QString());
  state_.uploadImageFront(cameras(), this, picture, disposeCameraLater());
}

void CaptureFrontID::showRejection(const QString& message) {
  state_.setIsCaptureFrontCameraError(true);
  state_.setCaptureFrontCameraErrorMessage(message);
}

void CaptureFrontID::onBackPressed() {
  leaveThroughCloseRequest([this] {
    state_.abandonVisit();
    // abandonVisit() leaves these flags alone when no upload runs, so they are cleared here too.
    state_.setIsLoading(false);
    state_.setIsCapturedFrontImage();
  });
}
