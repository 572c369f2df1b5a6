/*
 * Asks a yes/no question and writes the answer to the shared step-four state. The constructor
 * reads the current answer and error from that state, and pick() changes them there without
 * touching the widget. A change to the error line therefore shows when the widget is next built.
 */
#include "step_four/components/open_virtual_card/ekyc_open_virtual_card.h"

#include <QLabel>
#include <QVBoxLayout>

#include "components/ekyc_medium_text.h"
#include "platform/state_registry.h"
#include "step_four/components/checked_buttons/ekyc_checked_buttons.h"
#include "step_four/components/step_four_text.h"
#include "step_four/ekyc_step_four_notifier.h"

// The order matters: pick() takes index 0 as yes, so swapping the entries would reverse the stored
// answer.
QList<EKycCheckedButtonModel> EKycOpenVirtualCard::options() {
  return {{0, QStringLiteral("Có"), QStringLiteral("true")}, {1, QStringLiteral("Không"), QStringLiteral("false")}};
}

// Keeps the request flag and the remembered answer in step: index 0 stores true, any other index
// false. The flag is written first, so whatever the setters below set off already sees the new
// value.
void EKycOpenVirtualCard::pick(int index) {
  auto& state = lookupState<EKycStepFourNotifier>();
  state.fourPointTwoRequestModel().isRegisterCardVirtual = index == 0;
  state.setOpenVirtualCard(index);
  state.setErrorVirtualCard();
}

EKycOpenVirtualCard::EKycOpenVirtualCard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("open_virtual_card"));
  const auto& state = lookupState<EKycStepFourNotifier>();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* question = new EKycMediumText(QStringLiteral("Tôi muốn nhận thêm thẻ phi vật lý (Thẻ ảo) không?"), this);
  auto* questionRow = new QVBoxLayout();
  questionRow->setContentsMargins(16, 0, 0, 0);
  questionRow->addWidget(question);
  column->addLayout(questionRow);
  column->addSpacing(16);
  // The callback captures nothing and goes to the static pick(), so it does not depend on this
  // widget, which a redraw may replace. The current answer is handed in as the starting selection.
  buttons_ = new EKycCheckedButtons(options(), [](const EKycCheckedButtonModel& m) { pick(m.index); },
                                    state.openVirtualCard(), this);
  buttons_->setObjectName(QStringLiteral("virtual_card"));
  auto* buttonsRow = new QVBoxLayout();
  buttonsRow->setContentsMargins(16, 0, 16, 0);
  buttonsRow->addWidget(buttons_);
  column->addLayout(buttonsRow);
  // Without an error neither the line nor its spacing is added, and errorLine() returns null.
  if (!state.errorVirtualCard().isEmpty()) {
    column->addSpacing(8);
    error_ = StepFourText::errorLine(state.errorVirtualCard(), this);
    error_->setObjectName(QStringLiteral("virtual_card_error"));
    auto* errorRow = new QVBoxLayout();
    errorRow->setContentsMargins(16, 0, 0, 0);
    errorRow->addWidget(error_);
    column->addLayout(errorRow);
  }
}
