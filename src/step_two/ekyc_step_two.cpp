/*
 * Builds the page where the customer takes the phone number as account number or searches for one
 * by its last digits, and keeps it in step with the notifier and the session. Input goes one way:
 * the widgets' callbacks call the notifier, whose changed signal runs refresh, and refresh writes
 * the state back into the widgets. The account list follows the notifier by itself. Both the step
 * indicator and the system's back action lead to onBackPressed, which leaves the flow or returns
 * to step one, depending on the page's place on the stack.
 */
#include "step_two/ekyc_step_two.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/ekyc_banner.h"
#include "components/ekyc_button_action.h"
#include "components/ekyc_drop_down_button.h"
#include "components/ekyc_edit_text.h"
#include "components/ekyc_input_box.h"
#include "components/ekyc_medium_text.h"
#include "components/ekyc_palette.h"
#include "components/ekyc_radio.h"
#include "components/ekyc_step_indicator.h"
#include "components/limited_input.h"
#include "components/progress_indicator.h"
#include "flow/onboarding_session.h"
#include "helpers/app_config.h"
#include "helpers/navigator_helper.h"
#include "platform/base/assets.h"
#include "platform/fonts.h"
#include "platform/navigator.h"
#include "platform/state_registry.h"
#include "shell/close_request.h"
#include "step_two/account_list/ekyc_account_list.h"
#include "step_two/ekyc_step_two_notifier.h"
#include "step_two/fee_modal/fee_detail_modal.h"
#include "step_two/select_buttons/ekyc_step_two_select_buttons.h"

namespace {

constexpr int kSide = 18;
constexpr int kMaxTailLength = 15;

// The HexRgb form has no alpha, so 0xFFF3F4F5 becomes "#f3f4f5" and a translucent colour would
// come out opaque.
QString colourName(QRgb rgba) { return QColor::fromRgba(rgba).name(QColor::HexRgb); }

// A borderless text button, for the fee link and the decline link.
QToolButton* textLink(const QString& objectName, const QString& text, qreal size, QRgb colour, QWidget* parent) {
  auto* link = new QToolButton(parent);
  link->setObjectName(objectName);
  link->setText(text);
  link->setAutoRaise(true);
  link->setCursor(Qt::PointingHandCursor);
  link->setFont(Fonts::font(QStringLiteral("svn_gilroy_medium"), size));
  link->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; background: transparent; padding: 0; }")
                          .arg(colourName(colour)));
  return link;
}

}  // namespace

