/*
 * Builds and paints a full-page fee table over a dimmed picture of the page below. The static open
 * finds the navigator, takes the picture and pushes the page; the constructor first has the shared
 * notifier fill its rows, then stacks the close button, the schedule and an illustration in
 * content_. makeSchedule reads those rows back and turns each into a widget through makeRow. The
 * close button and a press outside content_ both end in close, which removes this page's own
 * route.
 */
#include "step_two/fee_modal/fee_detail_modal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/ekyc_palette.h"
#include "helpers/app_config.h"
#include "platform/base/assets.h"
#include "platform/fonts.h"
#include "platform/navigator.h"
#include "platform/state_registry.h"
#include "step_two/fee_modal/fee_detail_modal_notifier.h"

namespace {

QLabel* cellText(const QString& text, const QString& family, qreal size, const QColor& colour, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  // Plain text keeps characters such as "<" from being read as markup, while line breaks in the
  // examples still start new lines.
  l->setTextFormat(Qt::PlainText);
  l->setFont(Fonts::font(family, size));
  l->setAlignment(Qt::AlignCenter);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, colour);
  l->setPalette(pal);
  return l;
}

// A rounded box of one colour; the schedule frame, its rows and the picture box.
class RoundedBox : public QWidget {
 public:
  RoundedBox(const QColor& fill, QWidget* parent) : QWidget(parent), fill_(fill) {}
  QColor fill() const { return fill_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Without a pen there is no outline, and the area outside the rounded corners stays unpainted,
    // so the parent shows there.
    p.setPen(Qt::NoPen);
    p.setBrush(fill_);
    p.drawRoundedRect(rect(), FeeDetailModal::kRadius, FeeDetailModal::kRadius);
  }

 private:
  QColor fill_;
};

// The fee range on a pill of the host colour.
class FeePill : public QLabel {
 public:
  FeePill(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setFixedSize(100, 30);
    setAlignment(Qt::AlignCenter);
    setFont(Fonts::font(QStringLiteral("svn_gilroy_semibold"), 13));
  }

 protected:
  // Replaces the label's own painting, so the text has to be drawn here as well, after the pill.
  // The colour is read at each paint, whereas the header titles keep the one read when the page
  // was built.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(AppConfig::instance().getColor()));
    // Half the height as radius makes the ends half circles: 15 for the fixed height of 30.
    p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};

// The dark close icon drawn white, so that it reads on the black veil.
QPixmap whiteOn(QPixmap icon) {
  QPainter p(&icon);
  // SourceIn keeps the transparency of the icon and replaces its colour, so the white fill lands
  // only where the icon has pixels.
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(icon.rect(), Qt::white);
  return icon;
}

}  // namespace

QColor FeeDetailModal::rowColor(int index) {
  // Testing against 0 rather than 1 also treats negative odd numbers as odd. Rows count from 1, so
  // a white row follows the grey header.
  return index % 2 != 0 ? QColor(Qt::white) : EKycPalette::color(kEvenRowFill);
}

