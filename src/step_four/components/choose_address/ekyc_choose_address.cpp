#include "step_four/components/choose_address/ekyc_choose_address.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <utility>

#include "components/ekyc_input_box.h"
#include "components/limited_input.h"
#include "step_four/components/choose_address/chooser_parts.h"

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
  detailLimit_ = new LimitedInput(detail_, kDetailMaxLength);
  detail_->installEventFilter(this);
  column->addWidget(box);
  addressError_ = ChooserParts::errorLine(this);
  column->addWidget(addressError_);

  connect(provinceSelector_, &QAbstractButton::clicked, this, &EKycChooseAddress::openCityDialog);
  connect(districtSelector_, &QAbstractButton::clicked, this, &EKycChooseAddress::openDistrictDialog);
  connect(wardSelector_, &QAbstractButton::clicked, this, &EKycChooseAddress::openWardDialog);
  connect(detailLimit_, &LimitedInput::edited, this, [this](const QString& text) {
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
  const Inputs before = std::exchange(inputs_, std::move(inputs));
  followStoredChoice(before);
  refresh();
}

void EKycChooseAddress::loadCity() {
  const QList<ProvinceInfos>& catalogue = inputs_.provinceInfos;
  provinces_ = ChooserParts::provinceItems(catalogue);
  // Each level by its own code over the whole catalogue; a ward only with a district code.
  if (auto p = ChooserParts::provinceItem(catalogue, inputs_.provinceCode)) province_ = Level::of(*p);
  if (inputs_.districtCode.isEmpty()) return;
  if (auto d = ChooserParts::districtItem(catalogue, inputs_.districtCode)) district_ = Level::of(*d);
  if (auto w = ChooserParts::wardItem(catalogue, inputs_.wardCode)) ward_ = Level::of(*w);
}

void EKycChooseAddress::followStoredChoice(const Inputs& before) {
  using ChooserParts::isStoredPick;
  const QList<ProvinceInfos>& catalogue = inputs_.provinceInfos;
  if (isStoredPick(before.provinceCode, inputs_.provinceCode, province_))
    if (auto p = ChooserParts::provinceItem(catalogue, inputs_.provinceCode)) takeProvince(*p);
  if (isStoredPick(before.districtCode, inputs_.districtCode, district_))
    if (auto d = ChooserParts::districtItem(catalogue, inputs_.districtCode)) takeDistrict(*d);
  if (isStoredPick(before.wardCode, inputs_.wardCode, ward_))
    if (auto w = ChooserParts::wardItem(catalogue, inputs_.wardCode)) takeWard(*w);
}

void EKycChooseAddress::takeProvince(const EKycSearchableListModel& province) {
  province_ = Level::of(province);
  district_ = {};
  ward_ = {};
  districts_ = ChooserParts::districtItems(inputs_.provinceInfos, province.code());
  wards_.clear();
}

void EKycChooseAddress::takeDistrict(const EKycSearchableListModel& district) {
  district_ = Level::of(district);
  ward_ = {};
  wards_ = ChooserParts::wardItems(inputs_.provinceInfos, province_.code, district.code());
}

const QString& EKycChooseAddress::detailAddress() const { return detailLimit_->value(); }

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
  if (detailLimit_->value() != inputs_.detailAddress) detailLimit_->setValue(inputs_.detailAddress);
}

void EKycChooseAddress::takeWard(const EKycSearchableListModel& ward) { ward_ = Level::of(ward); }

void EKycChooseAddress::openPick(const QList<EKycSearchableListModel>& items,
                                 void (EKycChooseAddress::*take)(const EKycSearchableListModel&),
                                 OnItem Inputs::*callback) {
  ChooserParts::openPickList<EKycChooseAddress>(
      this, items,
      [take, callback, opened = inputs_.*callback](EKycChooseAddress* self, const EKycSearchableListModel& item) {
        if (self) {
          (self->*take)(item);
          self->refresh();
        }
        if (const OnItem& report = self ? self->inputs_.*callback : opened) report(item);
      });
}

void EKycChooseAddress::openCityDialog() {
  openPick(provinces_, &EKycChooseAddress::takeProvince, &Inputs::onProvinceSelected);
}

void EKycChooseAddress::openDistrictDialog() {
  if (districts_.isEmpty()) districts_ = ChooserParts::districtItems(inputs_.provinceInfos, province_.code);
  openPick(districts_, &EKycChooseAddress::takeDistrict, &Inputs::onDistrictSelected);
}

void EKycChooseAddress::openWardDialog() {
  if (wards_.isEmpty()) wards_ = ChooserParts::wardItems(inputs_.provinceInfos, province_.code, district_.code);
  openPick(wards_, &EKycChooseAddress::takeWard, &Inputs::onWardSelected);
}

bool EKycChooseAddress::eventFilter(QObject* watched, QEvent* event) {
  if (watched == detail_ && event->type() == QEvent::FocusOut && inputs_.onDetailAddressFocusLost)
    inputs_.onDetailAddressFocusLost();
  return QWidget::eventFilter(watched, event);
}
