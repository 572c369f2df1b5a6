#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "step_four/components/step_four_text.h"

class EKycButtonAction;
class EKycStepFourNotifier;
class QLabel;
class QVBoxLayout;

// Frame shared by the two confirm pages: a dark grey page with a centred white card (90 % of
// the width) holding the title, a grey line, the page's paragraphs and the buttons "Xác nhận"
// (busy while the final OTP is requested) and "Hủy". An unnamed page: it has no entry in the
// routing history, and "Hủy" closes just this page.
class StepFourConfirmPage : public QWidget {
  Q_OBJECT
 public:
  StepFourConfirmPage(const QString& objectName, const QString& title, QWidget* parent = nullptr);

  EKycButtonAction* confirmButton() const { return confirm_; }
  QWidget* card() const { return card_; }

  void onConfirmPressed();
  void onCancelPressed();
  // The contract page, above this one.
  void openContract();

 protected:
  // Adds a paragraph to the card; links emit QLabel::linkActivated with their piece's link.
  QLabel* addParagraph(const QString& objectName, const QList<StepFourText::Piece>& pieces);
  void finishCard();
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

  EKycStepFourNotifier& state_;

 private:
  void refresh();

  QWidget* card_;
  QVBoxLayout* cardColumn_;
  EKycButtonAction* confirm_ = nullptr;
};