FeeDetailModal::FeeDetailModal(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("fee_detail_modal"));
  // Must run before makeSchedule below, which reads the rows from the same shared notifier.
  lookupState<FeeDetailModalNotifier>().initLstFeeDetailModel();

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
  // This stretch and its equal at the end share the spare height, which centres the content
  // vertically.
  outer->addStretch(1);
  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  auto* bar = new QHBoxLayout();
  bar->addStretch(1);
  auto* closeButton = new QToolButton(content_);
  closeButton->setObjectName(QStringLiteral("fee_close"));
  closeButton->setText(QStringLiteral("Đóng"));
  closeButton->setIcon(QIcon(whiteOn(QPixmap(Assets::resourcePath(QStringLiteral("./assets/images/ic_close.png"))))));
  closeButton->setIconSize(QSize(20, 20));
  closeButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  closeButton->setLayoutDirection(Qt::RightToLeft);  // text first, icon after it
  closeButton->setAutoRaise(true);
  closeButton->setCursor(Qt::PointingHandCursor);
  closeButton->setFont(Fonts::font(QStringLiteral("svn_gilroy_medium"), 14));
  closeButton->setStyleSheet(QStringLiteral("QToolButton { color: white; border: none; background: transparent; }"));
  connect(closeButton, &QToolButton::clicked, this, &FeeDetailModal::close);
  bar->addWidget(closeButton);
  column->addLayout(bar);

  column->addWidget(makeSchedule());

  auto* pictureBox = new RoundedBox(Qt::white, content_);
  pictureBox->setObjectName(QStringLiteral("fee_picture"));
  auto* pictureLayout = new QHBoxLayout(pictureBox);
  pictureLayout->setContentsMargins(0, 12, 0, 12);
  auto* picture = new QLabel(pictureBox);
  // Fits the picture inside 120 by 120 without distorting it: one of 240 by 120 would become 120
  // by 60.
  picture->setPixmap(QPixmap(Assets::resourcePath(QStringLiteral("./assets/images/img_bieuphi.png")))
                         .scaled(120, 120, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  picture->setAlignment(Qt::AlignCenter);
  pictureLayout->addWidget(picture);
  column->addWidget(pictureBox);

  outer->addWidget(content_);
  outer->addStretch(1);
}

QWidget* FeeDetailModal::makeSchedule() {
  // Needs content_ to exist already, so the constructor creates that first.
  auto* frame = new RoundedBox(Qt::white, content_);
  frame->setObjectName(QStringLiteral("fee_schedule"));
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new RoundedBox(EKycPalette::color(kEvenRowFill), frame);
  header->setObjectName(QStringLiteral("fee_header"));
  header->setFixedHeight(kHeaderHeight);
  auto* titles = new QHBoxLayout(header);
  titles->setContentsMargins(0, 0, 0, 0);
  titles->setSpacing(0);
  const QColor brand = QColor::fromRgba(AppConfig::instance().getColor());
  // Equal stretch factors, here and in makeRow, together with zero side margins and spacing keep
  // the titles above their columns.
  for (const QString& title : {QStringLiteral("Gói"), QStringLiteral("Phí đăng ký"), QStringLiteral("Ví dụ")})
    titles->addWidget(cellText(title, QStringLiteral("svn_gilroy_semibold"), 14, brand, header), 1);
  column->addWidget(header);

  for (const FeeDetailModel& model : lookupState<FeeDetailModalNotifier>().lstFeeDetailModel())
    column->addWidget(makeRow(model));
  return frame;
}

QWidget* FeeDetailModal::makeRow(const FeeDetailModel& model) {
  // content_ is only the first parent; adding the row to the schedule's layout moves it under the
  // frame.
  auto* row = new RoundedBox(rowColor(model.index), content_);
  row->setObjectName(QStringLiteral("fee_row_%1").arg(model.index));
  // A minimum rather than a fixed height, so a row can grow when its example takes several lines.
  row->setMinimumHeight(kRowHeight);
  auto* cells = new QHBoxLayout(row);
  cells->setContentsMargins(0, 4, 0, 4);
  cells->setSpacing(0);
  const QColor grey = EKycPalette::color(EKycPalette::kMediumGrey);
  cells->addWidget(cellText(model.packageNameDescription, QStringLiteral("svn_gilroy_semibold"), 12, grey, row), 1);
  // The wrapper takes the full third of the row, while the pill keeps its fixed size in the middle
  // of it.
  auto* pillCell = new QWidget(row);
  auto* pillLayout = new QHBoxLayout(pillCell);
  pillLayout->setContentsMargins(0, 0, 0, 0);
  pillLayout->addWidget(new FeePill(model.fee, pillCell), 0, Qt::AlignCenter);
  cells->addWidget(pillCell, 1);
  cells->addWidget(cellText(model.example, QStringLiteral("svn_gilroy_medium"), 11, grey, row), 1);
  return row;
}

FeeDetailModal* FeeDetailModal::open(QWidget* context) {
  Navigator* nav = Navigator::of(context);
  if (!nav) return nullptr;
  // Created only once a navigator is found, so the null return above leaves no page behind.
  auto* modal = new FeeDetailModal;
  // The navigator hides covered pages; the page beneath shows through the veil as a picture.
  if (QWidget* below = nav->currentPage()) modal->backdrop_ = below->grab();
  nav->push(modal);
  return modal;
}

void FeeDetailModal::close() {
  Navigator* nav = Navigator::of(this);
  // Makes a repeated call harmless: once the route is gone, there is nothing left to remove.
  if (!nav || !nav->hasRoute(this)) return;
  nav->removeRoute(nav->routeIdOf(this));
}

void FeeDetailModal::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The picture is stretched to the current size of the page. The veil's alpha of 217 out of 255
  // then lets about 15 % through, so white beneath comes out near 38.
  if (!backdrop_.isNull()) p.drawPixmap(rect(), backdrop_);
  p.fillRect(rect(), QColor::fromRgba(kVeil));
}

// Presses on the labels and boxes inside the content travel up to this widget too, hence the
// position test. The gaps between the blocks lie within content_ and do not close the page.
void FeeDetailModal::mousePressEvent(QMouseEvent* event) {
  // A tap on the veil around the schedule closes the page.
  if (!content_->geometry().contains(event->position().toPoint())) close();
  QWidget::mousePressEvent(event);
}
