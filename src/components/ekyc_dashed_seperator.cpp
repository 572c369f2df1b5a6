#include "components/ekyc_dashed_seperator.h"

#include <QPainter>
#include <cmath>

#include "components/ekyc_palette.h"

EKycDashedSeperator::EKycDashedSeperator(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ekycDashedSeperator"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(kDashHeight);
}

QVector<qreal> EKycDashedSeperator::dashPositions(qreal width) {
  QVector<qreal> starts;
  if (!(width > 0)) return starts;
  const int count = static_cast<int>(std::floor(width / 10));
  if (count <= 0) return starts;
  if (count == 1) return {0};
  const qreal step = (width - kDashWidth) / (count - 1);
  starts.reserve(count);
  for (int i = 0; i < count; ++i) starts.append(i * step);
  return starts;
}

void EKycDashedSeperator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor grey = EKycPalette::color(EKycPalette::kLightGrey);
  for (qreal x : dashPositions(width())) p.fillRect(QRectF(x, 0, kDashWidth, kDashHeight), grey);
}
