#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <functional>

// The tier toggle of the premium block: a pill in the host colour split into "ORLENT" (0,
// the standard tier) and "eCORVANE" (1, the premium tier). It starts at 0; a tap chooses a
// half and reports the index (again on the chosen half); showTier only shows one.
class EKycECorvaneButtons : public QWidget {
  Q_OBJECT
 public:
  using OnChanged = std::function<void(int index)>;

  explicit EKycECorvaneButtons(OnChanged onChanged, QWidget* parent = nullptr);

  int selectedIndex() const { return selectedIndex_; }
  // Shows `index` as chosen without reporting it.
  void showTier(int index);
  QAbstractButton* half(int index) const { return halves_[index]; }

  static constexpr int kWidth = 294;
  static constexpr int kHalfWidth = 146;
  static constexpr int kHalfHeight = 40;
  static constexpr qreal kRadius = 36;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void select(int index);
  void showChoice();

  OnChanged onChanged_;
  int selectedIndex_ = 0;
  QAbstractButton* halves_[2];
};
