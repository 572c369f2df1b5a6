#include "components/wrapping_label.h"

#include <QPainter>
#include <QStyle>
#include <QtMath>
#include <QTextLayout>

namespace {

// Lays `text` out in lines of `width` the way QPainter::drawText spaces them; returns the height.
qreal layOut(QTextLayout& layout, qreal width) {
  QTextOption option(Qt::AlignLeft);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  const qreal leading = QFontMetricsF(layout.font()).leading();
  qreal height = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    if (line.lineNumber() > 0) height += leading;
    line.setPosition(QPointF(0, height));
    height += line.height();
  }
  layout.endLayout();
  return height;
}

// The text as QTextLayout breaks it: a line break in a plain text starts a new line, as in a
// QLabel (the layout itself takes only the line separator for one).
QString layoutText(const QLabel* label) {
  QString text = label->text();
  text.replace(QLatin1Char('\n'), QChar::LineSeparator);
  return text;
}

// Server texts are cut long before this; a label without a width yet is laid out this wide,
// as QLabel does.
int naturalWidth(const QLabel* label) { return label->fontMetrics().averageCharWidth() * 80; }

}  // namespace

int WrappingLabel::horizontalPadding() const {
  const QMargins m = contentsMargins();
  return m.left() + m.right() + 2 * margin();
}

int WrappingLabel::verticalPadding() const {
  const QMargins m = contentsMargins();
  return m.top() + m.bottom() + 2 * margin();
}

int WrappingLabel::heightForWidth(int width) const {
  if (!breaksWords()) return QLabel::heightForWidth(width);
  QTextLayout layout(layoutText(this), font());
  return qCeil(layOut(layout, qMax(1, width - horizontalPadding()))) + verticalPadding();
}

QSize WrappingLabel::sizeHint() const {
  if (!breaksWords()) return QLabel::sizeHint();
  // As wide as the text on one line, up to the natural width. QLabel would guess a quarter of
  // that for a short text: a value placed at its preferred width (a row with a stretch, an
  // aligned item) would then break after a few words and be given the height of fewer lines
  // than it shows there.
  QTextLayout layout(layoutText(this), font());
  layOut(layout, naturalWidth(this));
  qreal widest = 0;
  for (int i = 0; i < layout.lineCount(); ++i) widest = qMax(widest, layout.lineAt(i).naturalTextWidth());
  const int width = qCeil(widest) + horizontalPadding();
  return QSize(width, heightForWidth(width));
}

QSize WrappingLabel::minimumSizeHint() const {
  if (!breaksWords()) return QLabel::minimumSizeHint();
  // A single character's width: any width the layout offers will do.
  const int width = fontMetrics().maxWidth() + horizontalPadding();
  return QSize(qMin(width, sizeHint().width()), fontMetrics().height() + verticalPadding());
}

void WrappingLabel::paintEvent(QPaintEvent* event) {
  if (!breaksWords()) return QLabel::paintEvent(event);
  const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  QTextLayout layout(layoutText(this), font());
  const qreal height = layOut(layout, area.width());
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  const Qt::Alignment vertical = alignment() & Qt::AlignVertical_Mask;
  qreal top = area.top();
  // A text taller than the label keeps its first lines.
  if (vertical & Qt::AlignVCenter)
    top += qMax(0.0, (area.height() - height) / 2);
  else if (vertical & Qt::AlignBottom)
    top += qMax(0.0, area.height() - height);
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    qreal left = area.left();
    const Qt::Alignment horizontal = QStyle::visualAlignment(layoutDirection(), alignment());
    if (horizontal & Qt::AlignHCenter)
      left += (area.width() - line.naturalTextWidth()) / 2;
    else if (horizontal & Qt::AlignRight)
      left += area.width() - line.naturalTextWidth();
    line.draw(&painter, QPointF(left, top));
  }
}
