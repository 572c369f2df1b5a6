/*
 * Builds the card, online-banking and referrer page of step four and keeps it in line with the
 * shared step-four state. The constructor lays out the fixed widgets and empty slots once, listens
 * for state changes, starts the lead load and draws. Edits and picks go into the state or its
 * request model, not into copies held by the page; a change signal then queues one redraw. That
 * redraw syncs the text fields, remakes the card parts and reuses the address and branch choosers
 * where it can. Validation and submission belong to the state, so widgets can be thrown away
 * without losing an answer.
 */
#include "step_four/ekyc_step_four_point_two.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "apis/api_helper.h"
#include "components/ekyc_button_action.h"
#include "components/ekyc_edit_text.h"
#include "components/ekyc_medium_text.h"
#include "components/page_setup.h"
#include "components/progress_indicator.h"
#include "helpers/event_helper.h"
#include "helpers/navigator_helper.h"
#include "helpers/toast_helper.h"
#include "platform/base/assets.h"
#include "platform/loading_overlay.h"
#include "platform/state_registry.h"
#include "platform/url_opener.h"
#include "step_four/components/checked_buttons/ekyc_checked_buttons.h"
#include "step_four/components/choose_address/ekyc_choose_address_loading.h"
#include "step_four/components/detail_saldrin_vexa.h"
#include "step_four/components/ecorvane_info/ekyc_corvane_info.h"
#include "step_four/components/ekyc_detail_button.h"
#include "step_four/components/ekyc_load_failed.h"
#include "step_four/components/ekyc_step_four_account_info.h"
#include "step_four/components/ekyc_step_four_title_content_with_dot.h"
#include "step_four/components/ekyc_step_four_title_with_icon.h"
#include "step_four/components/multiple_cards/ekyc_multiple_cards.h"
#include "step_four/components/open_virtual_card/ekyc_open_virtual_card.h"
#include "step_four/components/secret_questions/ekyc_secret_questions.h"
#include "step_four/components/single_card/ekyc_single_card.h"
#include "step_four/components/step_four_text.h"
#include "step_four/ekyc_step_four_notifier.h"
#include "step_four/field_limits.h"
#include "step_four/step_four_links.h"

namespace {

// Shared by the title bar and the content blocks, so their left and right edges line up.
constexpr int kSide = 16;
const QString kPointOne = QStringLiteral("/step_four_point_one");
const QString kBranchTitle = QStringLiteral("Lựa chọn chi nhánh thuận tiện giao dịch");

// Takes a widget that is redrawn anew out of the page; the tap that led here may still run in it.
void discard(QWidget* widget) {
  // Hidden at once because deleteLater removes it only when control is back in the event loop;
  // until then it would still be drawn beside its replacement. Its own object name is cleared too,
  // so a lookup by that name does not hit the widget that is waiting to be deleted. Null is
  // accepted, which lets callers pass an empty pointer or a layout item without a widget.
  if (!widget) return;
  widget->hide();
  widget->setObjectName(QString());
  widget->deleteLater();
}

// Empties a slot but leaves the layout itself in place for the next redraw. Deleting a layout item
// does not delete the widget it holds, so the widget has to be discarded separately.
void clearSlot(QVBoxLayout* slot) {
  while (QLayoutItem* item = slot->takeAt(0)) {
    discard(item->widget());
    delete item;
  }
}

// A block inset 16 at both sides.
QWidget* inset(QWidget* child, QWidget* parent) {
  // The child is moved under the new box whatever parent it was built with. To hide, drop or place
  // the whole block, use the returned box: hiding just the child would leave the box in the
  // column.
  auto* box = new QWidget(parent);
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(kSide, 0, kSide, 0);
  l->setSpacing(0);
  child->setParent(box);
  l->addWidget(child);
  return box;
}

// Puts a part drawn anew into its slot, shown at once (a widget added to a shown page would
// otherwise appear only at the next turn of the event loop).
void putInSlot(QVBoxLayout* slot, QWidget* part) {
  slot->addWidget(part);
  part->show();
}

// The column owns the slot. An empty slot takes neither height nor spacing, so an optional part
// leaves no gap when absent; the slot's spacing of 16 equals the column's, so parts inside it sit
// as far apart as parts outside.
QVBoxLayout* slotIn(QVBoxLayout* column) {
  auto* slot = new QVBoxLayout();
  slot->setContentsMargins(0, 0, 0, 0);
  slot->setSpacing(16);
  column->addLayout(slot);
  return slot;
}

}  // namespace

