#include "step_four/confirm/step_four_confirm_page.h"

#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

#include "components/ekyc_button_action.h"
#include "components/ekyc_button_action_no_bg.h"
#include "helpers/app_config.h"
#include "helpers/event_helper.h"
#include "helpers/navigator_helper.h"
#include "platform/state_registry.h"
#include "step_four/ekyc_step_four_notifier.h"

namespace {

constexpr QRgb kPageFill = 0xFF4A4F54;

// Draws the white rounded card.
class Card : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(rect()), 12, 12);
  }
};

}  // namespace

StepFourConfirmPage::StepFourConfirmPage(const QString& objectName, const QString& title, QWidget* parent)
    : QWidget(parent), state_(lookupState<EKycStepFourNotifier>()), card_(new Card(this)),
      cardColumn_(new QVBoxLayout(card_)) {
  setObjectName(objectName);
  setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->addStretch(1);
  page->addWidget(card_, 0, Qt::AlignHCenter);
  page->addStretch(1);

  card_->setObjectName(objectName + QStringLiteral("_card"));
  cardColumn_->setContentsMargins(16, 20, 16, 20);
  cardColumn_->setSpacing(12);
  StepFourText::Style titleStyle;
  titleStyle.size = 18;
  titleStyle.weight = QFont::Bold;
  titleStyle.colour = StepFourText::darkGrey();
  titleStyle.wrap = true;
  QLabel* heading = StepFourText::label(title, titleStyle, card_);
  heading->setObjectName(objectName + QStringLiteral("_title"));
  heading->setAlignment(Qt::AlignCenter);
  cardColumn_->addWidget(heading);
  auto* line = new QWidget(card_);
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  QPalette pal = line->palette();
  pal.setColor(QPalette::Window, EKycPalette::color(EKycPalette::kPaleGrey));
  line->setPalette(pal);
  cardColumn_->addWidget(line);
}

QLabel* StepFourConfirmPage::addParagraph(const QString& objectName, const QList<StepFourText::Piece>& pieces) {
  StepFourText::Style s;
  s.colour = StepFourText::darkGrey();
  s.wrap = true;
  QLabel* paragraph = StepFourText::linkParagraph(pieces, s, AppConfig::instance().getColor(), card_);
  paragraph->setObjectName(objectName);
  cardColumn_->addWidget(paragraph);
  return paragraph;
}

void StepFourConfirmPage::finishCard() {
  cardColumn_->addSpacing(8);
  confirm_ = new EKycButtonAction(QStringLiteral("Xác nhận"), true, false, [this] { onConfirmPressed(); }, card_);
  confirm_->setObjectName(objectName() + QStringLiteral("_ok"));
  cardColumn_->addWidget(confirm_);
  auto* cancel = new EKycButtonActionNoBg(QStringLiteral("Hủy"), [this] { onCancelPressed(); }, card_);
  cancel->setObjectName(objectName() + QStringLiteral("_cancel"));
  cardColumn_->addWidget(cancel);
  connect(&state_, &ChangeNotifier::changed, this, &StepFourConfirmPage::refresh);
  refresh();
}

void StepFourConfirmPage::refresh() {
  if (confirm_) confirm_->setLoading(state_.isRegisteringOtp());
}

void StepFourConfirmPage::onConfirmPressed() {
  EventHelper::registerEventOnly(QStringLiteral("REGISTER_eKYC_TNC_SUCCESS"));
  state_.registerOTPFinalStep(this);
}

void StepFourConfirmPage::onCancelPressed() {
  EventHelper::registerEventOnly(QStringLiteral("REGISTER_eKYC_TNC_BACK"));
  // Only this page closes, even with a toast above it.
  NavigatorHelper::removePage(this);
}

void StepFourConfirmPage::openContract() { NavigatorHelper::pushNamed(this, QStringLiteral("/ekyc_contract")); }

void StepFourConfirmPage::resizeEvent(QResizeEvent* event) {
  card_->setFixedWidth(qRound(width() * 0.9));
  QWidget::resizeEvent(event);
}

void StepFourConfirmPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), EKycPalette::color(kPageFill));
}
