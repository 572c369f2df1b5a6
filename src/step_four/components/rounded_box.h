/*
 * Paints a filled rounded rectangle as the background for derived widgets, with a 1-pixel border
 * if a valid border colour is given; the default, an invalid QColor, means no border.
 */
#pragma once

#include <QColor>
#include <QPainter>
#include <QWidget>

// A plain box with rounded corners: a fill and, when given, a thin border.
class EKycRoundedBox : public QWidget {
  Q_OBJECT
 public:
  EKycRoundedBox(const QColor& fill, qreal radius, QWidget* parent = nullptr, const QColor& border = QColor())
      : QWidget(parent), fill_(fill), border_(border), radius_(radius) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(border_.isValid() ? QPen(border_, 1) : QPen(Qt::NoPen));
    p.setBrush(fill_);
    // With a border the shape shrinks by half a pixel per side so the line is not cut off.
    p.drawRoundedRect(border_.isValid() ? QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5) : QRectF(rect()), radius_, radius_);
  }

 private:
  QColor fill_;
  QColor border_;
  qreal radius_;
};