// The index is what the page works with: openOrlentCard() is compared with 1 to see whether the
// customer declined. Changing the order or numbering here means changing onOpenCardPicked,
// makeCardBlock and rebuildCardPart as well.
QList<EKycCheckedButtonModel> EKycStepFourPointTwo::openCardOptions() {
  return {{0, QStringLiteral("Có"), QStringLiteral("true")}, {1, QStringLiteral("Không"), QStringLiteral("false")}};
}

// Index 0 must stay the home delivery: rebuildDelivery, makeDeliveryOptions, onOpenCardPicked and
// onBackPressed all use 0 for it.
QList<EKycCheckedButtonModel> EKycStepFourPointTwo::deliveryOptions() {
  return {{0, QStringLiteral("Tại địa chỉ hiện tại"), QStringLiteral("current_address")},
          {1, QStringLiteral("Tại chi nhánh"), QStringLiteral("branch")}};
}

// Only the type "SPECIAL" shows the number: type "SPECIAL" with "123" gives "123", while another
// type with "123" gives kNoAccountYet. The comparison is case-sensitive.
QString EKycStepFourPointTwo::accountText(const QString& type, const QString& accountNumber) {
  return type == QLatin1String("SPECIAL") ? accountNumber : kNoAccountYet;
}

// The order at the end matters: the widgets and slots exist before the change signal is connected,
// and the signal is connected before the load starts, so a change raised during the load call
// finds a complete page and is not missed.
EKycStepFourPointTwo::EKycStepFourPointTwo(QWidget* parent)
    : QWidget(parent), state_(lookupState<EKycStepFourNotifier>()), daoDebouncer_(700) {
  ekycSetUpPage(this, QStringLiteral("step_four_point_two"));

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);

  // Title bar.
  auto* bar = new QHBoxLayout();
  bar->setContentsMargins(kSide, 12, kSide, 12);
  bar->setSpacing(12);
  auto* back = new QToolButton(this);
  back->setObjectName(QStringLiteral("step_four_two_back"));
  back->setIcon(QIcon(Assets::resourcePath(QStringLiteral("./assets/images/ic_back.png"))));
  back->setIconSize(QSize(24, 24));
  back->setAutoRaise(true);
  back->setCursor(Qt::PointingHandCursor);
  back->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
  connect(back, &QToolButton::clicked, this, &EKycStepFourPointTwo::onBackPressed);
  EKycMediumText::Fields titleFields;
  titleFields.text = QStringLiteral("4.2   Xác nhận dịch vụ");
  titleFields.fontSize = 16;
  auto* title = new EKycMediumText(titleFields, this);
  title->setObjectName(QStringLiteral("step_four_two_title"));
  title->setWordWrap(false);
  bar->addWidget(back);
  bar->addWidget(title, 1);
  page->addLayout(bar);

  content_ = ekycScrollingContent(this, page, QStringLiteral("step_four_two_content"));

  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 24);
  column->setSpacing(16);

  auto* loadFailed = new EKycLoadFailed(EKycLoadFailed::kDataNotLoaded, [this] { reload(); }, content_);
  loadFailed->setObjectName(QStringLiteral("step_four_two_load_failed"));
  // Keeps the box, not the line inside it, so refresh() hides the side margins together with the
  // text.
  loadFailed_ = inset(loadFailed, content_);
  column->addWidget(loadFailed_);

  premiumSlot_ = slotIn(column);

  accountInfo_ = new EKycStepFourAccountInfo(QString(), content_);
  column->addWidget(inset(accountInfo_, content_));

  auto* vexaRow = new QWidget(content_);
  auto* vexa = new QHBoxLayout(vexaRow);
  vexa->setContentsMargins(kSide, 0, kSide, 0);
  vexa->addWidget(new EKycStepFourTitleWithPointer(QStringLiteral("NGÂN HÀNG SỐ SALDRIN VEXA"), vexaRow));
  vexa->addStretch(1);
  // The tap only flips the flag; refresh() is what shows or hides the detail block, so the flag
  // stays the one source for its visibility.
  auto* detailButton = new EKycDetailButton(QStringLiteral("Chi tiết"), [this] {
    showDetail_ = !showDetail_;
    scheduleRefresh();
  }, vexaRow);
  detailButton->setObjectName(QStringLiteral("step_four_two_detail"));
  detailButton->setFixedSize(63, 29);
  vexa->addWidget(detailButton);
  column->addWidget(vexaRow);
  detail_ = inset(new DetailSaldrinVEXA(content_), content_);
  detail_->setObjectName(QStringLiteral("step_four_two_vexa_detail"));
  column->addWidget(detail_);

  column->addWidget(inset(new EKycStepFourTitleContentWithDot(QStringLiteral("Tên đăng nhập Saldrin Vexa"), QString()),
                          content_));
  // Each edit stores the trimmed text, so " an " is held as "an" while the field still shows the
  // spaces. The check waits until the field is left and then reads the stored value through the
  // state.
  EKycEditText::Options userOptions;
  userOptions.hintText = QStringLiteral("Vui lòng nhập tên đăng nhập Saldrin Vexa");
  userOptions.maxLength = StepFourFieldLimits::kUserName;
  userOptions.callback = [this](const QString& text) {
    state_.fourPointTwoRequestModel().userNameRegisterVexa = text.trimmed();
  };
  userOptions.onEditTextLostFocus = [this] { later([this] { state_.validateUsernameVEXA(); }); };
  userName_ = new EKycEditText(QStringLiteral("step_four_two_user_name"), QString(), userOptions, content_);
  column->addWidget(inset(userName_, content_));
  column->addWidget(inset(new EKycStepFourTitleContentWithDot(QStringLiteral("Phương thức nhận OTP:"),
                                                              QStringLiteral("Smart OTP")),
                          content_));
  column->addWidget(
      inset(new EKycStepFourTitleContentWithDot(QStringLiteral("Gói dịch vụ:"), QStringLiteral("eKYC")), content_));
  column->addWidget(
      inset(new EKycStepFourTitleContentWithDot(QStringLiteral("Email đăng ký dịch vụ"), QString(), true), content_));
  EKycEditText::Options emailOptions;
  emailOptions.hintText = QStringLiteral("Vui lòng nhập email để nhận thông tin giao dịch");
  emailOptions.maxLength = StepFourFieldLimits::kEmail;
  emailOptions.callback = [this](const QString& text) { state_.fourPointTwoRequestModel().email = text.trimmed(); };
  emailOptions.onEditTextLostFocus = [this] { later([this] { state_.validateEmail(); }); };
  email_ = new EKycEditText(QStringLiteral("step_four_two_email"), QString(), emailOptions, content_);
  column->addWidget(inset(email_, content_));

  premiumCardTitle_ =
      inset(new EKycStepFourTitleWithPointer(QStringLiteral("THẺ RÚT TIỀN VÀ THANH TOÁN QUỐC TẾ")), content_);
  premiumCardTitle_->setObjectName(QStringLiteral("step_four_two_premium_card_title"));
  column->addWidget(premiumCardTitle_);
  openCardSlot_ = slotIn(column);
  nameOnCard_ = new EKycStepFourTitleContentWithDot(QStringLiteral("Tên in trên thẻ:"), QString(), false, true);
  nameOnCard_->setObjectName(QStringLiteral("step_four_two_name_on_card"));
  column->addWidget(inset(nameOnCard_, content_));
  cardSlot_ = slotIn(column);
  virtualCardSlot_ = slotIn(column);
  deliverySlot_ = slotIn(column);

  column->addWidget(inset(new EKycStepFourTitleWithPerson(QStringLiteral("NGƯỜI GIỚI THIỆU")), content_));
  EKycEditText::Options daoOptions;
  daoOptions.hintText = QStringLiteral("Nhập mã người giới thiệu");
  daoOptions.maxLength = StepFourFieldLimits::kReferrer;
  daoOptions.callback = [this](const QString& text) { state_.setDaoNumber(text); };
  // The lookup is held back by the debouncer, so it may come due after the page has been
  // destroyed. The QPointer is tested at that moment and the lookup is skipped if the page is
  // gone; a plain captured this would dangle.
  daoOptions.onEditTextLostFocus = [this] {
    QPointer<EKycStepFourPointTwo> self(this);
    daoDebouncer_.run([self] {
      if (self) self->state_.getDAO(self.data());
    });
  };
  dao_ = new EKycEditText(QStringLiteral("step_four_two_dao"), QString(), daoOptions, content_);
  column->addWidget(inset(dao_, content_));
  auto* daoLine = new QWidget(content_);
  auto* daoColumn = new QVBoxLayout(daoLine);
  daoColumn->setContentsMargins(kSide, 0, kSide, 0);
  daoColumn->setSpacing(4);
  daoName_ = new EKycMediumText(QString(), daoLine);
  daoName_->setObjectName(QStringLiteral("step_four_two_dao_name"));
  daoError_ = StepFourText::errorLine(QString(), daoLine);
  daoError_->setObjectName(QStringLiteral("step_four_two_dao_error"));
  daoColumn->addWidget(daoName_);
  daoColumn->addWidget(daoError_);
  column->addWidget(daoLine);

  continue_ = new EKycButtonAction(QStringLiteral("Tiếp tục"), false, false, [this] { onContinuePressed(); }, content_);
  continue_->setObjectName(QStringLiteral("step_four_two_continue"));
  column->addWidget(inset(continue_, content_));
  column->addStretch(1);

  connect(&state_, &ChangeNotifier::changed, this, &EKycStepFourPointTwo::scheduleRefresh);

  // Start: the base URL (not waited for), the veil, the lead data (not waited for).
  QTimer::singleShot(0, this, &EKycStepFourPointTwo::loadBaseUrl);
  if (!LoadingOverlay::isShown()) LoadingOverlay::show();
  overlayShownHere_ = true;
  state_.loadLeadInfo42(this);
  // Drawn directly, so the page has its first content before it is shown. This also clears the
  // pending flag, so a redraw queued by the load call just above finds nothing left to do.
  refresh();
}

