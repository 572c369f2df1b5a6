#pragma once

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "callback/card_validation_callback.h"
#include "card_validation/card_validation.h"
#include "platform/base/camera_types.h"
#include "utils/sdk_config.h"
#include "utils/validation_classes.h"

class BoundedText;
class CaptureCamera;
class CaptureImageButton;
class CapturePictureView;
class ChangeNotifier;
class QHBoxLayout;
class ProgressIndicator;

// What the two host card screens share: the live camera under a dark overlay with a card
// window, title and instruction, the error box, the capture button and the camera switch, and
// the on-device card check of each picture taken. The front and the back screen differ in
// their side, their texts, their state object and where their back action leads.
class CaptureIDScreen : public QWidget {
  Q_OBJECT
 public:
  ~CaptureIDScreen() override;

  const std::vector<CameraDescription>& cameras() const { return cameras_; }
  int selectedCameraIndex() const { return selectedCameraIndex_; }
  CaptureCamera* camera() const { return camera_; }
  // Made on the first layout with the screen's size; none before.
  vision::CardValidation* cardValidation() const { return cardValidation_.get(); }
  bool isSdkInitialized() const { return isSdkInitialized_; }
  bool hasPreviewFrame() const { return brinexCameraImage_.has_value(); }
  // A still picture is being taken or checked (iOS).
  bool isTakingPicture() const { return isTakingPicture_; }

  QLabel* titleLabel() const { return title_; }
  QLabel* instructionLabel() const { return instruction_; }
  QLabel* errorLabel() const { return errorText_; }
  QWidget* errorBox() const { return errorBox_; }
  CapturePictureView* captureWindow() const { return window_; }
  CaptureImageButton* backButton() const { return back_; }
  CaptureImageButton* captureButton() const { return capture_; }
  CaptureImageButton* switchButton() const { return switch_; }
  QWidget* spinner() const;

  // Capture button: one picture for the on-device check (the last preview frame, or on iOS a
  // new still picture). Nothing happens without a camera or a frame, while a still picture or
  // a check is under way, or while this side's upload runs.
  void takePicture();
  // Camera switch between the first two cameras of the list (none with fewer than two).
  void switchCamera();
  virtual void onBackPressed() = 0;

  // The error box text for a card check result, in the configured language.
  static QString getMessageFromCardValidationResult(std::optional<vision::CardValidationClass> result);

  static constexpr int kPanelHeight = 200;
  static constexpr int kWindowHeight = 228;
  static constexpr int kSide = 16;
  static constexpr int kMaskTop = 210;
  static constexpr int kButtonSize = 80;

 protected:
  struct Side {
    vision::ValidationStep step;
    QString titleKey;
    QString descKey;
    QString namePrefix;  // "capture_front" or "capture_back"
  };
  struct View {
    bool captured = false;
    QImage picture;
    bool error = false;
    QString message;
    bool loading = false;
  };

  CaptureIDScreen(const std::vector<CameraDescription>& cameras, const Side& side, ChangeNotifier& state,
                  QWidget* parent);

  virtual View view() const = 0;
  virtual bool isUploading() const = 0;
  // A picture the check accepted: clear the error box and start the upload.
  virtual void uploadAccepted(const QImage& picture) = 0;
  virtual void showRejection(const QString& message) = 0;
  virtual void logCameraError(const QString&) {}
  virtual void logCameraSwitch(int) {}

  void onNewCameraSelected(int index);
  void disposeCamera();
  // Leaving the flow: releases the camera and sends the close request (CloseRequest),
  // `resetState` running once no field has the focus. A second call while the host is asked does
  // nothing; a request that ends with the module still here lets the next one go.
  void leaveThroughCloseRequest(std::function<void()> resetState);
  // Releases this screen's camera later, if the screen still exists then.
  std::function<void()> disposeCameraLater();
  void refresh();

  void resizeEvent(QResizeEvent* event) override;

  // The back action runs: a card check that ends now starts no upload.
  bool leaving_ = false;

 private:
  class OnCardValidationCallback;

  void initBrinexSDK();
  void onCardChecked(std::optional<QImage> image, std::optional<vision::CardValidationClass> result, bool isValid);
  void placeChildren();

  std::vector<CameraDescription> cameras_;
  Side side_;
  int selectedCameraIndex_ = 0;
  bool isSdkInitialized_ = false;
  bool isTakingPicture_ = false;
  std::optional<CameraFrame> brinexCameraImage_;
  std::unique_ptr<OnCardValidationCallback> callback_;
  std::shared_ptr<vision::SdkConfig> sdkConfig_;
  std::unique_ptr<vision::CardValidation> cardValidation_;

  QWidget* background_;
  CaptureCamera* camera_;
  QWidget* topPanel_;
  QWidget* leftStrip_;
  QWidget* rightStrip_;
  QWidget* bottomPanel_;
  CapturePictureView* window_;
  QLabel* title_;
  QLabel* instruction_;
  QWidget* errorBox_;
  QLabel* errorText_;
  BoundedText* errorArea_ = nullptr;  // holds errorText_
  CaptureImageButton* back_;
  CaptureImageButton* capture_;
  ProgressIndicator* spinner_;
  CaptureImageButton* switch_;
  QWidget* buttonSlot_;
};
