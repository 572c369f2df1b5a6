#pragma once

#include <QPixmap>
#include <QWidget>

// A picture fetched from an address without headers or token, drawn with rounded corners.
// Blank until it has arrived, and left blank when it cannot be fetched or read. The fetch has
// the back-end clients' limits: a time-out and a size cap.
// With a height of 0 the height follows the picture's aspect ratio at the given width.
class EKycNetworkImage : public QWidget {
  Q_OBJECT
 public:
  EKycNetworkImage(const QString& url, int width, int height, qreal radius, QWidget* parent = nullptr);
  ~EKycNetworkImage() override;

  // An empty address shows nothing; the same address again keeps the picture.
  void setUrl(const QString& url);
  const QString& url() const { return url_; }
  bool isLoaded() const { return !pixmap_.isNull(); }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void fetch();
  void showPicture(const QPixmap& pixmap);
  void resizeToPicture();

  QString url_;
  int width_;
  int height_;
  qreal radius_;
  QPixmap pixmap_;
};
