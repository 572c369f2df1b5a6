#include "step_three/step_three_widgets.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QToolButton>

#include "components/page_setup.h"
#include "components/progress_indicator.h"
#include "helpers/navigator_helper.h"
#include "platform/base/assets.h"
#include "platform/fonts.h"

namespace StepThree {

QWidget* scrollingContent(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  return ekycScrollingContent(page, layout, page->objectName() + QStringLiteral("_content"));
}

QLabel* noCameraLabel(const QString& objectName, int fontSize, QWidget* parent) {
  auto* label = new QLabel(kNoCameraText, parent);
  label->setObjectName(objectName);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setFont(Fonts::font(QStringLiteral("svn_gilroy_medium"), fontSize));
  label->setStyleSheet(QStringLiteral("QLabel { color: white; background-color: rgba(0, 0, 0, 170);"
                                      " border-radius: 8px; padding: 8px 12px; }"));
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

void placeInMiddle(QLabel* label, const QRect& area) {
  // On one line where it fits (a wrapping label's own hint would break it in two).
  const QMargins margins = label->contentsMargins();
  const int oneLine = label->fontMetrics().horizontalAdvance(label->text()) + margins.left() + margins.right() + 1;
  const int width = qMin(oneLine, area.width());
  const int height = qMin(label->heightForWidth(width), area.height());
  label->setGeometry(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2, width, height);
}

QSizeF screenSize(const QWidget* widget) {
  const QWidget* window = widget->window();
  if (window != widget && !window->size().isEmpty()) return window->size();
  return QSizeF(390, 844);
}

QPixmap picture(const QString& assetKey) {
  QPixmap pixmap(Assets::resourcePath(assetKey));
  // The pictures are drawn at twice their logical size.
  pixmap.setDevicePixelRatio(2);
  return pixmap;
}

QAbstractButton* iconButton(const QString& assetKey, QSize iconSize, QSize touchSize, const QString& objectName,
                            QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(objectName);
  button->setIcon(QIcon(QPixmap(Assets::resourcePath(assetKey))));
  button->setIconSize(iconSize);
  button->setFixedSize(touchSize);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
  return button;
}

QString richSpan(const QString& family, const QString& text, int weight) {
  const QFont face = Fonts::font(family, 14);
  return QStringLiteral("<span style=\"font-family:'%1'; font-weight:%2;\">%3</span>")
      .arg(face.family())
      .arg(qMax(int(Fonts::familyWeight(family)), weight))
      .arg(text.toHtmlEscaped());
}

void returnTo(QWidget* context, const QString& route) {
  if (NavigatorHelper::contains(route))
    NavigatorHelper::popUntil(context, route);
  else
    NavigatorHelper::pushReplacementNamed(context, route);
}

}  // namespace StepThree

StepThreeCaptureControl::StepThreeCaptureControl(const QString& iconKey, int size, QWidget* parent)
    : QAbstractButton(parent), icon_(Assets::resourcePath(iconKey)), size_(size) {
  setFixedSize(size, size);
  setCursor(Qt::PointingHandCursor);
  spinner_ = new ProgressIndicator(size, this);
  spinner_->setObjectName(QStringLiteral("capture_progress"));
  spinner_->hide();
}

void StepThreeCaptureControl::setBusy(bool busy) {
  busy_ = busy;
  spinner_->setVisible(busy);
  update();
}

void StepThreeCaptureControl::paintEvent(QPaintEvent*) {
  if (busy_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawPixmap(rect(), icon_);
}
