/*
 * Stacks a title, a framed web view and one button in a column, then loads the contract address
 * into the frame on a later turn of the event loop. The title follows the step four notifier,
 * whose change signal runs refresh. The button pops the page and needs nothing from the load.
 */
#include "step_four/contract/ekyc_contract.h"

#include <QTimer>
#include <QVBoxLayout>

#include "apis/api_helper.h"
#include "apis/api_network.h"
#include "components/ekyc_button_action.h"
#include "components/ekyc_medium_text.h"
#include "helpers/navigator_helper.h"
#include "platform/state_registry.h"
#include "components/page_setup.h"
#include "step_four/components/web_frame/ekyc_web_frame.h"
#include "step_four/ekyc_step_four_notifier.h"

QString EKycContract::contractUrl(const QString& baseUrl, const QString& token) {
  // Nothing is put between the two parts, so the base URL has to end with its own slash.
  return baseUrl + QStringLiteral("contract?token=") + ApiNetwork::queryValue(token);
}

// The notifier is held by reference and must outlive the page.
EKycContract::EKycContract(QWidget* parent) : QWidget(parent), stepFour_(lookupState<EKycStepFourNotifier>()) {
  ekycSetUpPage(this, QStringLiteral("ekyc_contract"));
  ekycClearFocusOnTap(this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 24, 16, 24);
  column->setSpacing(16);
  // With its twin after the button, this stretch keeps the content vertically centred.
  column->addStretch(1);

  EKycMediumText::Fields titleFields;
  titleFields.fontSize = 18;
  titleFields.fontWeight = QFont::Bold;
  titleFields.textAlign = Qt::AlignHCenter;
  title_ = new EKycMediumText(titleFields, this);
  title_->setObjectName(QStringLiteral("contract_title"));
  column->addWidget(title_);

  frame_ = new EKycWebFrame(8, 2, this);
  frame_->setObjectName(QStringLiteral("contract_frame"));
  column->addWidget(frame_, 0, Qt::AlignHCenter);

  agree_ = new EKycButtonAction(QStringLiteral("Đồng ý"), true, false, [this] { NavigatorHelper::pop(this); }, this);
  agree_->setObjectName(QStringLiteral("contract_agree"));
  column->addWidget(agree_);
  column->addStretch(1);

  connect(&stepFour_, &ChangeNotifier::changed, this, &EKycContract::refresh);
  // The signal reports later changes only; this call gives the title its first text.
  refresh();
  // Composed after the page is up, not waited for: "Đồng ý" works before.
  QTimer::singleShot(0, this, &EKycContract::loadBaseUrl);
}

QString EKycContract::title() const { return title_->text(); }

void EKycContract::loadBaseUrl() {
  const ApiHelper api;
  // Set before the load starts, so it tells that the address was handed over, not that the page
  // has arrived.
  isContractUrlLoaded_ = true;
  // Created once, when the address is ready; never reloaded while the page is open.
  frame_->load(QUrl(contractUrl(api.getUrl(), api.getJWT())));
}

WebView* EKycContract::webView() const { return frame_->webView(); }

void EKycContract::refresh() {
  title_->setText(stepFour_.isTeenCustomer() ? QStringLiteral("Thông tin đăng ký") : QStringLiteral("Thông tin hợp đồng"));
}
