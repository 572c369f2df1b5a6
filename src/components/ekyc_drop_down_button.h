#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;

// One choice of a drop-down: the id reported on a pick, the title shown, the back-end code.
struct EKycDropDownButtonModel {
  int id = 0;
  QString title;
  QString value;
};

// A light grey rounded box holding a drop-down list with the arrow picture at its right end.
// A pick reports the item's id; the shown item changes only when the screen sets a new index.
class EKycDropDownButton : public QWidget {
  Q_OBJECT
 public:
  using OnChanged = std::function<void(std::optional<int> id)>;

  EKycDropDownButton(QList<EKycDropDownButtonModel> items, int selectedIndex, OnChanged onChanged,
                     QWidget* parent = nullptr);

  void setItems(QList<EKycDropDownButtonModel> items, int selectedIndex);
  void setSelectedIndex(int selectedIndex);
  void setOnChanged(OnChanged onChanged) { onChanged_ = std::move(onChanged); }

  const QList<EKycDropDownButtonModel>& items() const { return items_; }
  int selectedIndex() const { return selectedIndex_; }
  QString shownTitle() const;
  QComboBox* comboBox() const { return combo_; }

  static constexpr qreal kRadius = 5;
  static constexpr int kArrowSize = 14;
  static constexpr int kListMargin = 82;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void onActivated(int index);
  void fillCombo();
  void updateListWidth();

  QList<EKycDropDownButtonModel> items_;
  int selectedIndex_;
  OnChanged onChanged_;
  QComboBox* combo_;
};