EKycStepFourPointTwo::~EKycStepFourPointTwo() {
  // A veil of this page must not outlive it.
  if (overlayShownHere_ && LoadingOverlay::isShown()) LoadingOverlay::hide();
}

void EKycStepFourPointTwo::later(std::function<void()> action) {
  // A field also loses the focus when its window closes and the page is being taken down;
  // the check runs a turn later, and not at all once the page is gone.
  QTimer::singleShot(0, this, std::move(action));
}

// Opens the gate in makeCardBlock: until the flag is set, the single card, the spinner and the
// failed-cards line are all held back. A list of two or more cards does not wait for it.
void EKycStepFourPointTwo::loadBaseUrl() {
  baseUrl_ = ApiHelper().getUrl();
  isBaseUrlLoaded_ = true;
  scheduleRefresh();
}

// Merges a burst of changes into one redraw: three signals in one handler set the flag once and
// start one timer. The timer has this page as its context, so it does not fire after the page is
// destroyed.
void EKycStepFourPointTwo::scheduleRefresh() {
  if (refreshPending_) return;
  refreshPending_ = true;
  // Redrawn after the current handler: the tap that changed the state may run in a part that
  // the redraw replaces.
  QTimer::singleShot(0, this, [this] {
    // The flag may have been cleared by a direct refresh() in the meantime; the redraw would then
    // be repeated for nothing.
    if (refreshPending_) refresh();
  });
}

