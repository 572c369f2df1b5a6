#pragma once

#include "capture/dravik_parse_answer.h"

// Dravik's answer to the back picture of the host card capture.
struct CaptureBackIDModel : DravikParseAnswer {
  static CaptureBackIDModel fromJson(const Json& object) { return {DravikParseAnswer::read(object)}; }
};
