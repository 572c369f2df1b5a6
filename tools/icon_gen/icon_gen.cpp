// Draws the interface pictures of the module at twice their logical size.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>

namespace {

const QColor kDark(0x2B, 0x34, 0x3D);
const QColor kGrey(0x6D, 0x76, 0x7E);
const QColor kLight(0xBD, 0xBD, 0xBD);
const QColor kAccent(0x4C, 0xAF, 0x50);

using Draw = std::function<void(QPainter&, qreal size)>;

QPen strokePen(const QColor& c, qreal width) {
  QPen pen(c, width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

bool save(const QString& dir, const QString& name, int w, int h, const Draw& draw) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, qMin(w, h));
  }
  const QString path = QDir(dir).filePath(name);
  if (!image.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

void chevron(QPainter& p, qreal s, qreal angleDegrees, const QColor& c) {
  p.save();
  p.translate(s / 2, s / 2);
  p.rotate(angleDegrees);
  p.setPen(strokePen(c, s * 0.1));
  // Pointing right before rotation.
  QPainterPath path;
  path.moveTo(-s * 0.12, -s * 0.25);
  path.lineTo(s * 0.14, 0);
  path.lineTo(-s * 0.12, s * 0.25);
  p.drawPath(path);
  p.restore();
}

}  // namespace

bool saveStepFourPictures(const QString& out,
                          const std::function<bool(const QString&, const QString&, int, int, const Draw&)>& save);

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: icon_gen <output directory>\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(out);
  bool ok = true;

  ok &= save(out, "ic_back.png", 48, 48, [](QPainter& p, qreal s) { chevron(p, s, 180, kDark); });
  ok &= save(out, "ic_arrow_right.png", 48, 48, [](QPainter& p, qreal s) { chevron(p, s, 0, kGrey); });
  ok &= save(out, "ic_arrow_down.png", 28, 28, [](QPainter& p, qreal s) { chevron(p, s, 90, kGrey); });