void EKycStepFourPointTwo::refresh() {
  // Cleared before any work, so a change raised while the page is being redrawn queues another
  // redraw instead of being swallowed.
  refreshPending_ = false;
  overlay_.request();
  const bool loaded = state_.isLeadInfo42Loaded();
  const auto& lead = state_.leadInfoResponseModel().data;

  // Made the first time the state reports the card, then kept and merely hidden or shown. Unlike
  // the card parts below, it is not remade on each redraw, so it has to be told to refresh itself.
  if (state_.hasGmcCard() && !corvane_) {
    corvane_ = new EKycCorvaneInfo([this](int index) { state_.setSelectedIndexOpenOrlentOrCorvane(index); }, content_);
    putInSlot(premiumSlot_, corvane_);
  }
  if (corvane_) {
    corvane_->setVisible(state_.hasGmcCard());
    corvane_->refresh();
  }
  loadFailed_->setVisible(state_.isLeadInfo42Failed());
  // Blank until the lead is there. Calling accountText on an unloaded lead would show the
  // no-account text before the type is known.
  accountInfo_->setAccountNumber(loaded ? accountText(lead.type, lead.accountNumber) : QString());
  detail_->setVisible(showDetail_);
  syncFields();
  rebuildCardPart();
  continue_->setEnabledFlag(loaded);
  continue_->setLoading(state_.isLoading());
}

// Waiting means neither loaded nor failed. A failure therefore lifts the veil just as success
// does, which is what makes the retry line reachable; a retry that leaves the failed state brings
// the veil back.
void EKycStepFourPointTwo::syncOverlay() {
  // The veil is the shown page's, and it lifts only the veil it waited behind (one shown for
  // something else stays).
  const bool waiting = !state_.isLeadInfo42Loaded() && !state_.isLeadInfo42Failed();
  if (waiting) {
    if (!LoadingOverlay::isShown()) LoadingOverlay::show();
    // Set even when the veil was already up, so this page also lifts a veil it found on arrival
    // once its own wait is over.
    overlayShownHere_ = true;
  } else if (overlayShownHere_) {
    if (LoadingOverlay::isShown()) LoadingOverlay::hide();
    overlayShownHere_ = false;
  }
}

