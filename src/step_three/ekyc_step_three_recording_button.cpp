#include "step_three/ekyc_step_three_recording_button.h"

#include <QPainter>

#include "platform/fonts.h"

namespace {
const QColor kRed(0xE1, 0x07, 0x00);
}

EKycStepThreeRecordingButton::EKycStepThreeRecordingButton(const QString& secondsText, bool isRecording, QWidget* parent)
    : QWidget(parent), secondsText_(secondsText), isRecording_(isRecording) {
  setObjectName(QStringLiteral("step_three_recording_button"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setRecording(isRecording);
}

void EKycStepThreeRecordingButton::setSecondsText(const QString& secondsText) {
  secondsText_ = secondsText;
  update();
}

void EKycStepThreeRecordingButton::setRecording(bool isRecording) {
  isRecording_ = isRecording;
  setFixedSize(isRecording ? QSize(kWidth, kHeight) : QSize(0, 0));
  updateGeometry();
  update();
}

QSize EKycStepThreeRecordingButton::sizeHint() const { return isRecording_ ? QSize(kWidth, kHeight) : QSize(0, 0); }

void EKycStepThreeRecordingButton::paintEvent(QPaintEvent*) {
  if (!isRecording_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kRed);
  p.drawRoundedRect(QRectF(0, 0, kWidth, kHeight), 8, 8);
  // The white tile: a red dot over "REC", spaced evenly.
  const QRectF tile(6, (kHeight - 26) / 2.0, 26, 26);
  p.setBrush(Qt::white);
  p.drawRoundedRect(tile, 4, 4);
  QFont rec = Fonts::font(QStringLiteral("svn_gilroy_medium"), 10, QFont::Medium);
  const QFontMetricsF recMetrics(rec);
  const qreal gap = (tile.height() - 8 - recMetrics.height()) / 3;
  p.setBrush(kRed);
  p.drawRoundedRect(QRectF(tile.center().x() - 4, tile.top() + gap, 8, 8), 4, 4);
  p.setFont(rec);
  p.setPen(kRed);
  p.drawText(QRectF(tile.left(), tile.top() + 2 * gap + 8, tile.width(), recMetrics.height()), Qt::AlignCenter,
             QStringLiteral("REC"));
  p.setFont(Fonts::font(QStringLiteral("svn_gilroy_medium"), 18, QFont::Medium));
  p.setPen(Qt::white);
  p.drawText(QRectF(tile.right() + 4, 0, kWidth - tile.right() - 4, kHeight), Qt::AlignLeft | Qt::AlignVCenter, timeText());
}
