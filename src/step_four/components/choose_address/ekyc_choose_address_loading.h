#pragma once

#include <QWidget>

class QLineEdit;

// Stands in for the address chooser while the caller's data loads: the same labels and
// layout, selectors that read "Đang tải ..." and do nothing, a disabled detail field.
class EKycChooseAddressLoading : public QWidget {
  Q_OBJECT
 public:
  explicit EKycChooseAddressLoading(QWidget* parent = nullptr);

  QLineEdit* detailField() const { return detail_; }

 private:
  QLineEdit* detail_;
};