// Copies state into the fields on each redraw. User name and email stay blank until the lead has
// loaded, while the referrer number is shown as stored regardless. An empty error string becomes
// nullopt, which is how the field is told that it has no error.
void EKycStepFourPointTwo::syncFields() {
  const bool loaded = state_.isLeadInfo42Loaded();
  const auto& request = state_.fourPointTwoRequestModel();
  // A field being typed in keeps its text; the stored (trimmed) value returns when it is left.
  auto sync = [](EKycEditText* field, const QString& stored) {
    // Comparing first avoids a needless setText on each redraw, since redraws are frequent and
    // most leave the text as it was.
    if (!field->input()->hasFocus() && field->text() != stored) field->setText(stored);
  };
  sync(userName_, loaded ? request.userNameRegisterVexa : QString());
  userName_->setEnabledFlag(state_.shouldEnableUserNameRegisterVexa());
  userName_->setErrorText(state_.userNameError().isEmpty() ? std::nullopt : std::optional(state_.userNameError()));
  sync(email_, loaded ? request.email : QString());
  email_->setErrorText(state_.emailError().isEmpty() ? std::nullopt : std::optional(state_.emailError()));
  sync(dao_, state_.daoNumber());
  dao_->setEnabledFlag(state_.isDaoEditable());
  daoName_->setText(state_.daoName());
  daoError_->setText(state_.daoError());
  daoError_->setVisible(!state_.daoError().isEmpty());
}

// Remakes the question, the card block and the virtual-card part from scratch. These widgets do
// not survive a redraw, so anything the customer picks in them must be in the state or the request
// before the next one.
void EKycStepFourPointTwo::rebuildCardPart() {
  const bool loaded = state_.isLeadInfo42Loaded();
  const QList<EKycCardModel> models = EKycCardModel::fromCards(state_.shownCards());
  const bool premiumChosen = state_.isPremiumChosen();
  const int open = state_.openOrlentCard();
  const bool cardsShown = state_.isCardsLoaded() && !models.isEmpty();

  premiumCardTitle_->setVisible(premiumChosen);

  clearSlot(openCardSlot_);
  if (state_.isOpenCardQuestionShown()) putInSlot(openCardSlot_, makeOpenCardQuestion());

  // The parent is the box made by inset(), so the margins disappear with the line. Only an
  // explicit "Không" (1) hides it; any other value of the answer keeps it, provided there are
  // cards to show.
  nameOnCard_->parentWidget()->setVisible(cardsShown && open != 1);
  nameOnCard_->setContent(loaded ? state_.leadInfoResponseModel().data.nameInCard : QString());

  clearSlot(cardSlot_);
  if (QWidget* block = makeCardBlock(models)) putInSlot(cardSlot_, block);

  clearSlot(virtualCardSlot_);
  if (state_.isVirtualCardAllowed()) putInSlot(virtualCardSlot_, new EKycOpenVirtualCard(content_));

  rebuildDelivery();
}

QWidget* EKycStepFourPointTwo::makeOpenCardQuestion() {
  auto* block = new QWidget(content_);
  block->setObjectName(QStringLiteral("step_four_two_open_card"));
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(kSide, 0, kSide, 0);
  column->setSpacing(16);
  column->addWidget(new EKycStepFourTitleWithPointer(QStringLiteral("THẺ RÚT TIỀN VÀ THANH TOÁN QUỐC TẾ"), block));
  column->addWidget(new EKycMediumText(QStringLiteral("Tôi muốn mở thẻ rút tiền và thanh toán"), block));
  // Taken when the question is drawn and handed to the callback, so the pick is handled by the
  // number of cards on offer at that time.
  const int modelCount = static_cast<int>(state_.shownCards().size());
  auto* options = new EKycCheckedButtons(
      openCardOptions(), [this, modelCount](const EKycCheckedButtonModel& m) { onOpenCardPicked(m, modelCount); },
      state_.openOrlentCard(), block);
  options->setObjectName(QStringLiteral("open_card"));
  column->addWidget(options);
  if (!state_.errCardRegister().isEmpty()) {
    QLabel* error = StepFourText::errorLine(state_.errCardRegister(), block);
    error->setObjectName(QStringLiteral("open_card_error"));
    column->addWidget(error);
  }
  return block;
}

