#include "face_pictures.h"

#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QtMath>
#include <array>
#include <cmath>
#include <vector>

namespace SimFacePictures {
namespace {

struct KindInfo {
  Kind kind;
  const char* name;
};

const std::array<KindInfo, 10> kKinds{{
    {Kind::Centre, "centre"},
    {Kind::TurnLeft, "left"},
    {Kind::TurnRight, "right"},
    {Kind::Small, "small"},
    {Kind::TwoFaces, "two"},
    {Kind::Mask, "mask"},
    {Kind::Hand, "hand"},
    {Kind::Sunglasses, "sunglasses"},
    {Kind::Cover, "cover"},
    {Kind::NoFace, "none"},
}};

// The window the liveness screen analyses, as it falls on an upright 720 x 1280 frame shown
// over the 390 x 844 window (preview scaled to cover, band from 173 to 844 - 173).
QRectF analysedWindow(QSize size) {
  return QRectF(0.0893 * size.width(), 0.205 * size.height(), 0.8215 * size.width(), 0.59 * size.height());
}

// The head of the photograph, scaled so that its face box is `faceSize` wide, with a soft oval
// edge. `turn` (about -1 to 1, times 40 degrees) slides the features sideways between the fixed edges of the head,
// which moves the detector's landmarks as a turned head does: towards the picture's right for a positive turn.
QImage headPicture(const FacePhoto& photo, double faceSize, double turn, QPointF* faceCentreInHead) {
  const QSizeF p = photo.picture.size();
  const QRectF box(photo.faceBox.x() * p.width(), photo.faceBox.y() * p.height(), photo.faceBox.width() * p.width(),
                   photo.faceBox.height() * p.height());
  const double side = box.width() * 1.9;
  const QRectF source(box.center().x() - side / 2, box.center().y() - side / 2 + box.height() * 0.08, side, side);
  const int d = qMax(8, qRound(side * faceSize / box.width()));

  QImage scaled(d, d, QImage::Format_ARGB32);
  scaled.fill(Qt::transparent);
  {
    QPainter painter(&scaled);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, d, d), photo.picture, source);
  }
  // The head as a cylinder turned by `turn` x 40 degrees about its upright axis.
  QImage head(d, d, QImage::Format_ARGB32);
  const double yaw = turn * qDegreesToRadians(40.0);
  const double radius = d * 0.45;
  std::vector<int> sourceColumn(d);
  for (int x = 0; x < d; ++x) {
    const double u = (x - d / 2.0) / radius;
    double sx = x;
    if (std::abs(u) < 1) sx = d / 2.0 + radius * std::sin(qBound(-M_PI / 2, std::asin(u) - yaw, M_PI / 2));
    sourceColumn[x] = qBound(0, qRound(sx), d - 1);
  }
  const double rx = d * 0.46;
  const double ry = d * 0.5;
  for (int y = 0; y < d; ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(scaled.constScanLine(y));
    auto* out = reinterpret_cast<QRgb*>(head.scanLine(y));
    for (int x = 0; x < d; ++x) {
      const double ex = (x - d / 2.0) / rx;
      const double ey = (y - d / 2.0) / ry;
      const double r = std::sqrt(ex * ex + ey * ey);
      const double alpha = qBound(0.0, (1.0 - r) / 0.12, 1.0);
      const QRgb c = in[sourceColumn[x]];
      out[x] = qRgba(qRed(c), qGreen(c), qBlue(c), qRound(qAlpha(c) * alpha));
    }
  }
  // The features moved with the turn: keep them where the face is placed.
  *faceCentreInHead = (box.center() - source.topLeft()) * (d / side) + QPointF(radius * std::sin(yaw), 0);
  return head;
}

void drawFace(QPainter& painter, const FacePhoto& photo, QPointF faceCentre, double faceSize, double turn = 0) {
  QPointF centreInHead;
  const QImage head = headPicture(photo, faceSize, turn, &centreInHead);
  painter.drawImage(faceCentre - centreInHead, head);
}

QImage room(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient wall(0, 0, 0, size.height());
  wall.setColorAt(0, QColor(206, 200, 190));
  wall.setColorAt(1, QColor(150, 144, 136));
  painter.fillRect(image.rect(), wall);
  return image;
}

}  // namespace