EKycStepTwo::EKycStepTwo(QWidget* parent)
    : QWidget(parent), state_(lookupState<EKycStepTwoNotifier>()), session_(OnboardingSession::instance()) {
  setObjectName(QStringLiteral("step_two"));
  setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  setAutoFillBackground(true);
  QPalette pagePalette = palette();
  pagePalette.setColor(QPalette::Window, Qt::white);
  setPalette(pagePalette);

  // The length choices are prepared before the drop-down below is built from them.
  state_.initTailNumberTypeDropDownButtonList();
  state_.setBuildContext(this);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Like a phone's scroll view: no bar that narrows the content; the wheel still scrolls.
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  content_ = new QWidget(scroll);
  content_->setObjectName(QStringLiteral("step_two_content"));
  // Exactly as wide as the window: what does not fit is fitted by its own widget, never by
  // widening the page (which would cut off the right end of every line).
  content_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // Lets eventFilter see presses on the empty parts of the page, which take the focus out of the
  // input.
  content_->installEventFilter(this);
  scroll->setWidget(content_);
  auto* pageLayout = new QVBoxLayout(this);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  pageLayout->addWidget(scroll);

  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 24);
  column->setSpacing(0);
  column->addWidget(new EKycBanner(0, content_));
  // Becomes null when the page is deleted, after which the indicator's callback does nothing.
  QPointer<EKycStepTwo> self(this);
  column->addWidget(new EKycStepIndicator(2, [self] { if (self) self->onBackPressed(); }, content_));

  auto* body = new QVBoxLayout();
  body->setContentsMargins(kSide, 8, kSide, 0);
  body->setSpacing(12);
  column->addLayout(body);

  EKycMediumText::Fields intro;
  intro.text = QStringLiteral("Saldrin tặng bạn 1 số tài khoản như ý: số ngày sinh nhật, số điện thoại");
  intro.textAlign = Qt::AlignCenter;
  body->addWidget(new EKycMediumText(intro, content_));

  feeLink_ = textLink(QStringLiteral("step_two_fee_link"), QStringLiteral("Chi tiết biểu phí"), 14,
                      AppConfig::instance().getColor(), content_);
  connect(feeLink_, &QToolButton::clicked, this, [this] { FeeDetailModal::open(this); });
  body->addWidget(feeLink_, 0, Qt::AlignHCenter);

  phoneRadio_ = new EKycRadio(true, QStringLiteral("Tôi muốn chọn số điện thoại làm số tài khoản"), [this] {
    state_.setSpecialNumberType(EKycStepTwoNotifier::kPhoneNumberType);
    state_.clearSearchWhenSelectPhoneNumber();
  }, content_);
  phoneRadio_->setObjectName(QStringLiteral("step_two_radio_phone"));
  body->addWidget(phoneRadio_);

  EKycEditText::Options phoneOptions;
  // The number is for display only; refresh copies it from the session again whenever that
  // changes.
  phoneOptions.enabled = false;
  phoneField_ = new EKycEditText(QStringLiteral("step_two_phone"), session_.phoneNumber(), phoneOptions, content_);
  body->addWidget(phoneField_);

  tailRadio_ = new EKycRadio(false, QStringLiteral("Chọn đuôi số tài khoản mong muốn"),
                             [this] { state_.setSpecialNumberType(EKycStepTwoNotifier::kTailNumberType); }, content_);
  tailRadio_->setObjectName(QStringLiteral("step_two_radio_tail"));
  body->addWidget(tailRadio_);

  auto* tailBox = new EKycInputBox(content_);
  tailInput_ = tailBox->lineEdit();
  tailInput_->setObjectName(QStringLiteral("step_two_tail_input"));
  tailInput_->setPlaceholderText(QStringLiteral("Ví dụ: 686868"));
  tailInput_->setInputMethodHints(EKycKeyboard::kNumber);
  // Set before the limit is attached and connected below, so putting in the stored digits does not
  // count as typing.
  tailInput_->setText(state_.tailNumber());
  tailInput_->installEventFilter(this);
  // The digits are sent as typed: the limit never leaves half a character of two UTF-16 units.
  auto* tailLimit = new LimitedInput(tailInput_, kMaxTailLength);
  connect(tailLimit, &LimitedInput::edited, this, &EKycStepTwo::onTailNumberChanged);
  body->addWidget(tailBox);

  EKycMediumText::Fields help;
  help.text = QStringLiteral("Nhập dãy số từ 3 đến 15 ký tự ");
  help.fontSize = 12;
  body->addWidget(new EKycMediumText(help, content_));

  // The label and the drop-down share one parent, so that refresh can show or hide them together.
  lengthBlock_ = new QWidget(content_);
  auto* lengthColumn = new QVBoxLayout(lengthBlock_);
  lengthColumn->setContentsMargins(0, 0, 0, 0);
  lengthColumn->setSpacing(8);
  lengthColumn->addWidget(new EKycMediumText(QStringLiteral("Chọn độ dài số tài khoản"), lengthBlock_));
  lengthDropDown_ = new EKycDropDownButton(state_.tailNumberTypes(), state_.selectedTailNumberType(),
                                           [this](std::optional<int> id) {
                                             // An empty choice leaves the selected length as it
                                             // was.
                                             if (id) state_.setSelectedTailNumberType(*id);
                                           },
                                           lengthBlock_);
  lengthDropDown_->setObjectName(QStringLiteral("step_two_length_dropdown"));
  lengthColumn->addWidget(lengthDropDown_);
  body->addWidget(lengthBlock_);

  // Both modes start the same call; on this page only the title differs, and refresh sets it. The
  // focus is cleared first, so that the input is no longer being edited when the search starts.
  mainButton_ = new EKycButtonAction(QStringLiteral("Tiếp tục"), true, false, [this] {
    clearKeyboardFocus();
    state_.searchSpecialAccount(EKycStepTwoNotifier::Context(this));
  }, content_);
  mainButton_->setObjectName(QStringLiteral("step_two_main_button"));
  body->addWidget(mainButton_);

  groupButtons_ = new EKycStepTwoSelectButtons(
      state_.selectButtons(), state_.selectedEKycStepTwoSelectButtonIndex(),
      [this](const EKycStepTwoSelectButtonModel& item) { state_.setSelectedEKycStepTwoSelectButtonIndex(item.id); },
      content_);
  body->addWidget(groupButtons_);

  accountList_ = new EKycAccountList(content_);
  body->addWidget(accountList_);

  declineRow_ = new QWidget(content_);
  auto* declineLayout = new QHBoxLayout(declineRow_);
  declineLayout->setContentsMargins(0, 0, 0, 0);
  declineLayout->setSpacing(4);
  QToolButton* decline = textLink(QStringLiteral("step_two_decline"), QStringLiteral("Tôi không muốn sử dụng số đẹp"),
                                  13, EKycPalette::kMediumGrey, declineRow_);
  connect(decline, &QToolButton::clicked, this,
          [this] { state_.uselectedSpecialAccount(EKycStepTwoNotifier::Context(this)); });
  auto* arrow = new QLabel(declineRow_);
  arrow->setPixmap(QPixmap(Assets::resourcePath(QStringLiteral("assets/images/ic_arrow_right.png"))));
  arrow->setScaledContents(true);
  arrow->setFixedSize(16, 16);
  // Takes the place of the decline row while that request runs; refresh shows exactly one of the
  // two.
  declineProgress_ = new ProgressIndicator(20, content_);
  declineProgress_->setObjectName(QStringLiteral("step_two_decline_progress"));
  declineLayout->addStretch(1);
  declineLayout->addWidget(decline);
  declineLayout->addWidget(arrow);
  declineLayout->addStretch(1);
  body->addWidget(declineRow_);
  body->addWidget(declineProgress_, 0, Qt::AlignHCenter);
  column->addStretch(1);

  // Connected only now, because refresh uses nearly all the widgets made above; a signal sent
  // during the construction must not reach it.
  connect(&state_, &ChangeNotifier::changed, this, &EKycStepTwo::refresh);
  connect(&session_, &ChangeNotifier::changed, this, &EKycStepTwo::refresh);
  // No signal need have come yet, so the first state is written into the widgets directly.
  refresh();
  // The page is on the stack once the push that built it has returned.
  QTimer::singleShot(0, this, [this] { holdSystemBack(); });
}

