#include "step_four/components/secret_questions/ekyc_secret_questions.h"

#include <QLabel>
#include <QVBoxLayout>

#include "components/ekyc_edit_text.h"
#include "components/ekyc_medium_text.h"
#include "platform/state_registry.h"
#include "step_four/components/ekyc_step_four_title_with_icon.h"
#include "step_four/components/step_four_text.h"
#include "step_four/ekyc_step_four_notifier.h"

QList<EKycDropDownButtonModel> EKycSecretQuestions::questions() {
  return {{0, QStringLiteral("Họ và tên mẹ chủ thẻ"), QStringLiteral("SQM")},
          {1, QStringLiteral("Tên trường tiểu học của chủ thẻ"), QStringLiteral("SQS")}};
}

EKycSecretQuestions::EKycSecretQuestions(QWidget* parent)
    : QWidget(parent), state_(lookupState<EKycStepFourNotifier>()) {
  setObjectName(QStringLiteral("secret_questions"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 0);
  column->setSpacing(16);
  column->addWidget(new EKycStepFourTitleWithCard(QStringLiteral("Thông tin kích hoạt thẻ"), this));
  column->addWidget(new EKycMediumText(QStringLiteral("Lựa chọn câu hỏi bảo mật"), this));
  // A stored code other than the first question's (a return to the screen): show that question.
  const QString stored = state_.fourPointTwoRequestModel().secretQuestion;
  for (const auto& q : questions())
    if (q.value == stored) selectedIndex_ = q.id;
  chooser_ = new EKycDropDownButton(questions(), selectedIndex_, [this](std::optional<int> id) { onPicked(id); }, this);
  chooser_->setObjectName(QStringLiteral("secret_question_chooser"));
  column->addWidget(chooser_);
  answerSlot_ = new QVBoxLayout();
  answerSlot_->setContentsMargins(0, 0, 0, 0);
  answerSlot_->setSpacing(8);
  column->addLayout(answerSlot_);
  error_ = StepFourText::errorLine(QString(), this);
  error_->setObjectName(QStringLiteral("secret_answer_error"));
  answerSlot_->addWidget(error_);
  connect(&state_, &ChangeNotifier::changed, this, &EKycSecretQuestions::refresh);
  refresh();
}

void EKycSecretQuestions::onPicked(std::optional<int> id) {
  if (!id) return;
  const auto all = questions();
  if (*id < 0 || *id >= all.size()) return;
  selectedIndex_ = *id;
  chooser_->setSelectedIndex(selectedIndex_);
  state_.fourPointTwoRequestModel().secretQuestion = all.at(*id).value;
}

void EKycSecretQuestions::refresh() {
  if (state_.isLeadInfo42Loaded() && !answer_) {
    EKycEditText::Options options;
    options.title = QStringLiteral("Nhập câu trả lời");
    options.hintText = QStringLiteral("Nhập thông tin");
    options.maxLength = kAnswerMaxLength;
    // Kept as typed, blanks included.
    options.callback = [this](const QString& text) { state_.fourPointTwoRequestModel().answerQuestion = text; };
    answer_ = new EKycEditText(QStringLiteral("secret_answer_input"), state_.fourPointTwoRequestModel().answerQuestion,
                               options, this);
    answerSlot_->insertWidget(0, answer_);
  } else if (!state_.isLeadInfo42Loaded() && answer_) {
    answer_->hide();
    answer_->deleteLater();
    answer_ = nullptr;
  }
  error_->setText(state_.answerError());
  error_->setVisible(!state_.answerError().isEmpty());
}
