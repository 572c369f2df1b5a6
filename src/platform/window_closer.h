#pragma once

#include <QObject>

// The module's request to close its window; the host connects to closeRequested.
class WindowCloser : public QObject {
  Q_OBJECT
 public:
  static WindowCloser& instance();

  static void requestClose();
  int requestCount() const { return count_; }
  void resetCountForTests() { count_ = 0; }

 signals:
  void closeRequested();

 private:
  WindowCloser() = default;
  int count_ = 0;
};
