#pragma once

#include <QPointer>
#include <QWidget>

class QTimer;

// The global loading veil over the whole app: grey at 0.4 opacity with a progress indicator.
// While shown it takes every pointer event and the system back action is ignored.
class LoadingOverlay : public QWidget {
  Q_OBJECT
 public:
  explicit LoadingOverlay(QWidget* parent = nullptr);

  // The app's overlay (the one created last); the statics act on it and do nothing without one.
  static LoadingOverlay* current();
  static void show();
  static void hide();
  static bool isShown();

  void showOverlay();
  void hideOverlay();
  bool isOverlayShown() const { return shown_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool shown_ = false;
  int angle_ = 0;
  QTimer* spin_ = nullptr;
};
