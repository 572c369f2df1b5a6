#include "platform/window_closer.h"

WindowCloser& WindowCloser::instance() {
  static WindowCloser* closer = new WindowCloser;
  return *closer;
}

void WindowCloser::requestClose() {
  WindowCloser& c = instance();
  ++c.count_;
  emit c.closeRequested();
}
