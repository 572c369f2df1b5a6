#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "apis/models/response/province_response_model.h"
#include "step_four/components/searchable_list/ekyc_searchable_list.h"
#include "step_four/components/searchable_list/ekyc_searchable_list_model.h"

class QGridLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

// Pieces shared by the address and branch choosers.
namespace ChooserParts {

inline const QString kUnset = QStringLiteral("Chọn ...");
inline const QString kLoading = QStringLiteral("Đang tải ...");
inline const QString kRequired = QStringLiteral("Vui lòng nhập trường này");
constexpr int kErrorGap = 8;

// A level's selector: a rounded box 48 high with the chosen name (or "Chọn ...") and the arrow.
class Selector : public QAbstractButton {
  Q_OBJECT
 public:
  explicit Selector(const QString& label, QWidget* parent = nullptr);
  void setLabel(const QString& label);
  QString label() const { return text(); }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  static constexpr int kHeight = 48;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// One level of a chooser: the chosen code and name, both "" while unset.
struct Level {
  QString code;
  QString name;
  QString label() const { return name.isEmpty() ? kUnset : name; }
  static Level of(const EKycSearchableListModel& item) { return {item.code(), item.name()}; }
};

// A level's code that a build brings, changed since the build before and not the one the chooser
// shows: a pick for the same stored choice made on a chooser the page has replaced since.
inline bool isStoredPick(const QString& was, const QString& now, const Level& shown) {
  return now != was && !now.isEmpty() && now != shown.code;
}

// Opens the pick list over `chooser` and hands a pick to `take` with the chooser, or with nullptr
// when the chooser is gone by then (the page replaced it while the list covered it).
template <class Chooser>
void openPickList(Chooser* chooser, const QList<EKycSearchableListModel>& items,
                  std::function<void(Chooser*, const EKycSearchableListModel&)> take) {
  QPointer<Chooser> self(chooser);
  EKycSearchableList::open(chooser, items,
                           [self, take = std::move(take)](std::optional<EKycSearchableListModel> picked) {
                             if (picked) take(self.data(), *picked);
                           });
}

// The row of two equal columns under the province: a label, a selector and the line under it
// in each column.
QGridLayout* twoColumns(QWidget* parent, const QString& leftTitle, const QString& rightTitle, QWidget* left,
                        QWidget* right, QWidget* leftLine = nullptr, QWidget* rightLine = nullptr);

// The grey label above a selector or field.
QLabel* fieldLabel(const QString& text, QWidget* parent);
// The red error line; `keepRoom` makes it an invisible line of the same height when hidden,
// so that two columns stay level.
QLabel* errorLine(QWidget* parent);
void showError(QLabel* line, bool shown, bool keepRoom);

// Items of the pick lists, in catalogue order.
QList<EKycSearchableListModel> provinceItems(const QList<ProvinceInfos>& provinces);
QList<EKycSearchableListModel> districtItems(const QList<ProvinceInfos>& provinces, const QString& provinceCode);
QList<EKycSearchableListModel> wardItems(const QList<ProvinceInfos>& provinces, const QString& provinceCode,
                                         const QString& districtCode);
QList<EKycSearchableListModel> branchItems(const QList<BranchInfos>& branches);

const ProvinceInfos* findProvince(const QList<ProvinceInfos>& provinces, const QString& provinceCode);
const DistrictsInfos* findDistrict(const ProvinceInfos* province, const QString& districtCode);

// The item of the record with a non-empty `code`, each level looked up by its own code over the
// whole catalogue (a later match replaces an earlier one), or none.
std::optional<EKycSearchableListModel> provinceItem(const QList<ProvinceInfos>& provinces, const QString& code);
std::optional<EKycSearchableListModel> districtItem(const QList<ProvinceInfos>& provinces, const QString& code);
std::optional<EKycSearchableListModel> wardItem(const QList<ProvinceInfos>& provinces, const QString& code);
// A branch of a non-empty `code` in the provinces' own branch lists, the last match, or none.
const BranchInfos* findBranch(const QList<ProvinceInfos>& provinces, const QString& code);
// The address of the branch `branchCode` in the own branch list of the province `provinceCode`
// (the last match), "" when there is none.
QString branchAddress(const QList<ProvinceInfos>& provinces, const QString& provinceCode, const QString& branchCode);

}  // namespace ChooserParts
