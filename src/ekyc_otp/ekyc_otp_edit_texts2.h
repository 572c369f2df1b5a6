#pragma once

#include <QString>
#include <QWidget>
#include <array>

class QLineEdit;
class EKycOTPEditText2;

// The six-box code input: the boxes show the state object's code, while an invisible input
// lying over them takes typing, deletion and pasting (at most six characters) and reports
// its whole text on every change.
class EKycOTPEditTexts2 : public QWidget {
  Q_OBJECT
 public:
  explicit EKycOTPEditTexts2(QWidget* parent = nullptr);

  // What the boxes show; the input keeps its own text.
  void setCode(const QString& code);
  QLineEdit* input() const { return input_; }
  EKycOTPEditText2* box(int position) const { return boxes_.at(position); }

  static constexpr int kCount = 6;
  static constexpr int kHeight = 50;

 signals:
  void textChanged(const QString& text);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QLineEdit* input_;
  std::array<EKycOTPEditText2*, kCount> boxes_{};
  bool focusedOnce_ = false;
};
