#include "step_four/components/ecorvane_buttons/ekyc_ecorvane_buttons.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "helpers/app_config.h"
#include "platform/base/assets.h"
#include "platform/fonts.h"

namespace {

QColor hostColour() { return QColor::fromRgba(AppConfig::instance().getColor()); }

// One half of the pill: filled while chosen, its edge picture on the inner side.
class TierHalf : public QAbstractButton {
 public:
  TierHalf(bool left, const QString& title, const QString& picture, QSize pictureSize, const QColor& idleText,
           QWidget* parent)
      : QAbstractButton(parent), left_(left), picture_(Assets::resourcePath(picture)), pictureSize_(pictureSize),
        idleText_(idleText) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(EKycECorvaneButtons::kHalfWidth, EKycECorvaneButtons::kHalfHeight);
    setFont(Fonts::font(QStringLiteral("svn_gilroy_medium"), 14, QFont::Normal));
  }
  void setChosen(bool chosen) {
    chosen_ = chosen;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    if (chosen_) {
      // Rounded on the outer side only (a radius above half the height draws as half of it).
      const qreal k = qMin(EKycECorvaneButtons::kRadius, r.height() / 2);
      QPainterPath rounded;
      rounded.addRoundedRect(r, k, k);
      QPainterPath square;
      square.addRect(left_ ? r.adjusted(r.width() / 2, 0, 0, 0) : r.adjusted(0, 0, -r.width() / 2, 0));
      p.fillPath(rounded.united(square), hostColour());
    }
    const QPixmap edge(picture_);
    if (!edge.isNull()) {
      const qreal y = (r.height() - pictureSize_.height()) / 2;
      const QRectF target(left_ ? r.right() - pictureSize_.width() : r.left(), y, pictureSize_.width(), pictureSize_.height());
      p.drawPixmap(target, edge, QRectF(edge.rect()));
    }
    p.setFont(font());
    p.setPen(chosen_ ? QColor(Qt::white) : idleText_);
    p.drawText(r, Qt::AlignCenter, text());
  }

 private:
  bool left_;
  QString picture_;
  QSize pictureSize_;
  QColor idleText_;
  bool chosen_ = false;
};

}  // namespace

EKycECorvaneButtons::EKycECorvaneButtons(OnChanged onChanged, QWidget* parent)
    : QWidget(parent), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("ecorvane_buttons"));
  auto* left = new TierHalf(true, QStringLiteral("ORLENT"), QStringLiteral("assets/images/e_corvane_2.png"),
                            QSize(10, 42), hostColour(), this);
  auto* right = new TierHalf(false, QStringLiteral("eCORVANE"), QStringLiteral("assets/images/e_corvane_1.png"),
                             QSize(10, 38), Qt::black, this);
  left->setObjectName(QStringLiteral("ecorvane_button_orlent"));
  right->setObjectName(QStringLiteral("ecorvane_button_corvane"));
  halves_[0] = left;
  halves_[1] = right;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 1, 0, 1);
  row->setSpacing(0);
  row->addStretch(1);
  row->addWidget(left);
  row->addWidget(right);
  row->addStretch(1);
  setFixedSize(kWidth, kHalfHeight + 2);
  connect(left, &QAbstractButton::clicked, this, [this] { select(0); });
  connect(right, &QAbstractButton::clicked, this, [this] { select(1); });
  showChoice();
}

void EKycECorvaneButtons::select(int index) {
  selectedIndex_ = index;
  showChoice();
  if (onChanged_) onChanged_(index);
}

void EKycECorvaneButtons::showTier(int index) {
  if (index == selectedIndex_) return;
  selectedIndex_ = index;
  showChoice();
}

void EKycECorvaneButtons::showChoice() {
  static_cast<TierHalf*>(halves_[0])->setChosen(selectedIndex_ == 0);
  static_cast<TierHalf*>(halves_[1])->setChosen(selectedIndex_ == 1);
}

void EKycECorvaneButtons::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(hostColour(), 1));
  p.setBrush(Qt::NoBrush);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}
