#include "success/ekyc_success.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "apis/api_helper.h"
#include "components/ekyc_button_action.h"
#include "components/ekyc_dashed_seperator.h"
#include "components/ekyc_label_info.h"
#include "components/ekyc_medium_text.h"
#include "components/ekyc_palette.h"
#include "components/page_setup.h"
#include "flow/onboarding_session.h"
#include "helpers/app_config.h"
#include "helpers/toast_helper.h"
#include "platform/base/assets.h"
#include "platform/base/log.h"
#include "platform/fonts.h"
#include "platform/method_channel.h"
#include "platform/navigator.h"
#include "platform/state_registry.h"
#include "platform/url_opener.h"
#include "step_four/components/rounded_box.h"
#include "step_four/components/step_four_text.h"
#include "step_four/ekyc_step_four_notifier.h"
#include "step_four/step_four_links.h"

namespace {

constexpr int kSide = 16;
const QString kHelpLink = QStringLiteral("help");

const QString kTeenSecondParagraph = QStringLiteral(
    "Sau 30 ngày kể từ ngày đăng ký, nếu Quý khách không tới chi nhánh của Saldrin thì rất tiếc việc đăng ký tài "
    "khoản của Quý khách sẽ bị hủy bỏ.");

const FinishResponseModel::Data& emptyRecord() {
  static const FinishResponseModel::Data empty;
  return empty;
}

QColor colourOf(EKycSuccess::Row::Colour colour) {
  switch (colour) {
    case EKycSuccess::Row::Colour::Brand:
      return QColor::fromRgba(AppConfig::instance().getColor());
    case EKycSuccess::Row::Colour::Red:
      return EKycPalette::color(EKycPalette::kErrorRed);
    case EKycSuccess::Row::Colour::Dark:
      break;
  }
  return EKycPalette::color(EKycPalette::kDarkText);
}

}  // namespace

QList<EKycSuccess::Row> EKycSuccess::rows(const FinishResponseModel::Data& d, bool teen) {
  using C = Row::Colour;
  const bool card = !d.cardName.isEmpty();
  const bool receiveAt = card && !d.addressReceiveCard.isEmpty();
  const bool branchDiffers = !card || d.addressBranch.toLower() != d.addressReceiveCard.toLower();
  return {
      {QStringLiteral("full_name"), QStringLiteral("Họ và tên"), d.fullName, C::Dark, !d.fullName.isEmpty(), false},
      {QStringLiteral("account_number"), QStringLiteral("Số tài khoản"), d.accountNumber, C::Dark,
       !d.accountNumber.isEmpty(), !d.accountNumber.isEmpty()},
      {QStringLiteral("fee"), QStringLiteral("Phí mở tài khoản"), d.fee + QStringLiteral(" VND"), C::Brand,
       !d.fee.isEmpty(), !d.fee.isEmpty()},
      {QStringLiteral("van"), QStringLiteral("Số tài khoản thu phí"), d.van, C::Dark, !d.van.isEmpty(), !d.van.isEmpty()},
      {QStringLiteral("time_of_holding"), QStringLiteral("Giao dịch cần thanh toán trước "), d.timeOfHolding, C::Red,
       !d.timeOfHolding.isEmpty(), !d.timeOfHolding.isEmpty()},
      {QStringLiteral("user_name"), QStringLiteral("Tên đăng nhập SaldrinVexa"), d.dravikUserName, C::Dark,
       !d.dravikUserName.isEmpty() && !teen, !d.dravikUserName.isEmpty()},
      {QStringLiteral("limit"), QStringLiteral("Hạn mức giao dịch"), QStringLiteral("100.000.000 VND/Tháng"), C::Dark,
       !teen, !teen},
      {QStringLiteral("card"), QStringLiteral("Thẻ đăng ký"), card ? d.cardName : QStringLiteral("Không đăng ký"),
       C::Dark, true, card},
      {QStringLiteral("address_receive_card"), QStringLiteral("Địa chỉ nhận thẻ"), d.addressReceiveCard, C::Dark,
       receiveAt, receiveAt},
      {QStringLiteral("address_branch"), QStringLiteral("Chi nhánh giao dịch"), d.addressBranch, C::Dark,
       !d.addressBranch.isEmpty() && branchDiffers, !d.addressBranch.isEmpty()},
  };
}

