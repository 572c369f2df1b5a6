#include "step_four/confirm/ekyc_step_four_confirm.h"

#include <QLabel>

#include "platform/base/settings.h"
#include "step_four/step_four_links.h"

EKycStepFourConfirm::EKycStepFourConfirm(QWidget* parent)
    : StepFourConfirmPage(QStringLiteral("step_four_confirm"), QStringLiteral("Xác nhận thông tin"), parent) {
  addParagraph(QStringLiteral("step_four_confirm_intro"), {{QStringLiteral("Tôi xác nhận"), QString()}});
  addParagraph(QStringLiteral("step_four_confirm_owner"),
               {{QStringLiteral("• Tôi là người duy nhất kiểm soát các hoạt động và hưởng lợi từ tài khoản"), QString()}});
  QLabel* terms = addParagraph(
      QStringLiteral("step_four_confirm_terms"),
      {{QStringLiteral("• Đã đọc và đồng ý với các Điều kiện giao dịch chung về"), QString()},
       {QStringLiteral(" Tài khoản thanh toán"), QStringLiteral("payment_account")},
       {QStringLiteral(", "), QString()},
       {QStringLiteral(" Thẻ ghi nợ"), QStringLiteral("debit_card")},
       {QStringLiteral(" và "), QString()},
       {QStringLiteral(" Dịch vụ ngân hàng điện tử"), QStringLiteral("digital_banking")}});
  QLabel* contract = addParagraph(
      QStringLiteral("step_four_confirm_contract"),
      {{QStringLiteral("• Đã đọc và đồng ý với các nội dung"), QString()},
       {QStringLiteral(" Giấy đăng ký kiêm hợp đồng"), QStringLiteral("contract")},
       {QStringLiteral(". Bằng việc bấm Xác nhận Tôi đồng ý với các nội dung nêu trên"), QString()}});
  connect(terms, &QLabel::linkActivated, this, &EKycStepFourConfirm::onLink);
  connect(contract, &QLabel::linkActivated, this, &EKycStepFourConfirm::onLink);
  finishCard();
}

void EKycStepFourConfirm::onLink(const QString& link) {
  const ModuleSettings& s = ModuleSettings::current();
  if (link == QLatin1String("payment_account")) openUrl(s.paymentAccountTermsUrl);
  if (link == QLatin1String("debit_card")) openUrl(s.debitCardTermsUrl);
  if (link == QLatin1String("digital_banking")) openUrl(s.digitalBankingTermsUrl);
  if (link == QLatin1String("contract")) openContract();
}

void EKycStepFourConfirm::openUrl(const QString& url) { StepFourLinks::openDocument(this, url, kRefused); }
