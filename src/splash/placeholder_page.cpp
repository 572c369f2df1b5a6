#include "splash/placeholder_page.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
void centredText(QWidget* page, const QString& text, const QString& labelName) {
  page->setAutoFillBackground(true);
  QPalette pal = page->palette();
  pal.setColor(QPalette::Window, Qt::white);
  page->setPalette(pal);
  auto* layout = new QVBoxLayout(page);
  auto* label = new QLabel(text, page);
  label->setObjectName(labelName);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  layout->addWidget(label);
}
}  // namespace

PlaceholderPage::PlaceholderPage(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
  setObjectName(QStringLiteral("placeholder_page"));
  centredText(this, text, QStringLiteral("placeholder_text"));
}

NoRoutePage::NoRoutePage(const QString& name, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("no_route_page"));
  centredText(this, QStringLiteral("No route defined for ") + name, QStringLiteral("no_route_text"));
}
