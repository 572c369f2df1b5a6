#include "splash/no_route_page.h"

#include <QVBoxLayout>

#include "components/wrapping_label.h"
#include "platform/base/shown_text.h"

NoRoutePage::NoRoutePage(const QString& name, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("no_route_page"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  auto* layout = new QVBoxLayout(this);
  // The name comes from the host's configuration: a long one without a blank still wraps.
  auto* label = new WrappingLabel(this);
  ShownText::setPlain(label, QStringLiteral("No route defined for ") + name);
  label->setObjectName(QStringLiteral("no_route_text"));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  layout->addWidget(label);
}