QString EKycSuccess::pictureFor(const QString& cardName) {
  return cardName.trimmed().toLower() == QLatin1String("corvane platinum debit")
             ? QStringLiteral("assets/images/ic_success_corvane.png")
             : QStringLiteral("assets/images/ic_success.png");
}

QString EKycSuccess::noteFor(bool teen, bool special) {
  if (!teen) return QStringLiteral("Thông tin về hợp đồng đã được gửi tới email của bạn");
  const QString first =
      special ? QStringLiteral("Tài khoản sẽ được giữ riêng cho Quý khách trong thời hạn 30 ngày kể từ ngày hoàn tất đăng "
                               "ký. Trong thời gian này, Quý khách vui lòng mang theo CMND/CCCD đến chi nhánh Saldrin gần "
                               "nhất để kích hoạt và sử dụng tài khoản. ")
              : QStringLiteral("Thông tin đăng ký của Quý khách sẽ được hệ thống lưu giữ trong vòng 30 ngày kể từ ngày "
                               "hoàn tất đăng ký. Trong thời gian này, Quý khách vui lòng mang theo CMND/CCCD đến chi "
                               "nhánh Saldrin gần nhất để kích hoạt và sử dụng tài khoản. ");
  return first + QStringLiteral("\n\n") + kTeenSecondParagraph;
}

EKycSuccess::EKycSuccess(QWidget* parent) : QWidget(parent), stepFour_(lookupState<EKycStepFourNotifier>()) {
  ekycSetUpPage(this, QStringLiteral("success_page"));

  auto* pageLayout = new QVBoxLayout(this);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  content_ = ekycScrollingContent(this, pageLayout, QStringLiteral("success_content"));

  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(kSide, 32, kSide, 24);
  column->setSpacing(16);

  picture_ = new QLabel(content_);
  picture_->setObjectName(QStringLiteral("success_picture"));
  picture_->setFixedSize(160, 160);
  picture_->setScaledContents(true);
  column->addWidget(picture_, 0, Qt::AlignHCenter);

  auto* headline = new QHBoxLayout();
  headline->setSpacing(8);
  auto* tick = new QLabel(content_);
  tick->setPixmap(QPixmap(Assets::resourcePath(QStringLiteral("assets/images/ic_check_success.png"))));
  tick->setScaledContents(true);
  tick->setFixedSize(26, 26);
  StepFourText::Style headlineStyle;
  headlineStyle.size = 18;
  headlineStyle.weight = QFont::Bold;
  headlineStyle.colour = QColor::fromRgba(AppConfig::instance().getColor());
  QLabel* title = StepFourText::label(QStringLiteral("Đăng ký thành công"), headlineStyle, content_);
  title->setObjectName(QStringLiteral("success_title"));
  headline->addStretch(1);
  headline->addWidget(tick);
  headline->addWidget(title);
  headline->addStretch(1);
  column->addLayout(headline);

  note_ = new EKycMediumText(QString(), content_);
  note_->setObjectName(QStringLiteral("success_note"));
  column->addWidget(note_);

  panelBox_ = new EKycRoundedBox(QColor(0xF4, 0xF5, 0xF7), 12, content_);
  panelBox_->setObjectName(QStringLiteral("success_panel"));
  panel_ = new QVBoxLayout(panelBox_);
  panel_->setContentsMargins(16, 16, 16, 16);
  panel_->setSpacing(12);
  column->addWidget(panelBox_);

  StepFourText::Style remarkStyle;
  remarkStyle.colour = StepFourText::darkGrey();
  remark_ = StepFourText::linkParagraph(
      {{QStringLiteral("Lưu ý: Tài khoản số đẹp, dịch vụ ngân hàng điện tử chỉ được mở và kích hoạt sau khi quý khách "
                       "đăng ký và thanh toán đầy đủ phí mở tài khoản số đẹp."),
        QString()},
       {QStringLiteral(" Xem hướng dẫn"), kHelpLink}},
      remarkStyle, QColor::fromRgba(AppConfig::instance().getColor()), content_);
  remark_->setObjectName(QStringLiteral("success_remark"));
  connect(remark_, &QLabel::linkActivated, this, [this](const QString& link) {
    if (link == kHelpLink) openSupportLink();
  });
  column->addWidget(remark_);

  finish_ = new EKycButtonAction(QStringLiteral("Hoàn thành"), true, false, [this] { successReturn(); }, content_);
  finish_->setObjectName(QStringLiteral("success_finish"));
  column->addWidget(finish_);
  column->addStretch(1);

  connect(&stepFour_, &ChangeNotifier::changed, this, &EKycSuccess::refresh);
  refresh();

  // Both start with the page and are not waited for.
  QTimer::singleShot(0, this, [this] {
    holdSystemBack();
    loadBaseUrl();
    logEventFrom41();
  });
}

