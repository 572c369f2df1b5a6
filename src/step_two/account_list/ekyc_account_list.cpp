/*
 * Shows the special numbers of one length group as a tall table in which just the rows near the
 * visible part exist as widgets. A signal from the notifier runs onStateChanged, which filters the
 * list again when the answer or the group has changed and then refreshes the buttons. Showing,
 * moving, resizing and scrolling all end in placeRows, which frees the rows that left the view and
 * binds free ones to the positions that came in. A press on a row goes to the notifier, and the
 * number being selected comes back through the same signal.
 */
#include "step_two/account_list/ekyc_account_list.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "components/ekyc_palette.h"
#include "platform/base/assets.h"
#include "platform/base/shown_text.h"
#include "platform/fonts.h"
#include "platform/state_registry.h"
#include "step_two/account_list/ekyc_account_list_button.h"
#include "step_two/ekyc_step_two_notifier.h"
#include "utils/amount_format.h"

namespace {

constexpr QRgb kHeaderFill = 0xFFF3F4F5;

QLabel* label(const QString& text, const QString& family, qreal size, QRgb colour, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  // Part of these texts comes from the server, so they are set as plain text; otherwise QLabel
  // could take a text with tags in it for rich text.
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
    // The band lies one pixel inside the frame, so its corner is one pixel tighter: 16 - 1 = 15.
    // The bottom corners stay square because the rows follow directly below.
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

// The first two columns share the width left by the fixed third one. Row uses the same stretches
// and the same kChoiceWidth, so a change here has to be made there too, or the titles no longer
// stand above their columns.
QWidget* makeHeader(QWidget* parent) {
  auto* header = new HeaderBand(parent);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  const QString family = QStringLiteral("svn_gilroy_semibold");
  row->addWidget(label(QStringLiteral("Số tài khoản"), family, 12, EKycPalette::kMediumGrey, header), 1);
  row->addWidget(label(QStringLiteral("Phí đăng ký"), family, 12, EKycPalette::kMediumGrey, header), 1);
  QLabel* choice = label(QStringLiteral("Lựa chọn"), family, 12, EKycPalette::kMediumGrey, header);
  choice->setFixedWidth(EKycAccountList::kChoiceWidth);
  row->addWidget(choice);
  return header;
}

// The part of `widget` that its window shows, in its own coordinates: its rectangle clipped by
// every ancestor (a scroll area's viewport among them).
QRect onScreen(const QWidget* widget) {
  // A hidden widget has no part on screen. The empty result makes placeRows free every bound row.
  if (!widget->isVisible()) return {};
  QRect r = widget->rect();
  QPoint offset;
  // Each step moves the rectangle into the parent's coordinates and clips it there, while `offset`
  // adds up the way back. Example: a table 4428 high at y 400, on content scrolled by 1000, starts
  // at -600 in a viewport 700 high; clipped to 0..699 and moved back by 600, its visible part is
  // 600..1299.
  for (const QWidget* w = widget; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
    offset += w->pos();
    r = r.translated(w->pos()) & w->parentWidget()->rect();
    if (r.isEmpty()) return {};
  }
  return r.translated(-offset);
}

}  // namespace

// One row: the number with its icon, the two fee lines and "Chọn"; bound to a number and
// rebound to another as the page scrolls.
class EKycAccountList::Row : public QWidget {
 public:
  Row(EKycAccountList* list, EKycStepTwoNotifier* state) : QWidget(list) {
    setFixedHeight(kRowHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* numberCell = new QWidget(this);
    auto* numberRow = new QHBoxLayout(numberCell);
    numberRow->setContentsMargins(4, 0, 4, 0);
    numberRow->setSpacing(6);
    auto* icon = new QLabel(numberCell);
    icon->setPixmap(QPixmap(Assets::resourcePath(QStringLiteral("assets/images/ic_account.png"))));
    icon->setFixedSize(16, 16);
    icon->setScaledContents(true);
    number_ = label(QString(), QStringLiteral("svn_gilroy_semibold"), 14, EKycPalette::kDarkText, numberCell);
    numberRow->addStretch(1);
    numberRow->addWidget(icon);
    numberRow->addWidget(number_);
    numberRow->addStretch(1);
    row->addWidget(numberCell, 1);

    auto* feeCell = new QWidget(this);
    auto* feeColumn = new QVBoxLayout(feeCell);
    feeColumn->setContentsMargins(0, 0, 0, 0);
    feeColumn->setSpacing(2);
    fee_ = label(QString(), QStringLiteral("svn_gilroy_semibold"), 13, EKycPalette::kDarkText, feeCell);
    original_ = label(QString(), QStringLiteral("svn_gilroy_medium"), 12, EKycPalette::kMediumGrey, feeCell);
    QFont struck = original_->font();
    struck.setStrikeOut(true);
    original_->setFont(struck);
    // Equal stretches above and below keep the two fee lines together in the middle of the row.
    feeColumn->addStretch(1);
    feeColumn->addWidget(fee_);
    feeColumn->addWidget(original_);
    feeColumn->addStretch(1);
    row->addWidget(feeCell, 1);

    auto* choiceCell = new QWidget(this);
    choiceCell->setFixedWidth(kChoiceWidth);
    auto* choiceLayout = new QHBoxLayout(choiceCell);
    choiceLayout->setContentsMargins(0, 0, 0, 0);
    // The action reads model_ when it is pressed, so a row bound to another number selects that
    // number without a new connection.
    button_ = new EKycAccountListButton(QStringLiteral("Chọn"), true, false, [this, list, state] {
      state->selectSpecialAccount(EKycStepTwoNotifier::Context(list), model_);
    }, choiceCell);
    choiceLayout->addWidget(button_, 0, Qt::AlignCenter);
    row->addWidget(choiceCell);
  }

  int position() const { return position_; }

  // The widget names carry the whole account number, so they must be set again at every binding.
  // Only the text on display is cut; model_ keeps the full number for the selection.
  void bind(const EKycAccountListModel& model, int position) {
    model_ = model;
    position_ = position;
    const QString& n = model.accountNumber;
    setObjectName(QStringLiteral("account_row_") + n);
    number_->setObjectName(QStringLiteral("account_number_") + n);
    number_->setText(ShownText::cut(n));
    fee_->setObjectName(QStringLiteral("account_fee_") + n);
    fee_->setText(feeLine(model.fee));
    original_->setObjectName(QStringLiteral("account_fee_origional_") + n);
    original_->setText(originalFeeLine(model.feeOrigional));
    button_->setObjectName(QStringLiteral("account_select_") + n);
  }

  // Back to the free rows: hidden, and found by no name.
  void release() {
    // A position of -1 is what marks a row as free for madeRowCount and placeRows.
    position_ = -1;
    hide();
    // The same number may later be bound to another row; a name left behind here would then exist
    // twice.
    for (QWidget* named : findChildren<QWidget*>()) named->setObjectName(QString());
    setObjectName(QString());
  }

  // With no selection under way every button is enabled. While "686868" is being selected, its own
  // row shows the progress indicator and the others turn grey. The test for an empty text keeps a
  // row without a number from looking busy when nothing is selected.
  void showSelection(const QString& selecting) {
    button_->setState(selecting.isEmpty(), !selecting.isEmpty() && selecting == model_.accountNumber);
  }

 private:
  EKycAccountListModel model_;
  int position_ = -1;
  QLabel* number_;
  QLabel* fee_;
  QLabel* original_;
  EKycAccountListButton* button_;
};

EKycAccountList::EKycAccountList(QWidget* parent)
    : QWidget(parent), state_(lookupState<EKycStepTwoNotifier>()), header_(makeHeader(this)) {
  setObjectName(QStringLiteral("step_two_account_list"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(&state_, &ChangeNotifier::changed, this, &EKycAccountList::onStateChanged);
  // Hidden first, so that the table appears only once onStateChanged has found numbers.
  setVisible(false);
  onStateChanged();
}

// A text that is not a number is the server's own: cut before it is laid out.
QString EKycAccountList::amountText(const QString& amount) { return ShownText::cut(AmountFormat::withBlanks(amount)); }

// The comparison is with the text itself: "0" reads "Miễn phí", while "50000" becomes "50 000
// VND".
QString EKycAccountList::feeLine(const QString& fee) {
  if (fee == QLatin1String("0")) return QStringLiteral("Miễn phí");
  return amountText(fee) + QStringLiteral(" VND");
}

// There is no wording for a free amount here: "0" gives "0 VND".
QString EKycAccountList::originalFeeLine(const QString& feeOrigional) {
  return amountText(feeOrigional) + QStringLiteral(" VND");
}

// Counts the bound rows; free ones waiting in rows_ are left out.
int EKycAccountList::madeRowCount() const {
  return int(std::count_if(rows_.cbegin(), rows_.cend(), [](const Row* r) { return r->position() >= 0; }));
}

void EKycAccountList::onStateChanged() {
  const QList<EKycAccountListModel>& accounts = state_.accountList();
  const int length = state_.getCurrentSelectedAccountLength();
  // Only a new search answer or another group changes which numbers the rows show; every other
  // change (a typed digit, a busy flag) at most changes the "Chọn" buttons.
  if (!accounts.isSharedWith(boundList_) || length != boundLength_) {
    // This copy shares its data with the state's list, which makes the identity test above work
    // without comparing elements. As long as it is held, a change to the state's list has to
    // detach into new data, so the change is noticed.
    boundList_ = accounts;
    boundLength_ = length;
    shown_.clear();
    for (const EKycAccountListModel& model : accounts)
      if (model.accountLength == length) shown_.append(model);
    // Positions are indexes into shown_, which has just been rebuilt. A row left bound would be
    // found by rowAt and go on showing a number of the old group.
    for (Row* row : rows_) row->release();
    // One pixel of frame above and below, the header and the rows: ten numbers give 2 + 46 + 730 =
    // 778. An answer with no number in this group still shows the header, at a height of 48.
    setFixedHeight(accounts.isEmpty() ? 0 : 2 + kHeaderHeight + int(shown_.size()) * kRowHeight);
    setVisible(!accounts.isEmpty());
    placeRows();
  }
  const QString selecting = state_.selectingAccountNumber();
  // placeRows sets the buttons of newly bound rows only, so the rows that stayed are updated here.
  for (Row* row : rows_)
    if (row->position() >= 0) row->showSelection(selecting);
}

// A plain search is enough, since rows_ grows with the height of the view and not with the length
// of the answer. Ask for positions from 0 up only; -1 would return a free row.
EKycAccountList::Row* EKycAccountList::rowAt(int position) {
  for (Row* row : rows_)
    if (row->position() == position) return row;
  return nullptr;
}

void EKycAccountList::placeRows() {
  header_->setGeometry(1, 1, qMax(0, width() - 2), kHeaderHeight);
  const QRect visible = onScreen(this);
  // This empty range makes the loops below free all bound rows and place none.
  int first = 0, last = -1;
  if (!visible.isEmpty() && !shown_.isEmpty()) {
    const int top = 1 + kHeaderHeight;
    // Example: for a visible part of 600..1299, `top` is 47 and the rows on screen are 553 / 73 =
    // 7 to 1252 / 73 = 17. With six more at each end, rows 1 to 23 are kept, within the limits of
    // shown_.
    first = qMax(0, (visible.top() - top) / kRowHeight - kRowsBeyondScreen);
    last = qMin(int(shown_.size()) - 1, (visible.bottom() - top) / kRowHeight + kRowsBeyondScreen);
  }
  // Rows are freed before any are bound, so the loop below can use them again instead of making
  // new widgets.
  for (Row* row : rows_)
    if (row->position() >= 0 && (row->position() < first || row->position() > last)) row->release();
  const QString selecting = state_.selectingAccountNumber();
  for (int position = first; position <= last; ++position) {
    Row* row = rowAt(position);
    if (!row) {
      const auto free = std::find_if(rows_.begin(), rows_.end(), [](const Row* r) { return r->position() < 0; });
      // The list is the Qt parent of the new row and deletes it; rows_ holds plain pointers and
      // never shrinks here.
      row = free != rows_.end() ? *free : rows_.emplace_back(new Row(this, &state_));
      row->bind(shown_.at(position), position);
      row->showSelection(selecting);
    }
    // Rows that stay bound are placed again too, because the width may have changed.
    row->setGeometry(1, 1 + kHeaderHeight + position * kRowHeight, qMax(0, width() - 2), kRowHeight);
    row->show();
  }
}

// Runs on every show, but connects once: after the nearest scroll area is found, later calls
// return at the first line.
void EKycAccountList::watchScrollArea() {
  if (scrollArea_) return;
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(w)) {
      scrollArea_ = area;
      connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &EKycAccountList::placeRows);
      area->viewport()->installEventFilter(this);
      return;
    }
  }
}

bool EKycAccountList::eventFilter(QObject* watched, QEvent* event) {
  // A taller viewport uncovers rows although the list itself neither moves nor changes size.
  if (scrollArea_ && watched == scrollArea_->viewport() && event->type() == QEvent::Resize) placeRows();
  return QWidget::eventFilter(watched, event);
}

// Nothing is placed while the list is hidden, so the rows for the current view are made here.
void EKycAccountList::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  watchScrollArea();
  placeRows();
}

void EKycAccountList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeRows();
}

// The list also moves when something above it on the page grows or disappears, which brings other
// rows into view without any scrolling.
void EKycAccountList::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  placeRows();
}

void EKycAccountList::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(EKycPalette::color(EKycPalette::kLightGrey), 1));
  p.setBrush(Qt::white);
  // The inset of half a pixel puts the one-pixel line on whole pixels, inside the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}
