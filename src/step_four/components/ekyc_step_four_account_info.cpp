/*
 * Builds the payment-account block as a column of rows and throws the whole column away whenever
 * the step-four state changes or a different account number is set. rebuild() is the one place
 * that creates rows; it reads the premium choice and the lead info from the shared state at that
 * moment, so no row has to be updated in place. The premium form adds the fee-schedule link and
 * the perks below the rows both forms share.
 */
#include "step_four/components/ekyc_step_four_account_info.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "helpers/app_config.h"
#include "platform/base/assets.h"
#include "platform/base/settings.h"
#include "platform/base/target_platform.h"
#include "platform/state_registry.h"
#include "step_four/components/ekyc_step_four_title_content_with_dot.h"
#include "step_four/components/ekyc_step_four_title_with_icon.h"
#include "step_four/components/step_four_text.h"
#include "step_four/ekyc_step_four_notifier.h"
#include "step_four/step_four_links.h"
#include "utils/amount_format.h"

namespace {

// Left inset shared by the perk rows and the fee-schedule note, so that they line up with each
// other.
constexpr int kIndent = 16;

// One perk line: the icon stays level with the top of the text when the text wraps to several
// lines. The row belongs to `parent`; the caller still has to add it to a layout.
QWidget* perk(const QString& text, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(kIndent, 0, 0, 0);
  layout->setSpacing(8);
  auto* icon = new QLabel(row);
  icon->setFixedSize(16, 16);
  icon->setScaledContents(true);
  icon->setPixmap(QPixmap(Assets::resourcePath(QStringLiteral("assets/images/saldrin_icon.png"))));
  layout->addWidget(icon, 0, Qt::AlignTop);
  StepFourText::Style s;
  s.wrap = true;
  layout->addWidget(StepFourText::label(text, s, row), 1);
  return row;
}

}  // namespace

EKycStepFourAccountInfo::EKycStepFourAccountInfo(const QString& accountNumber, QWidget* parent)
    : QWidget(parent), state_(lookupState<EKycStepFourNotifier>()), accountNumber_(accountNumber),
      column_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("step_four_account_info"));
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(12);
  // Connected with this widget as receiver, so the connection ends when the block is destroyed,
  // even though the state may live on.
  connect(&state_, &ChangeNotifier::changed, this, &EKycStepFourAccountInfo::rebuild);
  rebuild();
}

// The same number again returns early, which spares a rebuild and keeps the present row widgets
// alive.
void EKycStepFourAccountInfo::setAccountNumber(const QString& accountNumber) {
  if (accountNumber == accountNumber_) return;
  accountNumber_ = accountNumber;
  rebuild();
}

bool EKycStepFourAccountInfo::isPremiumForm() const { return state_.isPremiumChosen(); }

// The amount is compared as text, before any formatting. For example "5000000" with "VND" gives "5
// 000 000 VND", while "0" gives the free wording without a currency.
QString EKycStepFourAccountInfo::feeText(const QString& onlineFeeAmount, const QString& feeCurrency) {
  if (onlineFeeAmount.isEmpty() || onlineFeeAmount == QLatin1String("0")) return QStringLiteral("Miễn phí");
  return AmountFormat::withBlanks(onlineFeeAmount) + QLatin1Char(' ') + feeCurrency;
}

// The address is read from the settings at each press, not stored when the link is built. On
// Android it is wrapped for the viewer first; elsewhere it is opened as it stands.
void EKycStepFourAccountInfo::openSupportLink() {
  QString url = ModuleSettings::current().premiumFeeScheduleUrl;
  if (PlatformQuery::isAndroid()) url = StepFourLinks::withViewerPrefix(url);
  StepFourLinks::openAddress(this, url, StepFourLinks::kLinkNotFound);
}

// Empties the column, then fills it from the current state. It can run inside a signal sent by one
// of the rows it removes, so old rows are retired here and destroyed later from the event loop.
void EKycStepFourAccountInfo::rebuild() {
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // A link press that led here may still be running in it.
      w->hide();
      // Until the deferred deletion runs, the old widgets are still children of this block.
      // Dropping their names and those of their descendants makes a search by object name find the
      // new row and not a dying one.
      for (QObject* named : w->findChildren<QObject*>()) named->setObjectName(QString());
      w->setObjectName(QString());
      w->deleteLater();
    }
    // takeAt() hands the layout item over to the caller, and deleting it does not delete the
    // widget it held; hence the two separate clean-ups.
    delete item;
  }
  const bool premium = isPremiumForm();
  column_->addWidget(new EKycStepFourTitleWithPointer(QStringLiteral("TÀI KHOẢN THANH TOÁN"), this));
  auto* account = new EKycStepFourTitleContentWithDot(
      premium ? QStringLiteral("Số tài khoản (Mã TK 1005):") : QStringLiteral("Số tài khoản (Mã TK 1001):"),
      accountNumber_, false, false, this);
  account->setObjectName(QStringLiteral("account_info_number"));
  column_->addWidget(account);
  // Until the lead info is loaded the fee row is left out altogether: feeText() reads an empty
  // amount as free, so an early row would promise a free number.
  if (state_.isLeadInfo42Loaded()) {
    const LeadInfoResponseModel::Data& d = state_.leadInfoResponseModel().data;
    auto* fee = new EKycStepFourTitleContentWithDot(QStringLiteral("Phí mở tài khoản số đẹp:\n(đã bao gồm VAT)"),
                                                    feeText(d.onlineFeeAmount, d.feeCurrency), false, false, this);
    fee->setObjectName(QStringLiteral("account_info_fee"));
    column_->addWidget(fee);
  }
  auto* upkeep = new EKycStepFourTitleContentWithDot(
      QStringLiteral("Phí duy trì tài khoản:"),
      premium ? QStringLiteral("Miễn phí trong 03 tháng đầu") : QStringLiteral("Miễn phí trong năm đầu tiên"), false,
      false, this);
  upkeep->setObjectName(QStringLiteral("account_info_upkeep"));
  column_->addWidget(upkeep);
  // The standard form ends here; what follows belongs to the premium form.
  if (!premium) return;

  StepFourText::Style italic;
  italic.italic = true;
  italic.colour = StepFourText::darkGrey();
  // Just the middle piece carries a link name, so the handler below can ignore which link was
  // activated.
  QLabel* note = StepFourText::linkParagraph(
      {{QStringLiteral("(Từ tháng thứ 4 áp dụng theo biểu phí Saldrin từng thời kỳ. Chi tiết xem "), QString()},
       {QStringLiteral("tại đây"), QStringLiteral("fee_schedule")},
       {QStringLiteral(")"), QString()}},
      italic, AppConfig::instance().getColor(), this);
  note->setObjectName(QStringLiteral("account_info_fee_schedule_link"));
  note->setContentsMargins(kIndent, 0, 0, 0);
  connect(note, &QLabel::linkActivated, this, [this](const QString&) { openSupportLink(); });
  column_->addWidget(note);
  // An empty content turns this row into a heading for the two perks under it.
  column_->addWidget(
      new EKycStepFourTitleContentWithDot(QStringLiteral("Ưu đãi khi trở thành Khách hàng ưu tiên:"), QString(), false,
                                          false, this));
  column_->addWidget(perk(
      QStringLiteral("Miễn phí trọn đời toàn bộ các giao dịch tài khoản khi mở cùng với thẻ Corvane Debit"), this));
  column_->addWidget(perk(QStringLiteral("Hoàn phí tài khoản số đẹp tối đa lên tới 500 triệu đồng"), this));
}