  ok &= save(out, "ic_radio.png", 36, 36, [](QPainter& p, qreal s) {
    p.setPen(QPen(kLight, s * 0.08));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84));
  });
  ok &= save(out, "ic_radio_active.png", 36, 36, [](QPainter& p, qreal s) {
    p.setPen(QPen(kAccent, s * 0.08));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84));
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawEllipse(QRectF(s * 0.27, s * 0.27, s * 0.46, s * 0.46));
  });

  ok &= save(out, "ic_close.png", 48, 48, [](QPainter& p, qreal s) {
    p.setPen(strokePen(kDark, s * 0.09));
    p.drawLine(QPointF(s * 0.27, s * 0.27), QPointF(s * 0.73, s * 0.73));
    p.drawLine(QPointF(s * 0.73, s * 0.27), QPointF(s * 0.27, s * 0.73));
  });

  ok &= save(out, "ic_account.png", 48, 48, [](QPainter& p, qreal s) {
    p.setPen(Qt::NoPen);
    p.setBrush(kGrey);
    p.drawEllipse(QRectF(s * 0.34, s * 0.14, s * 0.32, s * 0.32));
    QPainterPath body;
    body.moveTo(s * 0.16, s * 0.86);
    body.cubicTo(s * 0.16, s * 0.56, s * 0.84, s * 0.56, s * 0.84, s * 0.86);
    body.closeSubpath();
    p.drawPath(body);
  });

  // A fee sheet: a page with rows and a coin in the corner.
  ok &= save(out, "img_bieuphi.png", 240, 240, [](QPainter& p, qreal s) {
    p.setPen(QPen(kLight, s * 0.015));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(s * 0.18, s * 0.1, s * 0.56, s * 0.76), s * 0.04, s * 0.04);
    p.setPen(strokePen(kLight, s * 0.03));
    for (int i = 0; i < 5; ++i) {
      const qreal y = s * (0.24 + 0.11 * i);
      p.drawLine(QPointF(s * 0.27, y), QPointF(s * (i % 2 ? 0.52 : 0.64), y));
    }
    p.setPen(QPen(kAccent.darker(120), s * 0.02));
    p.setBrush(kAccent);
    p.drawEllipse(QRectF(s * 0.56, s * 0.6, s * 0.3, s * 0.3));
    p.setPen(strokePen(Qt::white, s * 0.025));
    p.drawLine(QPointF(s * 0.71, s * 0.66), QPointF(s * 0.71, s * 0.84));
    p.drawLine(QPointF(s * 0.66, s * 0.72), QPointF(s * 0.76, s * 0.72));
    p.drawLine(QPointF(s * 0.66, s * 0.78), QPointF(s * 0.76, s * 0.78));
  });

  // Step four: check boxes, the option tick, title pictures and the bank's mark.
  ok &= save(out, "ic_checkbox_checked.png", 24, 24, [](QPainter& p, qreal s) {
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawRoundedRect(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88), s * 0.18, s * 0.18);
    p.setPen(strokePen(Qt::white, s * 0.14));
    QPainterPath tick;
    tick.moveTo(s * 0.26, s * 0.52);
    tick.lineTo(s * 0.43, s * 0.69);
    tick.lineTo(s * 0.75, s * 0.33);
    p.drawPath(tick);
  });
  ok &= save(out, "ic_checkbox_unchecked.png", 24, 24, [](QPainter& p, qreal s) {
    p.setPen(QPen(kLight, s * 0.09));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84), s * 0.18, s * 0.18);
  });
  ok &= save(out, "ic_checked.png", 36, 36, [](QPainter& p, qreal s) {
    p.setPen(strokePen(kAccent, s * 0.13));
    QPainterPath tick;
    tick.moveTo(s * 0.2, s * 0.53);
    tick.lineTo(s * 0.41, s * 0.73);
    tick.lineTo(s * 0.8, s * 0.3);
    p.drawPath(tick);
  });
  ok &= save(out, "ic_point.png", 32, 32, [](QPainter& p, qreal s) {
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    QPainterPath arrow;
    arrow.moveTo(s * 0.22, s * 0.18);
    arrow.lineTo(s * 0.82, s * 0.5);
    arrow.lineTo(s * 0.22, s * 0.82);
    arrow.lineTo(s * 0.36, s * 0.5);
    arrow.closeSubpath();
    p.drawPath(arrow);
  });
  ok &= save(out, "ic_credit_card.png", 32, 32, [](QPainter& p, qreal s) {
    p.setPen(QPen(kAccent, s * 0.07));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(s * 0.08, s * 0.2, s * 0.84, s * 0.6), s * 0.08, s * 0.08);
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawRect(QRectF(s * 0.08, s * 0.33, s * 0.84, s * 0.12));
    p.drawRect(QRectF(s * 0.18, s * 0.6, s * 0.22, s * 0.07));
  });
  ok &= save(out, "ic_person.png", 32, 32, [](QPainter& p, qreal s) {
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawEllipse(QRectF(s * 0.34, s * 0.1, s * 0.32, s * 0.32));
    QPainterPath body;
    body.moveTo(s * 0.14, s * 0.9);
    body.cubicTo(s * 0.14, s * 0.5, s * 0.86, s * 0.5, s * 0.86, s * 0.9);
    body.closeSubpath();
    p.drawPath(body);
  });
  ok &= save(out, "ic_home.png", 32, 32, [](QPainter& p, qreal s) {
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    QPainterPath house;
    house.moveTo(s * 0.5, s * 0.1);
    house.lineTo(s * 0.92, s * 0.48);
    house.lineTo(s * 0.8, s * 0.48);
    house.lineTo(s * 0.8, s * 0.9);
    house.lineTo(s * 0.58, s * 0.9);
    house.lineTo(s * 0.58, s * 0.64);
    house.lineTo(s * 0.42, s * 0.64);
    house.lineTo(s * 0.42, s * 0.9);
    house.lineTo(s * 0.2, s * 0.9);
    house.lineTo(s * 0.2, s * 0.48);
    house.lineTo(s * 0.08, s * 0.48);
    house.closeSubpath();
    p.drawPath(house);
  });
  ok &= save(out, "saldrin_icon.png", 32, 32, [](QPainter& p, qreal s) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x00, 0x4B, 0x8D));
    p.drawEllipse(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88));
    p.setPen(strokePen(Qt::white, s * 0.11));
    QPainterPath mark;
    mark.moveTo(s * 0.66, s * 0.32);
    mark.cubicTo(s * 0.3, s * 0.22, s * 0.3, s * 0.5, s * 0.5, s * 0.5);
    mark.cubicTo(s * 0.7, s * 0.5, s * 0.7, s * 0.78, s * 0.34, s * 0.68);
    p.drawPath(mark);
  });

  ok &= saveStepFourPictures(out, save);
  return ok ? 0 : 1;
}
