#include "step_four/components/choose_address/ekyc_choose_address.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "components/ekyc_input_box.h"
#include "step_four/components/choose_address/chooser_parts.h"
#include "step_four/components/searchable_list/ekyc_searchable_list.h"

using ChooserParts::Selector;

EKycChooseAddress::EKycChooseAddress(Inputs inputs, QWidget* parent) : QWidget(parent), inputs_(std::move(inputs)) {
  setObjectName(QStringLiteral("choose_address"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);  // its own height, never stretched
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  column->addWidget(ChooserParts::fieldLabel(QStringLiteral("Tỉnh/ Thành phố"), this));
  provinceSelector_ = new Selector(ChooserParts::kUnset, this);
  column->addWidget(provinceSelector_);
  provinceError_ = ChooserParts::errorLine(this);
  column->addWidget(provinceError_);

  districtSelector_ = new Selector(ChooserParts::kUnset, this);
  wardSelector_ = new Selector(ChooserParts::kUnset, this);
  districtError_ = ChooserParts::errorLine(this);
  wardError_ = ChooserParts::errorLine(this);
  QGridLayout* grid = ChooserParts::twoColumns(this, QStringLiteral("Quận huyện"), QStringLiteral("Phường xã"),
                                               districtSelector_, wardSelector_, districtError_, wardError_);
  column->addLayout(grid);

  column->addWidget(ChooserParts::fieldLabel(QStringLiteral("Địa chỉ chi tiết"), this));
  auto* box = new EKycInputBox(this);
  detail_ = box->lineEdit();
  detail_->setPlaceholderText(QStringLiteral("Nhập địa chỉ chi tiết"));
  detail_->setMaxLength(kDetailMaxLength);
  detail_->installEventFilter(this);
  column->addWidget(box);
  addressError_ = ChooserParts::errorLine(this);
  column->addWidget(addressError_);

  connect(provinceSelector_, &QAbstractButton::clicked, this, &EKycChooseAddress::openCityDialog);
  connect(districtSelector_, &QAbstractButton::clicked, this, &EKycChooseAddress::openDistrictDialog);
  connect(wardSelector_, &QAbstractButton::clicked, this, &EKycChooseAddress::openWardDialog);
  connect(detail_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (inputs_.onDetailAddressChanged) inputs_.onDetailAddressChanged(text);
  });
  connect(this, &QObject::objectNameChanged, this, &EKycChooseAddress::nameParts);
  nameParts();
  loadCity();
  refresh();
}

void EKycChooseAddress::nameParts() {
  const QString name = objectName();
  provinceSelector_->setObjectName(name + QStringLiteral("_province"));
  districtSelector_->setObjectName(name + QStringLiteral("_district"));
  wardSelector_->setObjectName(name + QStringLiteral("_ward"));
  detail_->setObjectName(name + QStringLiteral("_detail"));
}

void EKycChooseAddress::setInputs(Inputs inputs) {
  inputs_ = std::move(inputs);
  refresh();
}

void EKycChooseAddress::loadCity() {
  const QList<ProvinceInfos>& catalogue = inputs_.provinceInfos;
  provinces_ = ChooserParts::provinceItems(catalogue);
  // Each level by its own code over the whole catalogue; a later match replaces an earlier one.
  for (const ProvinceInfos& p : catalogue) {
    if (!inputs_.provinceCode.isEmpty() && p.provinceCode == inputs_.provinceCode)
      province_ = {p.provinceCode, p.provinceName};
    if (inputs_.districtCode.isEmpty()) continue;
    for (const DistrictsInfos& d : p.districtsInfos) {
      if (d.districtCode == inputs_.districtCode) district_ = {d.districtCode, d.districtName};
      if (inputs_.wardCode.isEmpty()) continue;
      for (const WardsInfos& w : d.wardsInfos)
        if (w.wardCode == inputs_.wardCode) ward_ = {w.wardCode, w.wardName};
    }
  }
}

QString EKycChooseAddress::provinceLabel() const { return province_.label(); }
QString EKycChooseAddress::districtLabel() const { return district_.label(); }
QString EKycChooseAddress::wardLabel() const { return ward_.label(); }

bool EKycChooseAddress::isErrorShown(QLabel* line) const {
  return line->isVisible() && line->palette().color(QPalette::WindowText).alpha() > 0;
}

void EKycChooseAddress::refresh() {
  provinceSelector_->setLabel(provinceLabel());
  districtSelector_->setLabel(districtLabel());
  wardSelector_->setLabel(wardLabel());
  ChooserParts::showError(provinceError_, inputs_.isErrorProvince, false);
  // The two columns keep their lines level: an empty line stands in for a hidden error.
  ChooserParts::showError(districtError_, inputs_.isErrorDistrict, true);
  ChooserParts::showError(wardError_, inputs_.isErrorWard, true);
  ChooserParts::showError(addressError_, inputs_.isErrorAddress, false);
  if (detail_->text() != inputs_.detailAddress) detail_->setText(inputs_.detailAddress);
}

void EKycChooseAddress::openCityDialog() {
  QPointer<EKycChooseAddress> self(this);
  EKycSearchableList::open(this, provinces_, [self](std::optional<EKycSearchableListModel> picked) {
    if (!self || !picked) return;
    self->province_ = {picked->code(), picked->name()};
    self->district_ = {};
    self->ward_ = {};
    self->districts_ = ChooserParts::districtItems(self->inputs_.provinceInfos, picked->code());
    self->wards_.clear();
    self->refresh();
    if (self->inputs_.onProvinceSelected) self->inputs_.onProvinceSelected(*picked);
  });
}

void EKycChooseAddress::openDistrictDialog() {
  if (districts_.isEmpty()) districts_ = ChooserParts::districtItems(inputs_.provinceInfos, province_.code);
  QPointer<EKycChooseAddress> self(this);
  EKycSearchableList::open(this, districts_, [self](std::optional<EKycSearchableListModel> picked) {
    if (!self || !picked) return;
    self->district_ = {picked->code(), picked->name()};
    self->ward_ = {};
    self->wards_ = ChooserParts::wardItems(self->inputs_.provinceInfos, self->province_.code, picked->code());
    self->refresh();
    if (self->inputs_.onDistrictSelected) self->inputs_.onDistrictSelected(*picked);
  });
}

void EKycChooseAddress::openWardDialog() {
  if (wards_.isEmpty()) wards_ = ChooserParts::wardItems(inputs_.provinceInfos, province_.code, district_.code);
  QPointer<EKycChooseAddress> self(this);
  EKycSearchableList::open(this, wards_, [self](std::optional<EKycSearchableListModel> picked) {
    if (!self || !picked) return;
    self->ward_ = {picked->code(), picked->name()};
    self->refresh();
    if (self->inputs_.onWardSelected) self->inputs_.onWardSelected(*picked);
  });
}

bool EKycChooseAddress::eventFilter(QObject* watched, QEvent* event) {
  if (watched == detail_ && event->type() == QEvent::FocusOut && inputs_.onDetailAddressFocusLost)
    inputs_.onDetailAddressFocusLost();
  return QWidget::eventFilter(watched, event);
}
