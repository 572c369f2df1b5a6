#pragma once

#include <QWidget>

// Route "/step_three": what the identity-card pictures must satisfy, the rules for using the
// account with the link to the general transaction terms, and the start of the card capture.
class EKycStepThree : public QWidget {
  Q_OBJECT
 public:
  explicit EKycStepThree(QWidget* parent = nullptr);

  // Opens the address outside the module (a PDF through the online viewer on Android).
  void openUrl(const QString& address);
  void onBackPressed();

  static inline const QString kNoPageText = QStringLiteral("Lỗi không tìm thấy trang web");

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};
