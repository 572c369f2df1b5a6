#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

#include "apis/models/response/province_response_model.h"
#include "step_four/components/searchable_list/ekyc_searchable_list_model.h"

#include "step_four/components/choose_address/chooser_parts.h"
#include "step_four/field_limits.h"

class LimitedInput;
class QLabel;
class QLineEdit;

// Province, district and ward, each picked on the searchable list, and the detail address.
// Every pick and keystroke goes back through the callbacks; the caller stores the values and
// sets the error flags. The catalogue and the codes preselect when the chooser is created;
// later inputs change the error lines, the detail text and the catalogue that district and
// ward lists are built from afterwards.
//
// A pick belongs to the person, not to the chooser: a pick list that closes after its chooser
// was replaced (the page rebuilt while the list covered it) still reports its pick through the
// callbacks it was opened with, so they must reach the caller's state, not the caller's widgets.
// The chooser then on the page shows it: a code that a later build brings, changed since the
// build before and not the one shown, is taken as if picked here.
class EKycChooseAddress : public QWidget {
  Q_OBJECT
 public:
  using OnItem = std::function<void(const EKycSearchableListModel&)>;
  struct Inputs {
    std::function<void()> onDetailAddressFocusLost;
    std::function<void(const QString&)> onDetailAddressChanged;
    OnItem onProvinceSelected;
    OnItem onDistrictSelected;
    OnItem onWardSelected;
    QList<ProvinceInfos> provinceInfos;
    QString provinceCode;
    QString districtCode;
    QString wardCode;
    QString detailAddress;
    bool isErrorProvince = false;
    bool isErrorDistrict = false;
    bool isErrorWard = false;
    bool isErrorAddress = false;
  };

  // What the person may type into the detail field; a given detail address is kept whole.
  static constexpr int kDetailMaxLength = StepFourFieldLimits::kDetailAddress;

  explicit EKycChooseAddress(Inputs inputs, QWidget* parent = nullptr);

  // The caller's next build: new callbacks, catalogue, error flags and detail text.
  void setInputs(Inputs inputs);

  void openCityDialog();
  void openDistrictDialog();
  void openWardDialog();

  const QString& provinceCode() const { return province_.code; }
  const QString& districtCode() const { return district_.code; }
  const QString& wardCode() const { return ward_.code; }
  QString provinceLabel() const;
  QString districtLabel() const;
  QString wardLabel() const;
  const QList<EKycSearchableListModel>& provinceList() const { return provinces_; }
  const QList<EKycSearchableListModel>& districtList() const { return districts_; }
  const QList<EKycSearchableListModel>& wardList() const { return wards_; }
  QLineEdit* detailField() const { return detail_; }
  // The detail address given, or as the person edited it.
  const QString& detailAddress() const;
  ChooserParts::Selector* provinceSelector() const { return provinceSelector_; }
  ChooserParts::Selector* districtSelector() const { return districtSelector_; }
  ChooserParts::Selector* wardSelector() const { return wardSelector_; }
  QLabel* provinceError() const { return provinceError_; }
  QLabel* districtError() const { return districtError_; }
  QLabel* wardError() const { return wardError_; }
  QLabel* addressError() const { return addressError_; }
  bool isErrorShown(QLabel* line) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using Level = ChooserParts::Level;
  void loadCity();
  void followStoredChoice(const Inputs& before);
  void takeProvince(const EKycSearchableListModel& province);
  void takeDistrict(const EKycSearchableListModel& district);
  void takeWard(const EKycSearchableListModel& ward);
  // Opens the pick list of a level: a pick is taken while the chooser lives and reported through
  // the level's callback, the chooser's own while it lives, else the one the list was opened with.
  void openPick(const QList<EKycSearchableListModel>& items,
                void (EKycChooseAddress::*take)(const EKycSearchableListModel&), OnItem Inputs::*callback);
  void refresh();
  void nameParts();

  Inputs inputs_;
  Level province_, district_, ward_;
  QList<EKycSearchableListModel> provinces_, districts_, wards_;
  ChooserParts::Selector* provinceSelector_;
  ChooserParts::Selector* districtSelector_;
  ChooserParts::Selector* wardSelector_;
  QLabel* provinceError_;
  QLabel* districtError_;
  QLabel* wardError_;
  QLabel* addressError_;
  QLineEdit* detail_;
  LimitedInput* detailLimit_;
};
