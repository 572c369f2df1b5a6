#include "step_four/components/ecorvane_info/ekyc_corvane_info.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "components/ekyc_medium_text.h"
#include "helpers/app_config.h"
#include "platform/base/assets.h"
#include "platform/base/settings.h"
#include "platform/state_registry.h"
#include "step_four/components/ecorvane_buttons/ekyc_ecorvane_buttons.h"
#include "step_four/components/ecorvane_info/ekyc_ecorvane_info_item.h"
#include "step_four/components/ekyc_step_four_title_with_icon.h"
#include "step_four/components/step_four_text.h"
#include "step_four/ekyc_step_four_notifier.h"
#include "step_four/step_four_links.h"

const EKycCorvaneInfo::Condition EKycCorvaneInfo::kConditions[4] = {
    {"Số dư tài khoản\nthanh toán trung bình", "150", "Triệu/tháng"},
    {"Số dư tiền gửi tiết kiệm\ntrung bình", "1", "Tỷ/tháng"},
    {"Dư nợ vay mua nhà ở\ntại Saldrin", "2", "Tỷ"},
    {"Phí hợp đồng BHNT do\nSaldrin triển khai", "100", "Triệu/năm"},
};

namespace {

const QString kConditionsLink = QStringLiteral("conditions");

QHBoxLayout* tileRow(int first, QWidget* parent) {
  auto* row = new QHBoxLayout();
  row->setSpacing(0);
  for (int i = first; i < first + 2; ++i) {
    const auto& c = EKycCorvaneInfo::kConditions[i];
    row->addStretch(1);
    row->addWidget(new EKycECorvaneInfoItem(QString::fromUtf8(c.title), QString::fromUtf8(c.value),
                                            QString::fromUtf8(c.unit), parent));
  }
  row->addStretch(1);
  return row;
}

}  // namespace

EKycCorvaneInfo::EKycCorvaneInfo(std::function<void(int index)> onChanged, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("corvane_info"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 8, 0, 24);
  column->setSpacing(0);
  toggle_ = new EKycECorvaneButtons([onChanged = std::move(onChanged)](int index) {
    if (onChanged) onChanged(index);
  }, this);
  column->addWidget(toggle_, 0, Qt::AlignHCenter);

  information_ = new QWidget(this);
  information_->setObjectName(QStringLiteral("corvane_information"));
  auto* info = new QVBoxLayout(information_);
  info->setContentsMargins(0, 24, 0, 0);
  info->setSpacing(0);
  auto* inset = [&] {
    auto* l = new QVBoxLayout();
    l->setContentsMargins(16, 0, 16, 0);
    l->setSpacing(0);
    info->addLayout(l);
    return l;
  }();
  inset->addWidget(new EKycStepFourTitleWithPointer(QStringLiteral("TRỞ THÀNH KHÁCH HÀNG SALDRIN CORVANE"), information_));
  inset->addSpacing(16);
  inset->addWidget(new EKycMediumText(
      QStringLiteral("Để trở thành khách hàng ưu tiên chính thức- Saldrin Corvane khách hàng cần đáp ứng 1 trong số các "
                     "điều kiện sau:"),
      information_));
  inset->addSpacing(18);
  auto* intro = new QLabel(information_);
  intro->setPixmap(QPixmap(Assets::resourcePath(QStringLiteral("./assets/images/e_corvane_intro_1.png"))));
  intro->setScaledContents(true);
  intro->setFixedSize(211, 182);
  inset->addWidget(intro, 0, Qt::AlignHCenter);
  inset->addSpacing(24);
  inset->addLayout(tileRow(0, information_));
  inset->addSpacing(16);
  inset->addLayout(tileRow(2, information_));
  info->addSpacing(12);

  // Grey lead text, then the link in the host colour, underlined and in italics.
  StepFourText::Style base;
  base.size = 12;
  base.colour = Qt::black;
  base.wrap = true;
  link_ = StepFourText::label(QString(), base, information_);
  link_->setObjectName(QStringLiteral("corvane_conditions_link"));
  link_->setTextFormat(Qt::RichText);
  link_->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  link_->setText(
      QStringLiteral("<span style=\"color:%1\">%2</span><a href=\"%3\" style=\"color:%4; text-decoration:underline; "
                     "font-style:italic\">tại đây</a>")
          .arg(EKycPalette::color(EKycPalette::kMediumGrey).name(),
               QStringLiteral("Và một số điều kiện khác theo quy định của Saldrin theo từng thời kỳ, tham khảo "),
               kConditionsLink, QColor::fromRgba(AppConfig::instance().getColor()).name()));
  connect(link_, &QLabel::linkActivated, this, [this](const QString& target) {
    if (target == kConditionsLink) openSupportLink();
  });
  auto* linkRow = new QHBoxLayout();
  linkRow->setContentsMargins(28, 0, 16, 0);
  linkRow->addWidget(link_);
  info->addLayout(linkRow);
  column->addWidget(information_);
  refresh();
}

void EKycCorvaneInfo::refresh() {
  // Follows the state object's tier; a toggle left showing another tier (the state set back by
  // a new catalogue or a new visit) would contradict the page.
  const int tier = lookupState<EKycStepFourNotifier>().selectedIndexOpenOrlentOrCorvane();
  information_->setVisible(tier == 1);
  toggle_->showTier(tier);
}

bool EKycCorvaneInfo::isPremiumInformationShown() const { return !information_->isHidden(); }

void EKycCorvaneInfo::openSupportLink() {
  StepFourLinks::openAddress(this, ModuleSettings::current().premiumConditionsUrl, StepFourLinks::kLinkNotFound);
}
