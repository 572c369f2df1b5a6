#pragma once

#include <QImage>
#include <optional>

#include "utils/validation_classes.h"

namespace vision {

// Implemented by the card screens; called once per card check on the UI thread.
class CardValidationCallBack {
 public:
  virtual ~CardValidationCallBack() = default;
  // The resized window crop, the class after the side rule and its validity; none, none and
  // false when the check could not be carried out.
  virtual void takePicture(std::optional<QImage> image, std::optional<CardValidationClass> result, bool isValid) = 0;
};

}  // namespace vision
