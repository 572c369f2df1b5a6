#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class EKycButtonAction;
class QLabel;

// Stands where a page's data could not be loaded: a line that says so and "Thử lại", whose
// press loads it again. The button is named after the block, with "_retry".
class EKycLoadFailed : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kDataNotLoaded = QStringLiteral("Không tải được dữ liệu.");
  static inline const QString kCardsNotLoaded = QStringLiteral("Không tải được danh sách thẻ.");
  static inline const QString kRetry = QStringLiteral("Thử lại");

  EKycLoadFailed(const QString& text, std::function<void()> onRetry, QWidget* parent = nullptr);

  QString text() const;
  EKycButtonAction* retryButton() const { return retry_; }

 private:
  QLabel* line_;
  EKycButtonAction* retry_;
};
