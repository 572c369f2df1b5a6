#include "step_four/components/web_frame/ekyc_web_frame.h"

#include <QLabel>
#include <QVBoxLayout>

#include "components/ekyc_palette.h"
#include "components/ekyc_screen_width.h"

EKycWebFrame::EKycWebFrame(qreal radius, int margin, QWidget* parent)
    : EKycRoundedBox(Qt::white, radius, parent, EKycPalette::color(EKycPalette::kLightGrey)), loading_(new QLabel(QStringLiteral("Đang tải..."), this)) {
  auto* inside = new QVBoxLayout(this);
  inside->setContentsMargins(margin, margin, margin, margin);
  loading_->setObjectName(QStringLiteral("web_frame_loading"));
  loading_->setAlignment(Qt::AlignCenter);
  loading_->hide();
  inside->addWidget(loading_);
  new EKycScreenWidthWatcher(this, [this] { fitToScreen(); });
  fitToScreen();
}

void EKycWebFrame::load(const QUrl& url, WebView::Reach reach) {
  if (web_) return;
  web_ = new WebView(url, this, reach);
  loading_->show();
  connect(web_, &WebView::loadFinished, loading_, &QLabel::hide);
  layout()->addWidget(web_);
}

WebView* EKycWebFrame::webView() const { return web_.data(); }

bool EKycWebFrame::isLoadingShown() const { return loading_->isVisible(); }

void EKycWebFrame::fitToScreen() {
  const QWidget* screen = window();
  setFixedSize(qRound(screen->width() * 0.9), qRound(screen->height() * 0.7));
}
