#pragma once

#include "capture/dravik_parse_answer.h"

// Dravik's answer to the front picture of the host card capture.
struct CaptureFrontIDModel : DravikParseAnswer {
  static CaptureFrontIDModel fromJson(const Json& object) { return {DravikParseAnswer::read(object)}; }
};
