#pragma once

#include <QSizeF>
#include <QString>

#include "platform/base/camera_types.h"

namespace vision {

// The capture window drawn over the preview, in logical screen pixels from the top left.
struct MaskView {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
};

// The card side a screen expects.
enum class ValidationStep { CARDFRONT, CARDBACK };

inline QString toString(ValidationStep step) {
  return step == ValidationStep::CARDFRONT ? QStringLiteral("ValidationStep.CARDFRONT")
                                           : QStringLiteral("ValidationStep.CARDBACK");
}

// One validator's configuration; the screen and its validator share the same record.
struct SdkConfig {
  QSizeF screenSize;
  MaskView maskView;
  ValidationStep step = ValidationStep::CARDFRONT;
  CameraDescription camera;
};

}  // namespace vision
