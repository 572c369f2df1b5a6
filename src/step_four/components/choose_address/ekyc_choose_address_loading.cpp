#include "step_four/components/choose_address/ekyc_choose_address_loading.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "components/ekyc_input_box.h"
#include "step_four/components/choose_address/chooser_parts.h"

using ChooserParts::Selector;

EKycChooseAddressLoading::EKycChooseAddressLoading(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("choose_address_loading"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);  // its own height, never stretched
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(ChooserParts::fieldLabel(QStringLiteral("Tỉnh/ Thành phố"), this));
  auto* province = new Selector(ChooserParts::kLoading, this);
  column->addWidget(province);
  auto* district = new Selector(ChooserParts::kLoading, this);
  auto* ward = new Selector(ChooserParts::kLoading, this);
  QGridLayout* grid =
      ChooserParts::twoColumns(this, QStringLiteral("Quận huyện"), QStringLiteral("Phường xã"), district, ward);
  column->addLayout(grid);
  for (Selector* s : {province, district, ward}) s->setCursor(Qt::ArrowCursor);  // taps do nothing
  column->addWidget(ChooserParts::fieldLabel(QStringLiteral("Địa chỉ chi tiết"), this));
  auto* box = new EKycInputBox(this);
  detail_ = box->lineEdit();
  detail_->setPlaceholderText(QStringLiteral("Đang tải..."));
  detail_->setEnabled(false);
  column->addWidget(box);
}
