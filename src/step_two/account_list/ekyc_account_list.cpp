#include "step_two/account_list/ekyc_account_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "components/ekyc_palette.h"
#include "helpers/shown_text.h"
#include "platform/base/assets.h"
#include "platform/fonts.h"
#include "platform/state_registry.h"
#include "step_two/account_list/ekyc_account_list_button.h"
#include "step_two/ekyc_step_two_notifier.h"
#include "utils/amount_format.h"

namespace {

constexpr QRgb kHeaderFill = 0xFFF3F4F5;

QLabel* label(const QString& text, const QString& family, qreal size, QRgb colour, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setFont(Fonts::font(family, size));
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, EKycPalette::color(colour));
  l->setPalette(pal);
  l->setAlignment(Qt::AlignCenter);
  return l;
}

// The header's grey band with its top corners rounded like the frame.
class HeaderBand : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const qreal k = EKycAccountList::kRadius - 1;
    QPainterPath path;
    path.moveTo(r.left(), r.bottom() + 1);
    path.lineTo(r.left(), r.top() + k);
    path.quadTo(r.topLeft(), QPointF(r.left() + k, r.top()));
    path.lineTo(r.right() + 1 - k, r.top());
    path.quadTo(QPointF(r.right() + 1, r.top()), QPointF(r.right() + 1, r.top() + k));
    path.lineTo(r.right() + 1, r.bottom() + 1);
    path.closeSubpath();
    p.fillPath(path, EKycPalette::color(kHeaderFill));
  }
};

}  // namespace

EKycAccountList::EKycAccountList(QWidget* parent)
    : QWidget(parent), state_(lookupState<EKycStepTwoNotifier>()), column_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("step_two_account_list"));
  column_->setContentsMargins(1, 1, 1, 1);
  column_->setSpacing(0);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(&state_, &ChangeNotifier::changed, this, &EKycAccountList::rebuild);
  rebuild();
}

// A text that is not a number is the server's own: cut before it is laid out.
QString EKycAccountList::amountText(const QString& amount) { return ShownText::cut(AmountFormat::withBlanks(amount)); }

QString EKycAccountList::feeLine(const QString& fee) {
  if (fee == QLatin1String("0")) return QStringLiteral("Miễn phí");
  return amountText(fee) + QStringLiteral(" VND");
}

QString EKycAccountList::originalFeeLine(const QString& feeOrigional) {
  return amountText(feeOrigional) + QStringLiteral(" VND");
}

void EKycAccountList::rebuild() {
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Deleted later: the press that led here may still be running in it.
      w->hide();
      for (QWidget* named : w->findChildren<QWidget*>()) named->setObjectName(QString());
      w->deleteLater();
    }
    delete item;
  }
  const QList<EKycAccountListModel>& accounts = state_.accountList();
  if (accounts.isEmpty()) {
    setVisible(false);
    return;
  }
  column_->addWidget(makeHeader());
  const int length = state_.getCurrentSelectedAccountLength();
  for (const EKycAccountListModel& model : accounts)
    if (model.accountLength == length) column_->addWidget(makeRow(model, model.index >= accounts.size() - 1));
  setVisible(true);
  updateGeometry();
}

QWidget* EKycAccountList::makeHeader() {
  auto* header = new HeaderBand(this);
  header->setFixedHeight(kHeaderHeight);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  const QString family = QStringLiteral("svn_gilroy_semibold");
  row->addWidget(label(QStringLiteral("Số tài khoản"), family, 12, EKycPalette::kMediumGrey, header), 1);
  row->addWidget(label(QStringLiteral("Phí đăng ký"), family, 12, EKycPalette::kMediumGrey, header), 1);
  QLabel* choice = label(QStringLiteral("Lựa chọn"), family, 12, EKycPalette::kMediumGrey, header);
  choice->setFixedWidth(kChoiceWidth);
  row->addWidget(choice);
  return header;
}

QWidget* EKycAccountList::makeRow(const EKycAccountListModel& model, bool /*roundBottom*/) {
  // Rows leave the frame's white showing through, so the last one follows its rounded corners.
  auto* rowWidget = new QWidget(this);
  rowWidget->setObjectName(QStringLiteral("account_row_") + model.accountNumber);
  rowWidget->setFixedHeight(kRowHeight);
  auto* row = new QHBoxLayout(rowWidget);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  auto* numberCell = new QWidget(rowWidget);
  auto* numberRow = new QHBoxLayout(numberCell);
  numberRow->setContentsMargins(4, 0, 4, 0);
  numberRow->setSpacing(6);
  auto* icon = new QLabel(numberCell);
  icon->setPixmap(QPixmap(Assets::resourcePath(QStringLiteral("assets/images/ic_account.png"))));
  icon->setFixedSize(16, 16);
  icon->setScaledContents(true);
  QLabel* number =
      label(ShownText::cut(model.accountNumber), QStringLiteral("svn_gilroy_semibold"), 14, EKycPalette::kDarkText, numberCell);
  number->setObjectName(QStringLiteral("account_number_") + model.accountNumber);
  numberRow->addStretch(1);
  numberRow->addWidget(icon);
  numberRow->addWidget(number);
  numberRow->addStretch(1);
  row->addWidget(numberCell, 1);

  auto* feeCell = new QWidget(rowWidget);
  auto* feeColumn = new QVBoxLayout(feeCell);
  feeColumn->setContentsMargins(0, 0, 0, 0);
  feeColumn->setSpacing(2);
  QLabel* fee = label(feeLine(model.fee), QStringLiteral("svn_gilroy_semibold"), 13, EKycPalette::kDarkText, feeCell);
  fee->setObjectName(QStringLiteral("account_fee_") + model.accountNumber);
  QLabel* original =
      label(originalFeeLine(model.feeOrigional), QStringLiteral("svn_gilroy_medium"), 12, EKycPalette::kMediumGrey, feeCell);
  original->setObjectName(QStringLiteral("account_fee_origional_") + model.accountNumber);
  QFont struck = original->font();
  struck.setStrikeOut(true);
  original->setFont(struck);
  feeColumn->addStretch(1);
  feeColumn->addWidget(fee);
  feeColumn->addWidget(original);
  feeColumn->addStretch(1);
  row->addWidget(feeCell, 1);

  auto* choiceCell = new QWidget(rowWidget);
  choiceCell->setFixedWidth(kChoiceWidth);
  auto* choiceLayout = new QHBoxLayout(choiceCell);
  choiceLayout->setContentsMargins(0, 0, 0, 0);
  const QString selecting = state_.selectingAccountNumber();
  EKycStepTwoNotifier* state = &state_;
  auto* button = new EKycAccountListButton(
      QStringLiteral("Chọn"), selecting.isEmpty(), !selecting.isEmpty() && selecting == model.accountNumber,
      [this, state, model] { state->selectSpecialAccount(EKycStepTwoNotifier::Context(this), model); },
      choiceCell);
  button->setObjectName(QStringLiteral("account_select_") + model.accountNumber);
  choiceLayout->addWidget(button, 0, Qt::AlignCenter);
  row->addWidget(choiceCell);
  return rowWidget;
}

void EKycAccountList::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(EKycPalette::color(EKycPalette::kLightGrey), 1));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}
