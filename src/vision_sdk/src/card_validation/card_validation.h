#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ai_service/card_liveness.h"
#include "callback/card_validation_callback.h"
#include "platform/base/camera_types.h"
#include "utils/sdk_config.h"
#include "utils/validation_classes.h"

namespace vision {

// Entry point for the identity-card pictures: crop the window, classify, apply the side rule.
class CardValidation : public QObject {
  Q_OBJECT

 public:
  // The callback must outlive this object (the screen owns both).
  CardValidation(std::shared_ptr<SdkConfig> sdkConfig, CardValidationCallBack* callback, QObject* parent = nullptr);

  // Checks one camera frame; the callback has run when this returns.
  void detect(const CameraFrame& frame);
  // Checks a JPEG file on a later turn of the event loop; `done` gets "" after the callback has
  // run, or the error when the file cannot be read or is no JPEG (then no callback).
  void detectFromFile(const QString& path, std::function<void(const QString& error)> done = {});
  // Checks a picture already cut to the window; the callback has run when this returns.
  void detectImage(const std::optional<QImage>& picture);

  void changeCamera(const CameraDescription& camera);
  const SdkConfig& sdkConfig() const { return *_sdkConfig; }

  // Decodes a single-frame JPEG with its EXIF orientation applied.
  static std::optional<QImage> decodeJpeg(const QByteArray& bytes, QString* error);
  // Valid class for the expected side (a passport fits either side).
  static bool _validation(CardValidationClass value, ValidationStep step);
  // A good picture of the other side becomes invalid_SIDE; defects stay as they are.
  static CardValidationClass applySideRule(CardValidationClass value, ValidationStep step);
  static int _getMaxIndex(const std::vector<float>& scores);

 private:
  void reportNothing();

  CardValidationCallBack* _validationCallBack;
  std::unique_ptr<CardLiveness> _cardLiveness;
  std::shared_ptr<SdkConfig> _sdkConfig;
};

}  // namespace vision