// "Có" also resets the delivery to the home address, keeping the shown choice (index 0) and the
// request flag in step. With one card on offer the answer picks it too: "Có" stores that card's
// type, "Không" stores an empty one. With two or more, cardRegister is left alone here and is set
// by the pick in the card list.
void EKycStepFourPointTwo::onOpenCardPicked(const EKycCheckedButtonModel& option, int modelCount) {
  auto& request = state_.fourPointTwoRequestModel();
  const bool open = option.index == 0;
  request.isRegisterCard = open;
  if (open) {
    state_.setReceiveCardAt(0);
    request.isReceiveAtHome = true;
  }
  state_.setOpenOrlentCard(option.index);
  state_.setErrCardRegister();
  if (modelCount == 1) request.cardRegister = open ? state_.shownCards().first().cardType : QString();
}

// Returns the block for the current card state, or nullptr when the slot is to stay empty. Cases
// are tried in order: two or more cards give the list; none gives nothing, a retry line or a
// spinner; exactly one gives the single card. An answer of 1 yields nullptr in each case.
QWidget* EKycStepFourPointTwo::makeCardBlock(const QList<EKycCardModel>& models) {
  const int open = state_.openOrlentCard();
  auto onGift = [this] { openCardGiftLink(); };
  if (models.size() >= 2) {
    if (open > 0) return nullptr;
    auto* list = new EKycMultipleCards(
        models, [this](const EKycCardModel& card, int) { state_.fourPointTwoRequestModel().cardRegister = card.cardType; },
        onGift, content_);
    return list;
  }
  // The single card's image address is built through ApiHelper, so nothing is drawn on this path
  // before loadBaseUrl has run.
  if (!isBaseUrlLoaded_ || open >= 1) return nullptr;
  // An empty list has three meanings: loaded, so there are no cards to offer; failed, so a retry
  // line is due; neither, so the answer is still on its way and the spinner shows.
  if (models.isEmpty()) {
    if (state_.isCardsLoaded()) return nullptr;
    if (state_.isCardsFailed()) {
      // A failed lead load has its own line at the top, which loads the cards as well.
      if (!state_.isLeadInfo42Loaded()) return nullptr;
      auto* failed = new EKycLoadFailed(EKycLoadFailed::kCardsNotLoaded, [this] { reloadCards(); });
      failed->setObjectName(QStringLiteral("step_four_two_cards_failed"));
      return inset(failed, content_);
    }
    auto* box = new QWidget(content_);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new ProgressIndicator(22, box);
    spinner->setObjectName(QStringLiteral("step_four_two_cards_loading"));
    row->addWidget(spinner, 0, Qt::AlignHCenter);
    return box;
  }
  const EKycCardModel& first = models.first();
  return new EKycSingleCard(first.cardName, ApiHelper().cardImageUrl(first.cardImage), models, onGift, content_);
}

// Picks one of three layouts, drops what does not belong to it, makes what is missing and puts the
// rest back in order. Without card delivery it is BranchOnly; otherwise receiveCardAt() 0 gives
// CardAtHome and any other value CardAtBranch. Parts are reused because the choosers and the
// secret questions hold input of their own that a rebuild on each state change would throw away.
void EKycStepFourPointTwo::rebuildDelivery() {
  const bool loaded = state_.isLeadInfo42Loaded();
  const Layout wanted = !state_.isCardDeliveryShown()  ? Layout::BranchOnly
                        : state_.receiveCardAt() == 0 ? Layout::CardAtHome
                                                      : Layout::CardAtBranch;
  const bool atHome = wanted == Layout::CardAtHome;
  auto drop = [](QPointer<QWidget>& part) {
    discard(part.data());
    part = nullptr;
  };
  // Out of the layout; the parts that stay go back in order below.
  while (QLayoutItem* item = deliverySlot_->takeAt(0)) delete item;
  // The one part remade on each redraw, because its selected index is passed in at construction.
  drop(deliveryOptions_);
  QList<QWidget*> order;

  if (wanted == Layout::BranchOnly) {
    drop(secret_);
    drop(deliveryHead_);
  } else {
    if (!secret_) secret_ = new EKycSecretQuestions(content_);
    if (!deliveryHead_) deliveryHead_ = makeDeliveryHead();
    deliveryOptions_ = makeDeliveryOptions();
    order << secret_ << deliveryHead_ << deliveryOptions_;
  }

  // The home address: the chooser once the data is there (it reads its catalogue only when
  // created), a placeholder before.
  if (addressBlock_ && (!atHome || addressIsReal_ != loaded)) drop(addressBlock_);
  if (atHome) {
    if (!addressBlock_) {
      addressIsReal_ = loaded;
      addressBlock_ = makeAddressChooser(loaded);
    }
    order << addressBlock_;
  }

  // BranchOnly has the title even while loading; CardAtHome gets it only with the loaded data,
  // when the branch chooser follows the address; CardAtBranch has none, as the chooser sits right
  // under the delivery options.
  const bool branchTitleShown = wanted == Layout::BranchOnly || (atHome && loaded);
  if (!branchTitleShown) drop(branchTitle_);
  if (branchTitleShown) {
    if (!branchTitle_) branchTitle_ = inset(new EKycStepFourTitleWithHouse(kBranchTitle, QString()), content_);
    order << branchTitle_;
  }

  // One branch chooser once the data is there; a new one where its place on the page changes.
  const int place = !loaded ? -1 : wanted == Layout::BranchOnly ? 0 : wanted == Layout::CardAtBranch ? 1 : 2;
  if (place != branchPlace_) {
    drop(branchBlock_);
    branchPlace_ = place;
    if (place >= 0) branchBlock_ = makeBranchChooser();
  }
  if (branchBlock_) order << branchBlock_;
  // The choosers that stay get the current values and error marks.
  if (address_) address_->setInputs(addressInputs());
  if (branch_) branch_->setInputs(branchInputs());

  layout_ = wanted;
  // The slot was emptied above, so adding in list order sets the order on the page. A part that is
  // kept but not put into the list would have no place in the layout.
  for (QWidget* part : order) putInSlot(deliverySlot_, part);
}

