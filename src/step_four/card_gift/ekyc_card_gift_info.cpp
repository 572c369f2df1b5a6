#include "step_four/card_gift/ekyc_card_gift_info.h"

#include <QTimer>
#include <QVBoxLayout>

#include "components/ekyc_button_action.h"
#include "components/ekyc_medium_text.h"
#include "helpers/navigator_helper.h"
#include "helpers/toast_helper.h"
#include "platform/state_registry.h"
#include "platform/url_opener.h"
#include "components/page_setup.h"
#include "step_four/components/web_frame/ekyc_web_frame.h"
#include "step_four/ekyc_step_four_notifier.h"
#include "step_four/step_four_links.h"

EKycCardGiftInfo::EKycCardGiftInfo(QWidget* parent) : QWidget(parent) {
  ekycSetUpPage(this, QStringLiteral("ekyc_card_gift"));
  ekycClearFocusOnTap(this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 24, 0, 24);
  column->setSpacing(24);
  column->addStretch(1);
  EKycMediumText::Fields titleFields;
  titleFields.text = QStringLiteral("Thông tin thẻ");
  titleFields.fontSize = 18;
  titleFields.fontWeight = QFont::Bold;
  titleFields.textAlign = Qt::AlignHCenter;
  auto* title = new EKycMediumText(titleFields, this);
  title->setObjectName(QStringLiteral("card_gift_title"));
  column->addWidget(title);

  box_ = new EKycWebFrame(20, 16, this);
  box_->setObjectName(QStringLiteral("card_gift_box"));
  column->addWidget(box_, 0, Qt::AlignHCenter);

  close_ = new EKycButtonAction(QStringLiteral("Đóng"), true, false, [this] { NavigatorHelper::pop(this); }, this);
  close_->setObjectName(QStringLiteral("card_gift_close"));
  auto* buttonRow = new QVBoxLayout();
  buttonRow->setContentsMargins(16, 0, 16, 0);
  buttonRow->addWidget(close_);
  column->addLayout(buttonRow);
  column->addStretch(1);

  // The link came in an answer.
  const QUrl link(lookupState<EKycStepFourNotifier>().cardGiftUrl());
  // An outside page without a token: it may draw on other sites, but stays on its host.
  if (UrlOpener::isAllowedRemoteLink(link))
    box_->load(link, WebView::Reach::Anywhere);
  else
    // Once the page is on the stack, so that the toast has a page to stand on.
    QTimer::singleShot(0, this, [this] { ToastHelper::show(this, StepFourLinks::kLinkNotFound); });
}

WebView* EKycCardGiftInfo::webView() const { return box_->webView(); }
