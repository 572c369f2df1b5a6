#pragma once

#include <QWidget>

class QMovie;

// Route "/step_three_liveeness_instruction": how the face video works, and its start. Its
// animation rests while the pages after it cover it.
class EKycStepThreeLivenessInstruction : public QWidget {
  Q_OBJECT
 public:
  explicit EKycStepThreeLivenessInstruction(QWidget* parent = nullptr);

  void onBackPressed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QMovie* movie_ = nullptr;
};
