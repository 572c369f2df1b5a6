#include "splash/no_route_page.h"

#include <QLabel>
#include <QVBoxLayout>

NoRoutePage::NoRoutePage(const QString& name, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("no_route_page"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(QStringLiteral("No route defined for ") + name, this);
  label->setObjectName(QStringLiteral("no_route_text"));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  layout->addWidget(label);
}
