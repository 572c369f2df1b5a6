#include "card_validation/card_validation.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPointer>
#include <QTimer>

#include "utils/image_utils.h"

namespace vision {

CardValidation::CardValidation(std::shared_ptr<SdkConfig> sdkConfig, CardValidationCallBack* callback,
                               QObject* parent)
    : QObject(parent),
      _validationCallBack(callback),
      _cardLiveness(std::make_unique<CardLiveness>()),
      _sdkConfig(sdkConfig ? std::move(sdkConfig) : std::make_shared<SdkConfig>()) {}

void CardValidation::changeCamera(const CameraDescription& camera) { _sdkConfig->camera = camera; }

void CardValidation::reportNothing() {
  if (_validationCallBack) _validationCallBack->takePicture(std::nullopt, std::nullopt, false);
}

void CardValidation::detect(const CameraFrame& frame) {
  std::optional<QImage> oriented = ImageUtils::convertAndOrient(frame, _sdkConfig->camera);
  if (!oriented) {
    reportNothing();
    return;
  }
  detectImage(ImageUtils::cropImage(*oriented, *_sdkConfig));
}

std::optional<QImage> CardValidation::decodeJpeg(const QByteArray& bytes, QString* error) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "jpeg");
  reader.setDecideFormatFromContent(false);
  // Without this a file the JPEG decoder refuses is handed to any other decoder (GIF, ...).
  reader.setAutoDetectImageFormat(false);
  reader.setAutoTransform(true);
  QImage image;
  if (!reader.read(&image) || image.isNull()) {
    if (error) *error = QStringLiteral("Cannot decode JPEG: ") + reader.errorString();
    return std::nullopt;
  }
  return ImageUtils::toRgba(image);
}

void CardValidation::detectFromFile(const QString& path, std::function<void(const QString& error)> done) {
  QTimer::singleShot(0, this, [this, path, done = std::move(done)] {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      if (done) done(QStringLiteral("Cannot read file: ") + path);
      return;
    }
    QString error;
    std::optional<QImage> picture = decodeJpeg(file.readAll(), &error);
    if (!picture) {
      if (done) done(error);
      return;
    }
    detectImage(ImageUtils::cropImage(*picture, *_sdkConfig));
    if (done) done(QString());
  });
}

int CardValidation::_getMaxIndex(const std::vector<float>& scores) {
  int best = 0;
  for (int i = 1; i < static_cast<int>(scores.size()); ++i)
    if (scores[i] > scores[best]) best = i;
  return best;
}

bool CardValidation::_validation(CardValidationClass value, ValidationStep step) {
  using C = CardValidationClass;
  if (value == C::valid_PASSPORT) return true;
  if (step == ValidationStep::CARDFRONT)
    return value == C::valid_front_CCCD || value == C::valid_front_CMND || value == C::valid_front_chip;
  return value == C::valid_back_CCCD || value == C::valid_back_CMND || value == C::valid_back_chip;
}

CardValidationClass CardValidation::applySideRule(CardValidationClass value, ValidationStep step) {
  using C = CardValidationClass;
  if (_validation(value, step)) return value;
  switch (value) {
    case C::valid_front_CCCD:
    case C::valid_front_CMND:
    case C::valid_front_chip:
    case C::valid_back_CCCD:
    case C::valid_back_CMND:
    case C::valid_back_chip: return C::invalid_SIDE;
    default: return value;
  }
}

void CardValidation::detectImage(const std::optional<QImage>& picture) {
  if (!picture || picture->isNull()) {
    reportNothing();
    return;
  }
  std::optional<std::vector<float>> scores = _cardLiveness->predict(*picture);
  std::optional<CardValidationClass> value;
  if (scores && !scores->empty()) value = CardValidationClassExt::fromModelIndex(_getMaxIndex(*scores));
  if (!value) {  // no scores yet, or a model with more outputs than classes
    reportNothing();
    return;
  }
  const CardValidationClass result = applySideRule(*value, _sdkConfig->step);
  const bool valid = _validation(result, _sdkConfig->step);
  if (_validationCallBack) _validationCallBack->takePicture(ImageUtils::resize(*picture), result, valid);
}

}  // namespace vision
