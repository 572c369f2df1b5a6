#include "step_four/components/choose_address/ekyc_choose_branch.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <utility>

#include "platform/base/shown_text.h"
#include "step_four/components/choose_address/chooser_parts.h"
#include "step_four/components/step_four_text.h"

using ChooserParts::Selector;

EKycChooseBranch::EKycChooseBranch(Inputs inputs, QWidget* parent) : QWidget(parent), inputs_(std::move(inputs)) {
  setObjectName(QStringLiteral("choose_branch"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);  // its own height, never stretched
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(ChooserParts::fieldLabel(QStringLiteral("Tỉnh/ Thành phố"), this));
  provinceSelector_ = new Selector(ChooserParts::kUnset, this);
  column->addWidget(provinceSelector_);

  districtSelector_ = new Selector(ChooserParts::kUnset, this);
  branchSelector_ = new Selector(ChooserParts::kUnset, this);
  districtSpacer_ = ChooserParts::errorLine(this);  // never shown: keeps the columns level
  branchError_ = ChooserParts::errorLine(this);
  QGridLayout* grid = ChooserParts::twoColumns(this, QStringLiteral("Quận huyện"), QStringLiteral("Chi nhánh"),
                                               districtSelector_, branchSelector_, districtSpacer_, branchError_);
  column->addLayout(grid);

  addressBlock_ = new QWidget(this);
  auto* addressColumn = new QVBoxLayout(addressBlock_);
  addressColumn->setContentsMargins(0, 0, 0, 0);
  addressColumn->setSpacing(8);
  addressLabel_ = ChooserParts::fieldLabel(QStringLiteral("Địa chỉ chi tiết"), addressBlock_);
  addressColumn->addWidget(addressLabel_);
  StepFourText::Style s;
  s.wrap = true;
  addressText_ = StepFourText::label(QString(), s, addressBlock_);
  addressColumn->addWidget(addressText_);
  column->addWidget(addressBlock_);

  connect(provinceSelector_, &QAbstractButton::clicked, this, &EKycChooseBranch::openCityDialog);
  connect(districtSelector_, &QAbstractButton::clicked, this, &EKycChooseBranch::openDistrictDialog);
  connect(branchSelector_, &QAbstractButton::clicked, this, &EKycChooseBranch::openBranchDialog);
  connect(this, &QObject::objectNameChanged, this, &EKycChooseBranch::nameParts);
  nameParts();
  loadCity();
  refresh();
}

void EKycChooseBranch::nameParts() {
  const QString name = objectName();
  provinceSelector_->setObjectName(name + QStringLiteral("_province"));
  districtSelector_->setObjectName(name + QStringLiteral("_district"));
  branchSelector_->setObjectName(name + QStringLiteral("_branch"));
  addressText_->setObjectName(name + QStringLiteral("_address"));
}

void EKycChooseBranch::setInputs(Inputs inputs) {
  const Inputs before = std::exchange(inputs_, std::move(inputs));
  followStoredChoice(before);
  refresh();
}

void EKycChooseBranch::loadCity() {
  const QList<ProvinceInfos>& catalogue = inputs_.provinceInfos;
  provinces_ = ChooserParts::provinceItems(catalogue);
  // Each level by its own code; the branch in the provinces' own branch lists, also without a
  // district.
  if (auto p = ChooserParts::provinceItem(catalogue, inputs_.provinceCode)) province_ = Level::of(*p);
  if (auto d = ChooserParts::districtItem(catalogue, inputs_.districtCode)) district_ = Level::of(*d);
  if (const BranchInfos* b = ChooserParts::findBranch(catalogue, inputs_.branchCode)) {
    branch_ = {b->branchCode, b->branchName};
    address_ = b->branchAddress;
  }
}

void EKycChooseBranch::followStoredChoice(const Inputs& before) {
  using ChooserParts::isStoredPick;
  const QList<ProvinceInfos>& catalogue = inputs_.provinceInfos;
  if (isStoredPick(before.provinceCode, inputs_.provinceCode, province_))
    if (auto p = ChooserParts::provinceItem(catalogue, inputs_.provinceCode)) takeProvince(*p);
  if (isStoredPick(before.districtCode, inputs_.districtCode, district_))
    if (auto d = ChooserParts::districtItem(catalogue, inputs_.districtCode)) takeDistrict(*d);
  if (isStoredPick(before.branchCode, inputs_.branchCode, branch_))
    if (const BranchInfos* b = ChooserParts::findBranch(catalogue, inputs_.branchCode))
      takeBranch({b->branchCode, b->branchName}, ChooserParts::branchAddress(catalogue, province_.code, b->branchCode));
}

void EKycChooseBranch::takeProvince(const EKycSearchableListModel& province) {
  province_ = Level::of(province);
  district_ = {};
  branch_ = {};
  address_.clear();
  districts_ = ChooserParts::districtItems(inputs_.provinceInfos, province.code());
  const ProvinceInfos* p = ChooserParts::findProvince(inputs_.provinceInfos, province.code());
  branches_ = p ? ChooserParts::branchItems(p->branchInfos) : QList<EKycSearchableListModel>();
}

void EKycChooseBranch::takeDistrict(const EKycSearchableListModel& district) {
  district_ = Level::of(district);
  branch_ = {};
  address_.clear();
  const ProvinceInfos* p = ChooserParts::findProvince(inputs_.provinceInfos, province_.code);
  const DistrictsInfos* d = ChooserParts::findDistrict(p, district.code());
  branches_ = d ? ChooserParts::branchItems(d->branchInfos) : QList<EKycSearchableListModel>();
}

void EKycChooseBranch::takeBranch(const EKycSearchableListModel& branch, const QString& address) {
  branch_ = Level::of(branch);
  address_ = address;
}

QString EKycChooseBranch::provinceLabel() const { return province_.label(); }
QString EKycChooseBranch::districtLabel() const { return district_.label(); }
QString EKycChooseBranch::branchLabel() const { return branch_.label(); }

void EKycChooseBranch::refresh() {
  provinceSelector_->setLabel(provinceLabel());
  districtSelector_->setLabel(districtLabel());
  branchSelector_->setLabel(branchLabel());
  ChooserParts::showError(districtSpacer_, false, true);
  ChooserParts::showError(branchError_, inputs_.isErrorBranch, true);
  ShownText::setPlain(addressText_, address_);
  addressBlock_->setVisible(!address_.isEmpty());
}

void EKycChooseBranch::resizeEvent(QResizeEvent* event) {
  // The label is as wide as the screen less 64, the address as wide as the screen less 32.
  if (const QWidget* screen = window()) {
    addressLabel_->setMaximumWidth(qMax(0, screen->width() - 64));
    addressText_->setMaximumWidth(qMax(0, screen->width() - 32));
  }
  QWidget::resizeEvent(event);
}

void EKycChooseBranch::openPick(const QList<EKycSearchableListModel>& items,
                                void (EKycChooseBranch::*take)(const EKycSearchableListModel&),
                                OnItem Inputs::*callback) {
  ChooserParts::openPickList<EKycChooseBranch>(
      this, items,
      [take, callback, opened = inputs_.*callback](EKycChooseBranch* self, const EKycSearchableListModel& item) {
        if (self) {
          (self->*take)(item);
          self->refresh();
        }
        if (const OnItem& report = self ? self->inputs_.*callback : opened) report(item);
      });
}

void EKycChooseBranch::openCityDialog() {
  openPick(provinces_, &EKycChooseBranch::takeProvince, &Inputs::onProvinceSelected);
}

void EKycChooseBranch::openDistrictDialog() {
  if (districts_.isEmpty()) districts_ = ChooserParts::districtItems(inputs_.provinceInfos, province_.code);
  openPick(districts_, &EKycChooseBranch::takeDistrict, &Inputs::onDistrictSelected);
}

void EKycChooseBranch::openBranchDialog() {
  if (branches_.isEmpty()) {
    const ProvinceInfos* p = ChooserParts::findProvince(inputs_.provinceInfos, province_.code);
    if (const DistrictsInfos* d = ChooserParts::findDistrict(p, district_.code))
      branches_ = ChooserParts::branchItems(d->branchInfos);
  }
  // The address is looked up in the province chosen when the list opened: the list covers the
  // chooser until the pick.
  ChooserParts::openPickList<EKycChooseBranch>(
      this, branches_,
      [opened = inputs_.onBranchSelected, catalogue = inputs_.provinceInfos, province = province_.code](
          EKycChooseBranch* self, const EKycSearchableListModel& item) {
        const QString address = ChooserParts::branchAddress(catalogue, province, item.code());
        if (self) {
          self->takeBranch(item, address);
          self->refresh();
        }
        if (const OnBranch& report = self ? self->inputs_.onBranchSelected : opened) report(item, address, item.name());
      });
}
