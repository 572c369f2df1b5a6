#pragma once

#include <QVector>
#include <QWidget>

// A horizontal dashed line across the available width: floor(width / 10) dashes of 5 x 1,
// the first at the left edge, the last ending at the right edge, equal gaps between.
class EKycDashedSeperator : public QWidget {
  Q_OBJECT
 public:
  explicit EKycDashedSeperator(QWidget* parent = nullptr);

  // Left edges of the dashes for a width.
  static QVector<qreal> dashPositions(qreal width);
  int dashCount() const { return static_cast<int>(dashPositions(width()).size()); }

  QSize sizeHint() const override { return QSize(100, kDashHeight); }

  static constexpr qreal kDashWidth = 5;
  static constexpr int kDashHeight = 1;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