bool EKycStepTwo::isFirstPage() {
  const Navigator* navigator = Navigator::of(this);
  // Without a navigator the answer is false, and onBackPressed then tries to go back to step one.
  return navigator && navigator->isFirstPage(this);
}

void EKycStepTwo::onBackPressed() {
  // Opened first by the host, the screen has nothing below it: the way back leaves the flow.
  if (isFirstPage()) return CloseRequest::run(this);
  NavigatorHelper::popUntil(this, QStringLiteral("/step_one"));
}

// Takes over the system's back action for this page. It needs the page's route id, so it has to
// run after the page has been put on the stack; with no navigator or an id of 0 no handler is set.
void EKycStepTwo::holdSystemBack() {
  Navigator* navigator = Navigator::of(this);
  if (const Navigator::RouteId route = navigator ? navigator->routeIdOf(this) : 0) {
    // The navigator keeps the handler, so the handler must not rely on the page still being there.
    QPointer<EKycStepTwo> self(this);
    navigator->setBackHandler(route, [self] {
      // The place on the stack is looked up at each press and not once in advance, since it can
      // change while the page lives. If another page lies below, false leaves the press to the
      // usual way back.
      if (!self || !self->isFirstPage()) return false;
      // Not inside the page stack's own back action: the way out replaces this page.
      QTimer::singleShot(0, self, [self] { if (self) self->onBackPressed(); });
      return true;
    });
  }
}