void EKycSuccess::holdSystemBack() {
  // The account is open: the phone's back would lead to the spent final code and a second
  // run of the last steps. The page stays, as it does after "Hoàn thành".
  Navigator* navigator = Navigator::of(this);
  if (const Navigator::RouteId route = navigator ? navigator->routeIdOf(this) : 0)
    navigator->setBackHandler(route, [] { return true; });
}

void EKycSuccess::loadBaseUrl() {
  baseUrl_ = ApiHelper().getUrl();
  isBaseUrlLoaded_ = true;
  refresh();
}

void EKycSuccess::logEventFrom41() {
  const auto& answer = OnboardingSession::instance().finishResponseModel();
  // Without a finish answer nothing succeeded: no success events.
  if (!answer) return;
  stepFour_.logEventEkycSuccess(this, answer->data.accountNumber, answer->data.accountNumberTransactionId);
}

void EKycSuccess::openSupportLink() {
  const QUrl address(baseUrl_ + QStringLiteral("tutorial"));
  if (!UrlOpener::canLaunch(address)) {
    ToastHelper::show(this, StepFourLinks::kLinkNotFound);
    return;
  }
  if (isBaseUrlLoaded_) UrlOpener::launch(address);
}

void EKycSuccess::successReturn() {
  const auto& answer = OnboardingSession::instance().finishResponseModel();
  if (!answer) {
    Log::write(QStringLiteral("Success page: no finish answer to hand back"));
    return;
  }
  // The host's reply is neither awaited nor read.
  MethodChannel(QStringLiteral("success"))
      .invokeMethod(QStringLiteral("success"), QVariantMap{{QStringLiteral("data"), answer->toJsonString()}});
}

void EKycSuccess::refresh() {
  const auto& answer = OnboardingSession::instance().finishResponseModel();
  const FinishResponseModel::Data& data = answer ? answer->data : emptyRecord();
  const bool teen = stepFour_.isTeenCustomer();
  const bool special = stepFour_.leadInfoResponseModel().data.type == QLatin1String("SPECIAL");

  picture_->setPixmap(QPixmap(Assets::resourcePath(pictureFor(data.cardName))));
  EKycMediumText::Fields note;
  note.text = noteFor(teen, special);
  note.textAlign = teen ? Qt::AlignHCenter : Qt::AlignLeft;
  note_->setFields(note);

  while (QLayoutItem* item = panel_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  for (const Row& row : rows(data, teen)) {
    if (row.dashedBefore) {
      auto* dash = new EKycDashedSeperator(panelBox_);
      dash->setObjectName(QStringLiteral("success_dash_") + row.key);
      panel_->addWidget(dash);
    }
    if (!row.shown) continue;
    auto* info = new EKycLabelInfo(row.label, row.value, colourOf(row.colour), panelBox_);
    info->setObjectName(QStringLiteral("success_row_") + row.key);
    // Addresses are long: the row takes the panel's width and wraps.
    info->valueWidget()->setWordWrap(true);
    info->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    panel_->addWidget(info);
  }
  remark_->setVisible(!teen);
}
