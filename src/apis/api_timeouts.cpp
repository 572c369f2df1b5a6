/*
 * Keeps one process-wide set of time limits, created with the defaults at first use.
 */
#include "apis/api_timeouts.h"

namespace {
ApiTimeouts& slot() {
  static ApiTimeouts timeouts;
  return timeouts;
}
}  // namespace

const ApiTimeouts& ApiTimeouts::current() { return slot(); }

void ApiTimeouts::setCurrent(const ApiTimeouts& timeouts) { slot() = timeouts; }
