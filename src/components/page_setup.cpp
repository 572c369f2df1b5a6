#include "components/page_setup.h"

#include <QApplication>
#include <QBoxLayout>
#include <QScrollArea>
#include <QEvent>
#include <QWidget>

namespace {

class FocusClearer : public QObject {
 public:
  explicit FocusClearer(QWidget* area) : QObject(area), area_(area) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == area_ && event->type() == QEvent::MouseButtonPress)
      if (QWidget* focused = QApplication::focusWidget(); focused && area_->isAncestorOf(focused)) focused->clearFocus();
    return false;
  }

 private:
  QWidget* area_;
};

}  // namespace

void ekycClearFocusOnTap(QWidget* area) { area->installEventFilter(new FocusClearer(area)); }

void ekycSetUpPage(QWidget* page, const QString& objectName) {
  page->setObjectName(objectName);
  page->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  page->setAutoFillBackground(true);
  QPalette palette = page->palette();
  palette.setColor(QPalette::Window, Qt::white);
  page->setPalette(palette);
}

QWidget* ekycScrollingContent(QWidget* page, QBoxLayout* pageLayout, const QString& objectName) {
  auto* scroll = new QScrollArea(page);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget(scroll);
  content->setObjectName(objectName);
  ekycClearFocusOnTap(content);
  scroll->setWidget(content);
  pageLayout->addWidget(scroll, 1);
  return content;
}
