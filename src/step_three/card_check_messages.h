#pragma once

#include <QString>
#include <optional>

#include "utils/validation_classes.h"

// What a card screen says about a picture the on-device card check judged, and the key of the
// failure event it sends for it ("" when it sends none). The same table serves both sides.
struct CardCheckMessage {
  QString text;
  QString eventKey;
};

CardCheckMessage cardCheckMessage(std::optional<vision::CardValidationClass> result);

// The text for the result; when the table names an event key, first sends `failureEvent`
// with the single pair {key: ""}.
QString getMessageFromCardValidationResult(std::optional<vision::CardValidationClass> result, const QString& failureEvent);