FacePhoto FacePhoto::load(const QString& path, const QRectF& faceBox) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  return FacePhoto{reader.read(), faceBox};
}

QImage draw(const FacePhoto& photo, Kind kind, QSize size) {
  if (photo.isNull() || size.isEmpty()) return QImage();
  QImage image = room(size);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF window = analysedWindow(size);
  const double w = window.width();
  const QPointF centre = window.center();
  const QRectF upper(window.left(), window.top(), w, window.height() / 2);
  const QRectF lower(window.left(), window.center().y(), w, window.height() / 2);

  switch (kind) {
    case Kind::Centre:
      drawFace(painter, photo, centre, w * 0.7);
      break;
    // Turned well past the screens' threshold both as shown and mirrored (the model reads the
    // photograph's face a little differently each way round).
    case Kind::TurnLeft:
      drawFace(painter, photo, centre, w * 0.75, -1.2);
      break;
    case Kind::TurnRight:
      drawFace(painter, photo, centre, w * 0.75, 1.1);
      break;
    case Kind::Small:
      drawFace(painter, photo, centre, w * 0.25);
      break;
    case Kind::TwoFaces:
      drawFace(painter, photo, QPointF(window.left() + w * 0.27, centre.y()), w * 0.4);
      drawFace(painter, photo, QPointF(window.left() + w * 0.73, centre.y()), w * 0.4);
      break;
    case Kind::Mask:
    case Kind::Hand:
      // The face fills the upper half; the covering colour fills the lower one below the chin.
      drawFace(painter, photo, upper.center() + QPointF(0, upper.height() * 0.05), w * 0.6);
      painter.setPen(Qt::NoPen);
      painter.setBrush(kind == Kind::Mask ? QColor(0, 0, 255) : QColor(0, 255, 0));
      painter.drawRoundedRect(lower.adjusted(w * 0.04, 0, -w * 0.04, 0), w * 0.08, w * 0.08);
      break;
    case Kind::Cover:
      drawFace(painter, photo, lower.center() - QPointF(0, lower.height() * 0.05), w * 0.6);
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(0, 0, 255));
      painter.drawRoundedRect(upper.adjusted(w * 0.04, 0, -w * 0.04, 0), w * 0.08, w * 0.08);
      break;
    case Kind::Sunglasses: {
      // The classifier reads the brightness of the second quarter of the window against the
      // lower half: a dark shelf behind the head fills that quarter, the face sits below it
      // and wears dark lenses, small enough for the detector to still find the face.
      const QRectF eyeBand(window.left(), window.top() + window.height() * 0.25, w, window.height() * 0.25);
      painter.fillRect(eyeBand, QColor(24, 22, 20));
      const double faceSize = w * 0.66;
      const QPointF faceCentre(centre.x(), window.top() + window.height() * 0.66);
      drawFace(painter, photo, faceCentre, faceSize);
      const double lens = faceSize * 0.12;
      const double eyeY = faceCentre.y() - faceSize * 0.24;
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(12, 12, 14));
      for (double dx : {-0.21, 0.21}) painter.drawEllipse(QPointF(faceCentre.x() + dx * faceSize, eyeY), lens, lens * 0.8);
      break;
    }
    case Kind::NoFace:
      break;
  }
  return image;
}

QList<QImage> livenessSequence(const FacePhoto& photo, QSize size) {
  const QImage centre = draw(photo, Kind::Centre, size);
  const QImage left = draw(photo, Kind::TurnLeft, size);
  const QImage right = draw(photo, Kind::TurnRight, size);
  if (centre.isNull()) return {};
  return {centre, centre, left, left, right, right};
}

std::optional<Kind> parseKind(const QString& name) {
  for (const KindInfo& k : kKinds)
    if (name == QLatin1String(k.name)) return k.kind;
  return std::nullopt;
}

QString kindName(Kind kind) {
  for (const KindInfo& k : kKinds)
    if (k.kind == kind) return QLatin1String(k.name);
  return QString();
}

}  // namespace SimFacePictures
