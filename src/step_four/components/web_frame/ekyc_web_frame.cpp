#include "step_four/components/web_frame/ekyc_web_frame.h"

#include <QLabel>
#include <QVBoxLayout>

#include "components/ekyc_palette.h"
#include "components/ekyc_screen_width.h"

EKycWebFrame::EKycWebFrame(qreal radius, int margin, QWidget* parent)
    : EKycRoundedBox(Qt::white, radius, parent, EKycPalette::color(EKycPalette::kLightGrey)),
      loading_(new QLabel(QStringLiteral("Đang tải..."), this)),
      notLoaded_(new QLabel(QStringLiteral("Không tải được trang"), this)) {
  auto* inside = new QVBoxLayout(this);
  inside->setContentsMargins(margin, margin, margin, margin);
  for (QLabel* line : {loading_, notLoaded_}) {
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    line->hide();
    inside->addWidget(line);
  }
  loading_->setObjectName(QStringLiteral("web_frame_loading"));
  notLoaded_->setObjectName(QStringLiteral("web_frame_not_loaded"));
  new EKycScreenWidthWatcher(this, [this] { fitToScreen(); });
  fitToScreen();
}

void EKycWebFrame::load(const QUrl& url, WebView::Reach reach) {
  if (web_) return;
  web_ = new WebView(url, this, reach);
  loading_->show();
  connect(web_, &WebView::loadFinished, loading_, &QLabel::hide);
  // A page dropped (past its memory bound, its process ended) is gone: said in its place.
  connect(web_, &WebView::dropped, this, [this] {
    loading_->hide();
    web_->hide();
    notLoaded_->show();
  });
  layout()->addWidget(web_);
}

bool EKycWebFrame::isNotLoadedShown() const { return notLoaded_->isVisible(); }

WebView* EKycWebFrame::webView() const { return web_.data(); }

bool EKycWebFrame::isLoadingShown() const { return loading_->isVisible(); }

void EKycWebFrame::fitToScreen() {
  const QWidget* screen = window();
  setFixedSize(qRound(screen->width() * 0.9), qRound(screen->height() * 0.7));
}
