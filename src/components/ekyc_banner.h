#pragma once

#include <QPixmap>
#include <QWidget>
#include <optional>

class EKycScreenWidthWatcher;

// The partner-logo band at the top of the step screens. With `height` 0 and a configured
// logo the band is screen width / ratio + 8 high (ratio: the configured logo ratio when
// above 0, else 3); the last 8 pixels stay empty below the picture. The logo is fetched as the
// card pictures are: with a time-out and a size cap.
class EKycBanner : public QWidget {
  Q_OBJECT
 public:
  explicit EKycBanner(qreal height = 0, QWidget* parent = nullptr);
  ~EKycBanner() override;

  void setHeight(qreal height);
  qreal heightField() const { return height_; }
  // Height the band takes now (computed from the logo when `height` is 0).
  qreal bandHeight() const { return bandHeight_; }
  bool hasLogo() const;
  bool isLogoLoaded() const { return !logo_.isNull(); }

  static qreal computeHeight(qreal height, qreal screenWidth, bool hasLogo, std::optional<double> logoRatio);

  static constexpr qreal kBottomSpace = 8;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void relayout();
  void loadLogo();

  qreal height_;
  qreal bandHeight_ = 0;
  QPixmap logo_;
};