QWidget* EKycStepFourPointTwo::makeDeliveryHead() {
  auto* head = new QWidget(content_);
  auto* column = new QVBoxLayout(head);
  column->setContentsMargins(kSide, 0, kSide, 0);
  column->setSpacing(16);
  column->addWidget(new EKycStepFourTitleWithHouse(QStringLiteral("Lựa chọn địa chỉ nhận thẻ"),
                                                   QStringLiteral(" (Miễn phí vận chuyển)"), head));
  column->addWidget(new EKycMediumText(QStringLiteral("Tôi muốn nhận thẻ tại"), head));
  return head;
}

// The callback writes both the index, which drives the layout, and the request flag: index 0
// stores true, index 1 stores false. Setting just one would let the page and the request disagree.
QWidget* EKycStepFourPointTwo::makeDeliveryOptions() {
  auto* delivery = new EKycCheckedButtons(
      deliveryOptions(),
      [this](const EKycCheckedButtonModel& m) {
        state_.setReceiveCardAt(m.index);
        state_.fourPointTwoRequestModel().isReceiveAtHome = m.index == 0;
      },
      state_.receiveCardAt());
  delivery->setObjectName(QStringLiteral("delivery"));
  return inset(delivery, content_);
}

void EKycStepFourPointTwo::openCardGiftLink() {
  const QString link = state_.cardGiftUrl();
  // The link came in an answer: https only (plain http on this machine), checked as given.
  if (!UrlOpener::isAllowedRemoteLink(QUrl(link)) || !UrlOpener::openDocument(link))
    ToastHelper::show(this, StepFourLinks::kLinkNotFound);
}

// Puts the delivery choice back to home before leaving. If the previous screen is still on the
// stack it is uncovered again; otherwise this page is replaced by a new one, so going back works
// in both cases.
void EKycStepFourPointTwo::onBackPressed() {
  EventHelper::registerEventOnly(QStringLiteral("REGISTER_eKYC_VAS_BACK"));
  state_.setReceiveCardAt(0);
  if (NavigatorHelper::contains(kPointOne))
    NavigatorHelper::popUntil(this, kPointOne);
  else
    NavigatorHelper::pushReplacementNamed(this, kPointOne);
}

// Acts only after a failure, so repeated taps on the retry line do not start a second load once
// the state has left the failed state.
void EKycStepFourPointTwo::reload() {
  if (!state_.isLeadInfo42Failed()) return;
  state_.loadLeadInfo42(this);
  scheduleRefresh();
}

// Retries the cards alone, for the case where the lead has loaded and only the card list failed.
void EKycStepFourPointTwo::reloadCards() {
  if (!state_.isCardsFailed()) return;
  state_.getListCards(this);
  scheduleRefresh();
}

void EKycStepFourPointTwo::onContinuePressed() {
  // Repeats the condition that enables the button, so a press that arrives before a redraw has
  // updated it cannot submit a request without its lead data.
  if (!state_.isLeadInfo42Loaded()) return;
  state_.submitFourPointTwo(this);
}