EKycStepTwo::~EKycStepTwo() {
  // The child widgets are deleted by the base class after this body, so the input still exists
  // here. Taking the filter off keeps its last focus events from reaching a page that is already
  // partly destroyed.
  if (tailInput_) tailInput_->removeEventFilter(this);
}

// Typing also picks the matching length group: "686868" has a size of 6, so the group for length 6
// is selected. A choice made in the drop-down therefore lasts until the digits are next edited.
void EKycStepTwo::onTailNumberChanged(const QString& text) {
  state_.setTailNumber(text);
  state_.setSelectedTailNumberType(EKycStepTwoNotifier::tailNumberTypeForLength(static_cast<int>(text.size())));
}

void EKycStepTwo::onFocusChange(bool hasFocus) {
  // Entering the input is a choice of the tail mode. Leaving it changes nothing, or pressing the
  // search button would undo that choice.
  if (hasFocus) state_.setSpecialNumberType(EKycStepTwoNotifier::kTailNumberType);
}

void EKycStepTwo::clearKeyboardFocus() {
  // Only a focus inside this page is cleared; a dialog or another window keeps its own.
  if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
}

// Watches the input for focus and the content for presses. Nothing is swallowed: the base class
// returns false, so both widgets still handle their events.
bool EKycStepTwo::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tailInput_ && event->type() == QEvent::FocusIn) {
    // A context menu gives the focus back; that is no new choice.
    if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) onFocusChange(true);
  } else if (watched == content_ && event->type() == QEvent::MouseButtonPress) {
    clearKeyboardFocus();
  }
  return QWidget::eventFilter(watched, event);
}

// Covers presses that reach the page itself. Coming after the content's filter for the same press
// does no harm, as the focus is already gone by then.
void EKycStepTwo::mousePressEvent(QMouseEvent* event) {
  clearKeyboardFocus();
  QWidget::mousePressEvent(event);
}

// Writes the whole state into the widgets and can be run at any time, any number of times. It does
// not ask what has changed, so a new piece of state shown on this page needs its line here.
void EKycStepTwo::refresh() {
  const bool phoneMode = state_.isPhoneNumberMode();
  // Read apart from the phone mode: a type that is neither leaves both radios unmarked and the
  // button titled "Tìm kiếm".
  const bool tailMode = state_.specialNumberType() == EKycStepTwoNotifier::kTailNumberType;
  phoneRadio_->setSelected(phoneMode);
  tailRadio_->setSelected(tailMode);
  phoneField_->setText(session_.phoneNumber());

  // The text is replaced only when it differs. After ordinary typing the state already holds the
  // same digits, and a needless setText would drop the selection and the undo history.
  if (tailInput_->text() != state_.tailNumber()) tailInput_->setText(state_.tailNumber());
  tailInput_->setCursorPosition(static_cast<int>(tailInput_->text().size()));

  lengthBlock_->setVisible(tailMode);
  // Kept up to date while the block is hidden too, so that it is right as soon as the tail mode
  // shows it.
  lengthDropDown_->setItems(state_.tailNumberTypes(), state_.selectedTailNumberType());

  mainButton_->setTitle(phoneMode ? QStringLiteral("Tiếp tục") : QStringLiteral("Tìm kiếm"));
  mainButton_->setLoading(state_.isLoading());

  groupButtons_->setItems(state_.selectButtons(), state_.selectedEKycStepTwoSelectButtonIndex());

  declineRow_->setVisible(!state_.isLoadingUnselectedAccount());
  declineProgress_->setVisible(state_.isLoadingUnselectedAccount());
}
