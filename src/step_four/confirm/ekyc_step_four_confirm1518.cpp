#include "step_four/confirm/ekyc_step_four_confirm1518.h"

#include <QLabel>

#include "step_four/ekyc_step_four_notifier.h"

EKycStepFourConfirm1518::EKycStepFourConfirm1518(QWidget* parent)
    : StepFourConfirmPage(QStringLiteral("step_four_confirm_1518"), QStringLiteral("Kiểm tra thông tin đăng ký"),
                          parent) {
  QLabel* link = addParagraph(QStringLiteral("step_four_confirm_1518_contract"),
                              {{QStringLiteral("• Quý khách vui lòng xác nhận"), QString()},
                               {QStringLiteral(" Thông tin đăng ký"), QStringLiteral("contract")}});
  connect(link, &QLabel::linkActivated, this, [this](const QString&) { openContract(); });
  note_ = addParagraph(QStringLiteral("step_four_confirm_1518_note"), {});
  finishCard();
  connect(&state_, &ChangeNotifier::changed, this, &EKycStepFourConfirm1518::refreshNote);
  refreshNote();
}

QString EKycStepFourConfirm1518::noteFor(const QString& leadType) {
  if (leadType == QLatin1String("SPECIAL"))
    return QStringLiteral(
        "Lưu ý: Số tài khoản sẽ được giữ riêng cho Quý khách trong vòng 30 ngày kể từ ngày hoàn tất đăng ký. Trong "
        "thời gian này, Quý khách vui lòng mang theo CMND/CCCD đến chi nhánh Saldrin để kích hoạt tài khoản và bắt "
        "đầu tận hưởng những tiện ích tuyệt vời từ Saldrin nhé!");
  return QStringLiteral(
      "Lưu ý: Thông tin đăng ký của Quý khách sẽ được hệ thống lưu giữ trong vòng 30 ngày kể từ ngày hoàn tất đăng "
      "ký. Trong thời gian này, Quý khách vui lòng mang theo CMND/CCCD đến chi nhánh Saldrin để kích hoạt tài khoản "
      "và bắt đầu tận hưởng những tiện ích tuyệt vời từ Saldrin nhé!");
}

QString EKycStepFourConfirm1518::shownNote() const { return note_->text(); }

void EKycStepFourConfirm1518::refreshNote() {
  note_->setTextFormat(Qt::PlainText);
  note_->setText(noteFor(state_.leadInfoResponseModel().data.type));
}
