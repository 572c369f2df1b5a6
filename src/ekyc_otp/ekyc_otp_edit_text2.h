#pragma once

#include <QString>
#include <QWidget>

// One code box: a rounded light-grey tile showing the code's character at its position.
class EKycOTPEditText2 : public QWidget {
  Q_OBJECT
 public:
  EKycOTPEditText2(int position, const QString& code, QWidget* parent = nullptr);

  void setCode(const QString& code);
  // The character shown, "" when the code is shorter than position + 1.
  QString shownText() const;
  int position() const { return position_; }

  QSize sizeHint() const override { return {kWidth, kHeight}; }

  static constexpr int kWidth = 46;
  static constexpr int kHeight = 50;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int position_;
  QString code_;
};
