// Draws the interface pictures of the module at twice their logical size.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <cmath>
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

void cross(QPainter& p, qreal s, const QColor& c, qreal width) {
  p.setPen(strokePen(c, s * width));
  p.drawLine(QPointF(s * 0.27, s * 0.27), QPointF(s * 0.73, s * 0.73));
  p.drawLine(QPointF(s * 0.73, s * 0.27), QPointF(s * 0.27, s * 0.73));
}

}  // namespace

bool saveStepFourPictures(const QString& out,
                          const std::function<bool(const QString&, const QString&, int, int, const Draw&)>& save);

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: icon_gen <output directory> [<frames directory>]\n");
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

  ok &= save(out, "ic_close.png", 48, 48, [](QPainter& p, qreal s) { cross(p, s, kDark, 0.09); });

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
  // Camera screens: close cross, camera switch, capture button, the card guide of the capture window.
  // A light halo keeps the cross visible over the camera picture too.
  ok &= save(out, "ic_x.png", 48, 48, [](QPainter& p, qreal s) {
    cross(p, s, QColor(255, 255, 255, 200), 0.17);
    cross(p, s, kDark, 0.09);
  });
  ok &= save(out, "ic_switch_camera.png", 72, 72, [](QPainter& p, qreal s) {
    p.setPen(Qt::NoPen);
    p.setBrush(kDark);
    p.drawRoundedRect(QRectF(s * 0.12, s * 0.3, s * 0.76, s * 0.5), s * 0.08, s * 0.08);
    p.drawRect(QRectF(s * 0.36, s * 0.22, s * 0.28, s * 0.1));
    p.setPen(strokePen(Qt::white, s * 0.055));
    p.setBrush(Qt::NoBrush);
    const QRectF lens(s * 0.34, s * 0.39, s * 0.32, s * 0.32);
    p.drawArc(lens, 30 * 16, 150 * 16);
    p.drawArc(lens, 210 * 16, 150 * 16);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({QPointF(s * 0.29, s * 0.5), QPointF(s * 0.39, s * 0.5), QPointF(s * 0.34, s * 0.58)}));
    p.drawPolygon(QPolygonF({QPointF(s * 0.61, s * 0.6), QPointF(s * 0.71, s * 0.6), QPointF(s * 0.66, s * 0.52)}));
  });
  ok &= save(out, "ic_capture.png", 160, 160, [](QPainter& p, qreal s) {
    p.setPen(QPen(kGrey, s * 0.06));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(s * 0.05, s * 0.05, s * 0.9, s * 0.9));
    p.setPen(Qt::NoPen);
    p.setBrush(kDark);
    p.drawEllipse(QRectF(s * 0.17, s * 0.17, s * 0.66, s * 0.66));
  });
  ok &= save(out, "camera_temp.png", 716, 456, [](QPainter& p, qreal) {
    const QRectF r(8, 8, 700, 440);
    p.setPen(QPen(QColor(255, 255, 255, 130), 3, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(18, 18, -18, -18), 16, 16);
    p.setPen(strokePen(Qt::white, 10));
    const qreal arm = 64;
    for (const QPointF& c : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
      const qreal dx = c.x() < r.center().x() ? arm : -arm;
      const qreal dy = c.y() < r.center().y() ? arm : -arm;
      p.drawLine(c, c + QPointF(dx, 0));
      p.drawLine(c, c + QPointF(0, dy));
    }
  });

  // Face video: the veil with the oval the face goes into (the whole 390 x 844 screen), and the
  // hint that pulses over it.
  ok &= save(out, "liveness_face_bg.png", 780, 1688, [](QPainter& p, qreal) {
    const QRectF oval(390 - 270, 844 - 360, 540, 720);
    QPainterPath veil;
    veil.addRect(0, 0, 780, 1688);
    QPainterPath hole;
    hole.addEllipse(oval);
    p.fillPath(veil.subtracted(hole), QColor(0, 0, 0, 140));
    p.setPen(QPen(Qt::white, 6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(oval);
  });
  ok &= save(out, "zoom_in_zoom_out.png", 128, 128, [](QPainter& p, qreal s) {
    p.setPen(strokePen(Qt::white, s * 0.06));
    const qreal a = s * 0.2, in = s * 0.1, outer = s * 0.9;
    for (int i = 0; i < 4; ++i) {
      const qreal x = i % 2 ? outer : s - outer, y = i / 2 ? outer : s - outer;
      const qreal dx = i % 2 ? -a : a, dy = i / 2 ? -a : a;
      p.drawLine(QPointF(x, y), QPointF(x + dx, y));
      p.drawLine(QPointF(x, y), QPointF(x, y + dy));
      p.drawLine(QPointF(x, y), QPointF(x + (i % 2 ? -in : in) * 2.2, y + (i / 2 ? -in : in) * 2.2));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawEllipse(QPointF(s / 2, s / 2), s * 0.08, s * 0.08);
  });

  // Step-three introduction: the front and the back of an identity card.
  ok &= save(out, "ic_step_three_cccd.png", 480, 300, [](QPainter& p, qreal) {
    auto card = [&](QRectF r, const QColor& fill, bool front) {
      p.setPen(QPen(kLight, 3));
      p.setBrush(fill);
      p.drawRoundedRect(r, 18, 18);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(255, 255, 255, 200));
      if (front) p.drawRoundedRect(QRectF(r.left() + 22, r.top() + 48, 70, 88), 8, 8);
      for (int i = 0; i < 4; ++i)
        p.drawRoundedRect(QRectF(r.left() + (front ? 110 : 24), r.top() + 52 + i * 26, front ? 150 : 230, 10), 5, 5);
    };
    card(QRectF(150, 100, 300, 180), QColor(0x1E, 0x66, 0xB5), false);
    card(QRectF(30, 20, 300, 180), kAccent, true);
  });

  // Host capture screens: white back arrow and camera switch over the dark overlay, the green
  // capture button, the record button while not ready, the prompt box with its avatar.
  ok &= save(out, "ic_back_capture.png", 48, 48, [](QPainter& p, qreal s) { chevron(p, s, 180, Qt::white); });
  ok &= save(out, "ic_switch_camera_white.png", 72, 72, [&out](QPainter& p, qreal s) {
    // The dark switch icon with its light and dark parts swapped.
    QImage dark(QDir(out).filePath("ic_switch_camera.png"));
    dark = dark.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < dark.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(dark.scanLine(y));
      for (int x = 0; x < dark.width(); ++x) {
        const QColor swapped = qGray(line[x]) < 128 ? QColor(Qt::white) : kDark;
        line[x] = qRgba(swapped.red(), swapped.green(), swapped.blue(), qAlpha(line[x]));
      }
    }
    p.drawImage(QRectF(0, 0, s, s), dark);
  });
  auto shutter = [](const QColor& ring, const QColor& core) {
    return [ring, core](QPainter& p, qreal s) {
      p.setPen(QPen(ring, s * 0.06));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QRectF(s * 0.05, s * 0.05, s * 0.9, s * 0.9));
      p.setPen(Qt::NoPen);
      p.setBrush(core);
      p.drawEllipse(QRectF(s * 0.15, s * 0.15, s * 0.7, s * 0.7));
    };
  };
  ok &= save(out, "ic_capture_green.png", 160, 160, shutter(Qt::white, kAccent));
  ok &= save(out, "ic_capture_disabled.png", 160, 160, shutter(kLight, QColor(0xDA, 0xDD, 0xE0)));
  ok &= save(out, "ic_liveness_avatar_1.png", 156, 156, [](QPainter& p, qreal s) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE8, 0xF5, 0xE9));
    p.drawEllipse(QRectF(0, 0, s, s));
    p.setBrush(kAccent);
    p.drawEllipse(QRectF(s * 0.34, s * 0.2, s * 0.32, s * 0.34));
    QPainterPath shoulders;
    shoulders.moveTo(s * 0.2, s * 0.8);
    shoulders.cubicTo(s * 0.22, s * 0.56, s * 0.78, s * 0.56, s * 0.8, s * 0.8);
    shoulders.closeSubpath();
    p.drawPath(shoulders);
  });
  ok &= save(out, "bg_liveness_msg.png", 592, 210, [](QPainter& p, qreal) {
    p.setPen(QPen(QColor(0xE0, 0xE3, 0xE6), 2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(2, 2, 588, 206), 24, 24);
  });

  // Frames of the animated liveness instruction (made into a GIF by make_instruction_gif.sh).
  if (argc > 2) {
    const QString frames = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(frames);
    for (int i = 0; i < 24; ++i) {
      const qreal turn = std::sin(i * 2 * M_PI / 24);
      ok &= save(frames, QStringLiteral("frame_%1.png").arg(i, 2, 10, QLatin1Char('0')), 600, 480, [turn](QPainter& p, qreal) {
        p.fillRect(QRectF(0, 0, 600, 480), Qt::white);
        const QRectF oval(180, 40, 240, 320);
        p.setPen(QPen(kAccent, 8));
        p.setBrush(QColor(0xF3, 0xF4, 0xF5));
        p.drawEllipse(oval);
        // A head turning: the features slide towards the side it turns to.
        const qreal cx = 300 + turn * 34;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xF1, 0xC2, 0x9B));
        p.drawEllipse(QPointF(300 + turn * 8, 200), 92 - qAbs(turn) * 10, 118);
        p.setBrush(kDark);
        p.drawEllipse(QPointF(cx - 34, 180), 10, 12);
        p.drawEllipse(QPointF(cx + 34, 180), 10, 12);
        p.setPen(strokePen(kDark, 6));
        p.drawLine(QPointF(cx, 196), QPointF(cx - 6 - turn * 6, 232));
        p.drawArc(QRectF(cx - 30, 232, 60, 34), 200 * 16, 140 * 16);
        p.setPen(strokePen(kGrey, 10));
        p.drawArc(QRectF(140, 380, 320, 140), 20 * 16, 140 * 16);
      });
    }
  }

  return ok ? 0 : 1;
}
