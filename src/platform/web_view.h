#pragma once

#include <QUrl>
#include <QWidget>

class QWebEngineView;

// An embedded web page at a URL, with scripts enabled.
class WebView : public QWidget {
  Q_OBJECT
 public:
  explicit WebView(const QUrl& url, QWidget* parent = nullptr);

  QWebEngineView* view() const { return view_; }
  QUrl url() const;

 private:
  QWebEngineView* view_;
};
