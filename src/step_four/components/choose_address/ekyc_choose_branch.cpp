#include "step_four/components/choose_address/ekyc_choose_branch.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "helpers/shown_text.h"
#include "step_four/components/choose_address/chooser_parts.h"
#include "step_four/components/searchable_list/ekyc_searchable_list.h"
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
  inputs_ = std::move(inputs);
  refresh();
}

void EKycChooseBranch::loadCity() {
  const QList<ProvinceInfos>& catalogue = inputs_.provinceInfos;
  provinces_ = ChooserParts::provinceItems(catalogue);
  // Each level by its own code; the branch in the provinces' own branch lists, also without a
  // district; a later match replaces an earlier one.
  for (const ProvinceInfos& p : catalogue) {
    if (!inputs_.provinceCode.isEmpty() && p.provinceCode == inputs_.provinceCode)
      province_ = {p.provinceCode, p.provinceName};
    if (!inputs_.districtCode.isEmpty())
      for (const DistrictsInfos& d : p.districtsInfos)
        if (d.districtCode == inputs_.districtCode) district_ = {d.districtCode, d.districtName};
    if (!inputs_.branchCode.isEmpty())
      for (const BranchInfos& b : p.branchInfos)
        if (b.branchCode == inputs_.branchCode) {
          branch_ = {b.branchCode, b.branchName};
          address_ = b.branchAddress;
        }
  }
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

const QList<BranchInfos>* EKycChooseBranch::provinceBranches() const {
  const ProvinceInfos* p = ChooserParts::findProvince(inputs_.provinceInfos, province_.code);
  return p ? &p->branchInfos : nullptr;
}

void EKycChooseBranch::openCityDialog() {
  QPointer<EKycChooseBranch> self(this);
  EKycSearchableList::open(this, provinces_, [self](std::optional<EKycSearchableListModel> picked) {
    if (!self || !picked) return;
    self->province_ = {picked->code(), picked->name()};
    self->district_ = {};
    self->branch_ = {};
    self->address_.clear();
    self->districts_ = ChooserParts::districtItems(self->inputs_.provinceInfos, picked->code());
    const QList<BranchInfos>* all = self->provinceBranches();
    self->branches_ = all ? ChooserParts::branchItems(*all) : QList<EKycSearchableListModel>();
    self->refresh();
    if (self->inputs_.onProvinceSelected) self->inputs_.onProvinceSelected(*picked);
  });
}

void EKycChooseBranch::openDistrictDialog() {
  if (districts_.isEmpty()) districts_ = ChooserParts::districtItems(inputs_.provinceInfos, province_.code);
  QPointer<EKycChooseBranch> self(this);
  EKycSearchableList::open(this, districts_, [self](std::optional<EKycSearchableListModel> picked) {
    if (!self || !picked) return;
    self->district_ = {picked->code(), picked->name()};
    self->branch_ = {};
    self->address_.clear();
    const ProvinceInfos* p = ChooserParts::findProvince(self->inputs_.provinceInfos, self->province_.code);
    const DistrictsInfos* d = ChooserParts::findDistrict(p, picked->code());
    self->branches_ = d ? ChooserParts::branchItems(d->branchInfos) : QList<EKycSearchableListModel>();
    self->refresh();
    if (self->inputs_.onDistrictSelected) self->inputs_.onDistrictSelected(*picked);
  });
}

void EKycChooseBranch::openBranchDialog() {
  if (branches_.isEmpty()) {
    const ProvinceInfos* p = ChooserParts::findProvince(inputs_.provinceInfos, province_.code);
    if (const DistrictsInfos* d = ChooserParts::findDistrict(p, district_.code))
      branches_ = ChooserParts::branchItems(d->branchInfos);
  }
  QPointer<EKycChooseBranch> self(this);
  EKycSearchableList::open(this, branches_, [self](std::optional<EKycSearchableListModel> picked) {
    if (!self || !picked) return;
    self->branch_ = {picked->code(), picked->name()};
    QString address;
    if (const QList<BranchInfos>* all = self->provinceBranches())
      for (const BranchInfos& b : *all)
        if (b.branchCode == picked->code()) address = b.branchAddress;
    self->address_ = address;
    self->refresh();
    if (self->inputs_.onBranchSelected) self->inputs_.onBranchSelected(*picked, address, picked->name());
  });
}
