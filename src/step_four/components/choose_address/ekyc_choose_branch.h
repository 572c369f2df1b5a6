#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

#include "apis/models/response/province_response_model.h"
#include "step_four/components/searchable_list/ekyc_searchable_list_model.h"

#include "step_four/components/choose_address/chooser_parts.h"

class QLabel;

// Province, optionally district, and a bank branch, each on the searchable list, with the
// chosen branch's address shown read-only. Built like the address chooser: the catalogue and
// the codes preselect at creation, every pick goes back through the callbacks, also from a pick
// list that closes after the chooser was replaced, and a later build's changed codes that the
// chooser does not show are taken as picks (EKycChooseAddress).
class EKycChooseBranch : public QWidget {
  Q_OBJECT
 public:
  using OnItem = std::function<void(const EKycSearchableListModel&)>;
  using OnBranch = std::function<void(const EKycSearchableListModel& item, const QString& address, const QString& name)>;
  struct Inputs {
    OnItem onProvinceSelected;
    OnItem onDistrictSelected;
    OnBranch onBranchSelected;
    QList<ProvinceInfos> provinceInfos;
    QString provinceCode;
    QString districtCode;
    QString branchCode;
    bool isErrorBranch = false;
  };

  explicit EKycChooseBranch(Inputs inputs, QWidget* parent = nullptr);

  void setInputs(Inputs inputs);

  void openCityDialog();
  void openDistrictDialog();
  void openBranchDialog();

  const QString& provinceCode() const { return province_.code; }
  const QString& districtCode() const { return district_.code; }
  const QString& branchCode() const { return branch_.code; }
  const QString& branchAddress() const { return address_; }
  QString provinceLabel() const;
  QString districtLabel() const;
  QString branchLabel() const;
  const QList<EKycSearchableListModel>& provinceList() const { return provinces_; }
  const QList<EKycSearchableListModel>& districtList() const { return districts_; }
  const QList<EKycSearchableListModel>& branchList() const { return branches_; }
  ChooserParts::Selector* provinceSelector() const { return provinceSelector_; }
  ChooserParts::Selector* districtSelector() const { return districtSelector_; }
  ChooserParts::Selector* branchSelector() const { return branchSelector_; }
  QLabel* districtSpacer() const { return districtSpacer_; }
  QLabel* branchError() const { return branchError_; }
  QWidget* addressBlock() const { return addressBlock_; }
  QLabel* addressText() const { return addressText_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  using Level = ChooserParts::Level;
  void loadCity();
  void followStoredChoice(const Inputs& before);
  void takeProvince(const EKycSearchableListModel& province);
  void takeDistrict(const EKycSearchableListModel& district);
  void takeBranch(const EKycSearchableListModel& branch, const QString& address);
  // As in EKycChooseAddress, for the province and the district.
  void openPick(const QList<EKycSearchableListModel>& items,
                void (EKycChooseBranch::*take)(const EKycSearchableListModel&), OnItem Inputs::*callback);
  void refresh();
  void nameParts();

  Inputs inputs_;
  Level province_, district_, branch_;
  QString address_;
  QList<EKycSearchableListModel> provinces_, districts_, branches_;
  ChooserParts::Selector* provinceSelector_;
  ChooserParts::Selector* districtSelector_;
  ChooserParts::Selector* branchSelector_;
  QLabel* districtSpacer_;
  QLabel* branchError_;
  QWidget* addressBlock_;
  QLabel* addressLabel_;
  QLabel* addressText_;
};