// Returns the inset box, which becomes addressBlock_ and is what gets placed or dropped; address_
// points at the chooser inside it, so that later redraws can hand it new inputs. The placeholder
// takes no inputs, so address_ is not set for it.
QWidget* EKycStepFourPointTwo::makeAddressChooser(bool loaded) {
  if (!loaded) return inset(new EKycChooseAddressLoading(), content_);
  auto* chooser = new EKycChooseAddress(addressInputs());
  chooser->setObjectName(QStringLiteral("step_four_two_home_address"));
  address_ = chooser;
  return inset(chooser, content_);
}

// As with the address, branch_ keeps the chooser while the returned box is what the layout holds.
QWidget* EKycStepFourPointTwo::makeBranchChooser() {
  auto* chooser = new EKycChooseBranch(branchInputs());
  chooser->setObjectName(QStringLiteral("step_four_two_branch"));
  branch_ = chooser;
  return inset(chooser, content_);
}

// The picks go to the state, never to this page: a pick list may close after the page, or the
// chooser it was opened from, is gone.
EKycChooseAddress::Inputs EKycStepFourPointTwo::addressInputs() {
  const auto& request = state_.fourPointTwoRequestModel();
  QPointer<EKycStepFourNotifier> state(&state_);
  EKycChooseAddress::Inputs in;
  // Runs a turn later through later(), and by then reads the stored detail text: an empty one sets
  // the address error, a filled one clears it.
  in.onDetailAddressFocusLost = [this] {
    later([this] {
      state_.setIsReceiveAtCurrentAddressAddressError(state_.fourPointTwoRequestModel().receiveAtHomeDetail.isEmpty());
    });
  };
  in.onDetailAddressChanged = [this](const QString& text) { state_.fourPointTwoRequestModel().receiveAtHomeDetail = text; };
  in.onProvinceSelected = [state](const EKycSearchableListModel& item) {
    if (state) state->setReceiveAtHomeProvince(item.code(), item.name());
  };
  in.onDistrictSelected = [state](const EKycSearchableListModel& item) {
    if (state) state->setReceiveAtHomeDistrict(item.code(), item.name());
  };
  in.onWardSelected = [state](const EKycSearchableListModel& item) {
    if (state) state->setReceiveAtHomeWard(item.code(), item.name());
  };
  in.provinceInfos = state_.provinceInfos();
  in.provinceCode = request.receiveAtHomeProvinceCode;
  in.districtCode = request.receiveAtHomeDistrictCode;
  in.wardCode = request.receiveAtHomeWardsCode;
  in.detailAddress = request.receiveAtHomeDetail;
  in.isErrorProvince = state_.isReceiveAtCurrentAddressProvinceError();
  in.isErrorDistrict = state_.isReceiveAtCurrentAddressDistrictError();
  in.isErrorWard = state_.isReceiveAtCurrentAddressWardError();
  in.isErrorAddress = state_.isReceiveAtCurrentAddressAddressError();
  return in;
}

// Every branch chooser writes the same fields: the account's branch, and the pickup branch
// when the card is picked up at a branch.
EKycChooseBranch::Inputs EKycStepFourPointTwo::branchInputs() {
  const auto& request = state_.fourPointTwoRequestModel();
  QPointer<EKycStepFourNotifier> state(&state_);
  EKycChooseBranch::Inputs in;
  in.onProvinceSelected = [state](const EKycSearchableListModel& item) {
    if (state) state->setReceiveCardBranchProvince(item.code(), item.name());
  };
  in.onDistrictSelected = [state](const EKycSearchableListModel& item) {
    if (state) state->setReceiveCardBranchDistrict(item.code(), item.name());
  };
  in.onBranchSelected = [state](const EKycSearchableListModel& item, const QString& address, const QString& name) {
    if (state) state->setReceiveCardBranch(item.code(), address, name);
  };
  // The branch chooser has its own province list, separate from the one given to the home address
  // chooser.
  in.provinceInfos = state_.provinceInfosHasBrannch();
  in.provinceCode = request.receiveCardBranchProvinceCode;
  in.districtCode = request.receiveCardBranchDistrictCode;
  in.branchCode = request.receiveCardBranchCode;
  in.isErrorBranch = state_.errorReceiveCardBrannchCode();
  return in;
}

// Gives nullptr while the page is in the BranchOnly layout, since the questions are dropped there;
// callers have to check.
EKycSecretQuestions* EKycStepFourPointTwo::secretQuestions() const {
  return qobject_cast<EKycSecretQuestions*>(secret_.data());
}
