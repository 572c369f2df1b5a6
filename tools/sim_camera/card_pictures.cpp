#include "card_pictures.h"

#include <QPainter>
#include <array>

namespace SimCardPictures {
namespace {

struct KindInfo {
  Kind kind;
  const char* name;
  QColor colour;  // the stand-in classifier's reference colour of the class
  const char* title;
};

const std::array<KindInfo, 11> kKinds{{
    {Kind::Front, "front", QColor(200, 40, 40), "CĂN CƯỚC CÔNG DÂN"},
    {Kind::Back, "back", QColor(40, 60, 200), "ĐẶC ĐIỂM NHÂN DẠNG"},
    {Kind::ChipFront, "chip-front", QColor(40, 170, 70), "CĂN CƯỚC CÔNG DÂN"},
    {Kind::ChipBack, "chip-back", QColor(170, 60, 180), "ĐẶC ĐIỂM NHÂN DẠNG"},
    {Kind::OldFront, "old-front", QColor(60, 180, 190), "CHỨNG MINH NHÂN DÂN"},
    {Kind::Passport, "passport", QColor(110, 60, 30), "HỘ CHIẾU / PASSPORT"},
    {Kind::HandCover, "hand", QColor(220, 150, 110), ""},
    {Kind::CutEdge, "cut", QColor(128, 128, 128), ""},
    {Kind::Glare, "glare", QColor(230, 220, 60), ""},
    {Kind::GlareBack, "glare-back", QColor(245, 245, 245), ""},
    {Kind::NoCard, "none", QColor(20, 20, 20), ""},
}};

const KindInfo& info(Kind kind) {
  for (const KindInfo& k : kKinds)
    if (k.kind == kind) return k;
  return kKinds.back();
}

}  // namespace

QImage draw(Kind kind, QSize size) {
  const KindInfo& k = info(kind);
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor(20, 20, 20));
  if (kind == Kind::NoCard) return image;

  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const int border = qMax(2, size.width() / 60);
  const QRect card = image.rect().adjusted(border, border, -border, -border);
  p.fillRect(card, k.colour);
  // Details in a shade near the card colour keep the mean colour where the class needs it.
  const QColor detail = k.colour.lighter(115);
  p.setPen(detail);
  QFont font = p.font();
  font.setPixelSize(qMax(10, size.width() / 18));
  font.setBold(true);
  p.setFont(font);
  p.drawText(card.adjusted(0, card.height() / 12, 0, 0), Qt::AlignHCenter | Qt::AlignTop, QString::fromUtf8(k.title));
  const int lineH = qMax(2, size.height() / 90);
  for (int i = 0; i < 6; ++i) {
    const int y = card.top() + card.height() * (4 + i) / 12;
    p.fillRect(QRect(card.left() + card.width() / 3, y, card.width() / 2, lineH), detail);
  }
  if (kind == Kind::Front || kind == Kind::ChipFront || kind == Kind::OldFront || kind == Kind::Passport)
    p.fillRect(QRect(card.left() + card.width() / 12, card.top() + card.height() / 3, card.width() / 5,
                     card.height() / 4),
               k.colour.darker(110));
  return image;
}

std::optional<Kind> parseKind(const QString& name) {
  for (const KindInfo& k : kKinds)
    if (name == QLatin1String(k.name)) return k.kind;
  return std::nullopt;
}

QString kindName(Kind kind) { return QLatin1String(info(kind).name); }

}  // namespace SimCardPictures
