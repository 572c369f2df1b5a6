#pragma once

#include <QPixmap>
#include <QWidget>
#include <functional>
#include <optional>

class EKycScreenWidthWatcher;

// The partner-logo band at the top of the step screens. With `height` 0 and a configured
// logo the band is screen width / ratio + 8 high (ratio: the configured logo ratio when
// above 0, else 3); the last 8 pixels stay empty below the picture. The logo comes through the
// fetch the module installs at start-up (the back-end clients', with their time-out and size
// cap); without one the band keeps its place and shows no picture.
class EKycBanner : public QWidget {
  Q_OBJECT
 public:
  // Hands the picture at an address to `done`, unless `receiver` is gone by then.
  using LogoFetch = std::function<void(const QString& url, QObject* receiver, std::function<void(const QPixmap&)> done)>;
  static void setLogoFetch(LogoFetch fetch);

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
