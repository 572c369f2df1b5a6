#pragma once

#include <QWidget>

class QMovie;

// Route "/step_three_liveeness_instruction": how the face video works, and its start.
class EKycStepThreeLivenessInstruction : public QWidget {
  Q_OBJECT
 public:
  explicit EKycStepThreeLivenessInstruction(QWidget* parent = nullptr);

  void onBackPressed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};
