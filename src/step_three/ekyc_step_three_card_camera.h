#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "callback/card_validation_callback.h"
#include "components/bounded_text.h"
#include "platform/base/camera_types.h"
#include "utils/sdk_config.h"

class EKycMediumText;
class EKycStepThreeNotifier;
class QAbstractButton;
class QLabel;
class ScreenCamera;
class StepThreeCaptureControl;
namespace vision {
class CardValidation;
}

// The card camera screen of step three, one design for both sides: the live picture through a
// capture window in a white frame, a capture control that hands one picture to the on-device
// card check, the red error box of a rejected picture, a camera switch and the way back. An
// accepted picture goes to EKycStepThreeNotifier for upload, which opens the side's review.
class EKycStepThreeCardCamera : public QWidget {
  Q_OBJECT
 public:
  // What differs between the two sides.
  struct Side {
    vision::ValidationStep step;
    QString name;  // object-name prefix: "step_three_front_camera"
    QString title;
    QString instruction;
    QString backIcon;
    bool blackWhileNotReady;
    QString noPictureToast;
    QString acceptedEvent;  // "" : none
    QString failureEvent;
  };

  // The callback object the card check calls once per check.
  class OnCardValidationCallback : public vision::CardValidationCallBack {
   public:
    explicit OnCardValidationCallback(EKycStepThreeCardCamera* screen) : currentContext(screen) {}
    void takePicture(std::optional<QImage> image, std::optional<vision::CardValidationClass> result, bool isValid) override;

    QPointer<EKycStepThreeCardCamera> currentContext;
  };

  ~EKycStepThreeCardCamera() override;

  static constexpr int kTopPanelHeight = 200;
  static constexpr int kWindowHeight = 228;
  static constexpr int kSideStrip = 16;
  static constexpr int kMaskTopOffset = 10;

  // The capture control's action (also the tests').
  void takePicture();
  void onBackPressed();
  void onSwitchCamera();
  // Opens the camera at the index in use again.
  void onPushNavigatorBack();

  const Side& side() const { return side_; }
  ScreenCamera* camera() const { return camera_; }
  vision::CardValidation* cardValidation() const { return cardValidation_.get(); }
  const vision::SdkConfig* sdkConfig() const { return sdkConfig_.get(); }
  bool hasFrame() const { return brinexCameraImage_.has_value(); }
  QAbstractButton* captureControl() const;

 protected:
  EKycStepThreeCardCamera(const Side& side, QWidget* parent);

  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void initBrinexSDK();
  void onNewCameraSelected();
  void _disposeCamera();
  void onChecked(std::optional<QImage> image, std::optional<vision::CardValidationClass> result, bool isValid);
  void refresh();
  void relayout();
  bool isFront() const { return side_.step == vision::ValidationStep::CARDFRONT; }
  // The capture control is busy: an upload of this side waits for its answer.
  bool isUploading() const;

  Side side_;
  EKycStepThreeNotifier& state_;
  ScreenCamera* camera_ = nullptr;
  std::optional<CameraFrame> brinexCameraImage_;
  bool isSdkInitialized_ = false;
  bool isChecking_ = false;  // a still picture is being taken and checked
  std::shared_ptr<vision::SdkConfig> sdkConfig_;
  std::unique_ptr<OnCardValidationCallback> callback_;
  std::unique_ptr<vision::CardValidation> cardValidation_;

  QWidget* topPanel_ = nullptr;
  EKycMediumText* title_ = nullptr;
  EKycMediumText* instruction_ = nullptr;
  QAbstractButton* back_ = nullptr;
  QWidget* leftStrip_ = nullptr;
  QWidget* rightStrip_ = nullptr;
  QLabel* window_ = nullptr;
  QLabel* noCamera_ = nullptr;
  QWidget* bottomPanel_ = nullptr;
  QLabel* errorBox_ = nullptr;
  BoundedText* errorArea_ = nullptr;  // holds errorBox_
  StepThreeCaptureControl* capture_ = nullptr;
  QAbstractButton* switch_ = nullptr;
};

// Route "/step_three_front_camera".
class EKycStepThreeFrontCamera : public EKycStepThreeCardCamera {
  Q_OBJECT
 public:
  explicit EKycStepThreeFrontCamera(QWidget* parent = nullptr);
  static Side frontSide();
};

// Route "/step_three_back_camera".
class EKycStepThreeBackCamera : public EKycStepThreeCardCamera {
  Q_OBJECT
 public:
  explicit EKycStepThreeBackCamera(QWidget* parent = nullptr);
  static Side backSide();
};
