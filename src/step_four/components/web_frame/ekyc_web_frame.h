#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "platform/web_view.h"
#include "step_four/components/rounded_box.h"

class QLabel;

// A box 90 % of the screen wide and 70 % of it high, with a thin grey rounded border, that
// shows one web page once it is given an address. A small "Đang tải..." stands in the box
// until the page has loaded or failed to load (the web view shows its own error page); a page
// dropped (past its memory bound, or its process ended) leaves "Không tải được trang" in its
// place.
class EKycWebFrame : public EKycRoundedBox {
  Q_OBJECT
 public:
  EKycWebFrame(qreal radius, int margin, QWidget* parent = nullptr);

  // Creates the web view; later calls do nothing (the page is not reloaded).
  void load(const QUrl& url, WebView::Reach reach = WebView::Reach::StartOrigin);
  WebView* webView() const;
  bool isLoadingShown() const;
  bool isNotLoadedShown() const;

 private:
  void fitToScreen();

  QLabel* loading_;
  QLabel* notLoaded_;
  QPointer<WebView> web_;
};
