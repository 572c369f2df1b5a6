// Pictures of the products, premium tier and success pages (drawn at twice their logical size).
#include <QPainter>
#include <cmath>
#include <QPainterPath>
#include <QString>
#include <functional>

using Draw = std::function<void(QPainter&, qreal size)>;
using Save = std::function<bool(const QString& dir, const QString& name, int w, int h, const Draw& draw)>;

namespace {

const QColor kGold(0xC9, 0xA2, 0x4D);
const QColor kNight(0x1C, 0x1C, 0x2E);
const QColor kNavy(0x0B, 0x2A, 0x5B);
const QColor kGreen(0x2E, 0x9E, 0x4F);
const QColor kPale(0xEA, 0xF6, 0xEE);

// A bank card lying at an angle, with its chip and stripe.
void card(QPainter& p, const QRectF& r, const QColor& body, const QColor& stripe, qreal angle) {
  p.save();
  p.translate(r.center());
  p.rotate(angle);
  const QRectF c(-r.width() / 2, -r.height() / 2, r.width(), r.height());
  p.setPen(Qt::NoPen);
  p.setBrush(body);
  p.drawRoundedRect(c, r.height() * 0.1, r.height() * 0.1);
  p.setBrush(stripe);
  p.drawRect(QRectF(c.left(), c.top() + c.height() * 0.58, c.width(), c.height() * 0.1));
  p.setBrush(kGold.lighter(115));
  p.drawRoundedRect(QRectF(c.left() + c.width() * 0.1, c.top() + c.height() * 0.22, c.width() * 0.16, c.height() * 0.22),
                    3, 3);
  p.restore();
}

void check(QPainter& p, const QPointF& centre, qreal radius, const QColor& fill) {
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawEllipse(centre, radius, radius);
  QPen pen(Qt::white, radius * 0.22);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  p.setPen(pen);
  QPainterPath tick;
  tick.moveTo(centre + QPointF(-radius * 0.45, 0));
  tick.lineTo(centre + QPointF(-radius * 0.1, radius * 0.36));
  tick.lineTo(centre + QPointF(radius * 0.5, -radius * 0.34));
  p.setBrush(Qt::NoBrush);
  p.drawPath(tick);
}

// The success picture: a pale disc, a card and a large tick.
Draw successPicture(const QColor& body, const QColor& stripe) {
  return [body, stripe](QPainter& p, qreal s) {
    p.setPen(Qt::NoPen);
    p.setBrush(kPale);
    p.drawEllipse(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92));
    card(p, QRectF(s * 0.18, s * 0.3, s * 0.56, s * 0.36), body, stripe, -12);
    check(p, QPointF(s * 0.68, s * 0.66), s * 0.17, kGreen);
  };
}

// A slanted gold band at the edge of a toggle half.
Draw band(bool leaning) {
  return [leaning](QPainter& p, qreal s) {
    const qreal w = s, h = p.device()->height();
    QPainterPath path;
    if (leaning) {
      path.moveTo(w * 0.55, 0);
      path.lineTo(w, 0);
      path.lineTo(w * 0.45, h);
      path.lineTo(0, h);
    } else {
      path.moveTo(0, 0);
      path.lineTo(w * 0.45, 0);
      path.lineTo(w, h);
      path.lineTo(w * 0.55, h);
    }
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kGold);
    p.drawPath(path);
  };
}

}  // namespace

bool saveStepFourPictures(const QString& out, const Save& save) {
  bool ok = true;
  ok &= save(out, "ic_success.png", 320, 320, successPicture(kGreen, kGreen.darker(130)));
  ok &= save(out, "ic_success_corvane.png", 320, 320, successPicture(kNight, kGold));
  ok &= save(out, "ic_check_success.png", 52, 52, [](QPainter& p, qreal s) { check(p, QPointF(s / 2, s / 2), s * 0.46, kGreen); });
  ok &= save(out, "e_corvane_1.png", 20, 76, band(true));
  ok &= save(out, "e_corvane_2.png", 20, 84, band(false));
  ok &= save(out, "e_corvane_greater_than.png", 32, 32, [](QPainter& p, qreal s) {
    QPen pen(kNavy, s * 0.1);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    QPainterPath gt;
    gt.moveTo(s * 0.28, s * 0.18);
    gt.lineTo(s * 0.72, s * 0.42);
    gt.lineTo(s * 0.28, s * 0.66);
    p.drawPath(gt);
    p.drawLine(QPointF(s * 0.28, s * 0.84), QPointF(s * 0.72, s * 0.84));
  });
  // Premium introduction: two cards fanned out over a soft gold disc, with a small star.
  ok &= save(out, "e_corvane_intro_1.png", 422, 364, [](QPainter& p, qreal) {
    const qreal w = p.device()->width(), h = p.device()->height();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF6, 0xEE, 0xDC));
    p.drawEllipse(QRectF(w * 0.14, h * 0.06, w * 0.72, h * 0.84));
    card(p, QRectF(w * 0.2, h * 0.3, w * 0.5, h * 0.34), kNavy, kGold.darker(120), -14);
    card(p, QRectF(w * 0.3, h * 0.38, w * 0.5, h * 0.34), kNight, kGold, 8);
    QPainterPath star;
    const QPointF c(w * 0.78, h * 0.2);
    for (int i = 0; i < 8; ++i) {
      const qreal r = i % 2 ? h * 0.025 : h * 0.07;
      const qreal a = i * 3.14159265 / 4;
      const QPointF pt = c + QPointF(r * std::sin(a), -r * std::cos(a));
      i ? star.lineTo(pt) : star.moveTo(pt);
    }
    star.closeSubpath();
    p.setBrush(kGold);
    p.drawPath(star);
  });
  return ok;
}
