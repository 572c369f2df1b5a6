#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

// The small turning arc that stands in for a control while its request is under way.
class ProgressIndicator : public QWidget {
  Q_OBJECT
 public:
  explicit ProgressIndicator(int size = 22, QWidget* parent = nullptr);

  void setColor(const QColor& color);

  QSize sizeHint() const override { return QSize(size_, size_); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int size_;
  int angle_ = 0;
  QColor color_;
  QTimer timer_;
};
