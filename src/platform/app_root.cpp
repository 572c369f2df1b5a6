#include "platform/app_root.h"

#include <QFont>

#include "platform/loading_overlay.h"
#include "platform/navigator.h"

AppRoot::AppRoot(QWidget* parent)
    : QWidget(parent), navigator_(new Navigator(this)), overlay_(new LoadingOverlay(this)) {
  setObjectName(QStringLiteral("ekyc_root"));
  QFont f = font();
  f.setFamily(QStringLiteral("svn_gilroy"));
  setFont(f);
  resize(kDefaultWidth, kDefaultHeight);
  navigator_->setGeometry(rect());
  overlay_->setGeometry(rect());
}

void AppRoot::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  navigator_->setGeometry(rect());
  overlay_->setGeometry(rect());
}
