#include "platform/web_view.h"

#include <QVBoxLayout>
#include <QWebEngineSettings>
#include <QWebEngineView>

WebView::WebView(const QUrl& url, QWidget* parent) : QWidget(parent), view_(new QWebEngineView(this)) {
  setObjectName(QStringLiteral("web_view"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  view_->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
  view_->setUrl(url);
}

QUrl WebView::url() const { return view_->url(); }
