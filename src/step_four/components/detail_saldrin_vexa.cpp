#include "step_four/components/detail_saldrin_vexa.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include "platform/base/assets.h"
#include "step_four/components/step_four_text.h"

namespace {

constexpr int kTick = 14;

QLabel* tick(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setFixedSize(kTick, kTick);
  l->setScaledContents(true);
  l->setPixmap(QPixmap(Assets::resourcePath(QStringLiteral("assets/images/ic_checked.png"))));
  return l;
}

QLabel* text(const QString& t, bool bold, QWidget* parent) {
  StepFourText::Style s;
  s.weight = bold ? QFont::Bold : QFont::Normal;
  s.wrap = true;
  s.colour = StepFourText::darkGrey();
  return StepFourText::label(t, s, parent);
}

}  // namespace

DetailSaldrinVEXA::DetailSaldrinVEXA(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("detail_saldrin_vexa"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(16, 16, 16, 16);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(8);
  grid->setColumnStretch(1, 1);
  int row = 0;
  grid->addWidget(text(QStringLiteral("Gói dịch vụ Saldrin Vexa"), true, this), row++, 0, 1, 2);
  auto heading = [&](const QString& t) {
    grid->addWidget(tick(this), row, 0, Qt::AlignTop);
    grid->addWidget(text(t, true, this), row++, 1);
  };
  heading(QStringLiteral("Hạn mức giao dịch"));
  for (const QString& line : {QStringLiteral("Nhận tiền và gửi vào tài khoản và gửi tiết kiệm: Không giới hạn"),
                              QStringLiteral("Chuyển khoản hoặc thanh toán: Tối đa 50 triệu đồng/ lần/ngày và tối đa "
                                             "100 triệu đồng/ tháng"),
                              QStringLiteral("Nếu có nhu cầu tăng hạn mức giao dịch, Quý khách vui lòng tới chi nhánh "
                                             "Saldrin")})
    grid->addWidget(text(line, false, this), row++, 1);
  heading(QStringLiteral("Miễn phí duy trì dịch vụ"));
  heading(QStringLiteral("Miễn phí chuyển khoản và giao dịch"));
  heading(QStringLiteral("Miễn phí nhận OTP và Biến động số dư qua ứng dụng Saldrin Vexa"));
}

void DetailSaldrinVEXA::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xDA, 0xDD, 0xE0, 0x66));
  p.drawRoundedRect(QRectF(rect()), 8, 8);
}
