#pragma once

#include <QWidget>

class LoadingOverlay;
class Navigator;

// The module's application root: the page stack with the loading overlay above it.
class AppRoot : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDefaultWidth = 390;
  static constexpr int kDefaultHeight = 844;

  explicit AppRoot(QWidget* parent = nullptr);

  Navigator* navigator() const { return navigator_; }
  LoadingOverlay* loadingOverlay() const { return overlay_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  Navigator* navigator_;
  LoadingOverlay* overlay_;
};
