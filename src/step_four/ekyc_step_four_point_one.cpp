/*
 * Builds screen 4.1, a form for gender, US status, two addresses and account purpose, as a view
 * over the shared step-four state. Taps, picks and typed text are written to that state, and its
 * change signal runs refresh(), which pushes the stored values back into the widgets. The
 * constructor lays out the fixed parts, subscribes, then starts the lead load. The two address
 * blocks sit in slots whose widget is swapped as the load ends or the same-address box is toggled.
 * Continue submits only once the lead has loaded.
 */
#include "step_four/ekyc_step_four_point_one.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>

#include "components/ekyc_button_action.h"
#include "components/ekyc_medium_text.h"
#include "components/ekyc_step_indicator.h"
#include "helpers/event_helper.h"
#include "helpers/navigator_helper.h"
#include "platform/base/assets.h"
#include "platform/loading_overlay.h"
#include "platform/state_registry.h"
#include "step_four/components/checked_buttons/ekyc_checked_buttons.h"
#include "step_four/components/choose_address/ekyc_choose_address.h"
#include "step_four/components/choose_address/ekyc_choose_address_loading.h"
#include "step_four/components/ekyc_load_failed.h"
#include "step_four/components/ekyc_step_four_title_text.h"
#include "components/page_setup.h"
#include "step_four/components/step_four_text.h"
#include "step_four/ekyc_step_four_notifier.h"

namespace {

constexpr int kSide = 16;
const QString kLivenessInstruction = QStringLiteral("/step_three_liveeness_instruction");

EKycMediumText* text(const QString& t, qreal size, QFont::Weight weight, QWidget* parent) {
  EKycMediumText::Fields f;
  f.text = t;
  f.fontSize = size;
  f.fontWeight = weight;
  return new EKycMediumText(f, parent);
}

// Replaces what a slot holds; the old widget goes later (a tap in it may still be running).
void replaceIn(QVBoxLayout* slot, QWidget*& holder, QWidget* next) {
  // The old widget stays alive until the event loop deletes it, so for a while both exist under
  // the same page. Hiding it frees its space in the layout at once, and blanking its name and
  // those of its descendants keeps a lookup by object name from finding the outgoing one. With a
  // null next, the slot ends up empty and holder null.
  if (holder) {
    holder->hide();
    for (QObject* named : holder->findChildren<QObject*>()) named->setObjectName(QString());
    holder->setObjectName(QString());
    holder->deleteLater();
  }
  holder = next;
  if (next) slot->addWidget(next);
}

}  // namespace

// Where one of the two addresses lives: its codes in the get-lead record, its names and codes
// in the 4.1 copy. The permanent detail address lives in the record, the current one in the copy.
struct EKycStepFourPointOne::AddressKind {
  using G = LeadInfoResponseModel41::Data;
  using C = FourPointOneRequestModel;
  // Chooses where values are read from: true takes codes and detail address from the get-lead
  // record, false from the 4.1 copy. Picks write their codes to both places whichever it is.
  bool permanent;
  QString G::*gProvinceCode;
  QString G::*gDistrictCode;
  QString G::*gWardCode;
  QString C::*province;
  QString C::*provinceCode;
  QString C::*district;
  QString C::*districtCode;
  QString C::*ward;
  QString C::*wardCode;
};

// Initialised by position, so the entries must follow the field order above: the three record
// codes, then name before code for province, district and ward. The members within each group have
// the same type, so two swapped entries would still compile and send a name where a code belongs.
const EKycStepFourPointOne::AddressKind EKycStepFourPointOne::kPermanent{
    true, &AddressKind::G::residentialProvinceCode, &AddressKind::G::residentialDistrictCode,
    &AddressKind::G::residentialWardCode, &AddressKind::C::residentialProvince, &AddressKind::C::residentialProvinceCode,
    &AddressKind::C::residentialDistrict, &AddressKind::C::residentialDistrictCode, &AddressKind::C::residentialWard,
    &AddressKind::C::residentialWardCode};
const EKycStepFourPointOne::AddressKind EKycStepFourPointOne::kCurrent{
    false, &AddressKind::G::currentProvinceCode, &AddressKind::G::currentDistrictCode, &AddressKind::G::currentWardCode,
    &AddressKind::C::currentProvince, &AddressKind::C::currentProvinceCode, &AddressKind::C::currentDistrict,
    &AddressKind::C::currentDistrictCode, &AddressKind::C::currentWard, &AddressKind::C::currentWardCode};

// Bundles what a chooser shows with what it calls back. The callbacks keep a reference to k after
// this method returns, so k must outlive the chooser; the callers here pass only the static
// kPermanent and kCurrent.
EKycChooseAddress::Inputs EKycStepFourPointOne::addressInputs(const AddressKind& k, bool loaded) {
  EKycChooseAddress::Inputs in;
  const LeadInfoResponseModel41::Data& g = state_.leadInfoResponseModel41().data;
  const FourPointOneRequestModel& c = state_.fourPointOneRequestModel();
  // Until the lead has loaded, catalogue, codes and detail text keep the defaults of Inputs, so
  // values left in the state by an earlier visit are not shown. The error mark and the callbacks
  // are set in both cases.
  if (loaded) {
    in.provinceInfos = state_.provinceInfos();
    in.provinceCode = k.permanent ? g.*k.gProvinceCode : c.*k.provinceCode;
    in.districtCode = k.permanent ? g.*k.gDistrictCode : c.*k.districtCode;
    in.wardCode = k.permanent ? g.*k.gWardCode : c.*k.wardCode;
    in.detailAddress = k.permanent ? g.residentialAddress : c.currentAddress;
  }
  in.isErrorAddress =
      k.permanent ? state_.residentalFourPointOneAddressError() : state_.currentFourPointOneAddressError();
  // A pick goes to the state, never to this page, which a pick list may outlive; the state
  // then tells the page, whose chooser (perhaps made anew while the list was open) shows it.
  QPointer<EKycStepFourNotifier> state(&state_);
  in.onProvinceSelected = [state, &k](const EKycSearchableListModel& p) {
    if (!state) return;
    LeadInfoResponseModel41::Data& g = state->leadInfoResponseModel41().data;
    FourPointOneRequestModel& c = state->fourPointOneRequestModel();
    // Record and copy get the code before anyone is notified, because the notification leads to
    // refresh(), which reads the permanent codes from the record and the current ones from the
    // copy. For the current address the error setter called at the end of the pick does the
    // notifying, so there is no separate notifyListeners().
    g.*k.gProvinceCode = c.*k.provinceCode = p.code();
    c.*k.province = p.name();
    g.*k.gDistrictCode = c.*k.districtCode = c.*k.district = QString();
    if (k.permanent) state->notifyListeners();
    else state->setCurrentFourPointOneCityError();
  };
  in.onDistrictSelected = [state, &k](const EKycSearchableListModel& d) {
    if (!state) return;
    LeadInfoResponseModel41::Data& g = state->leadInfoResponseModel41().data;
    FourPointOneRequestModel& c = state->fourPointOneRequestModel();
    g.*k.gDistrictCode = c.*k.districtCode = d.code();
    c.*k.district = d.name();
    // A ward belongs to one district, so the old ward is dropped from the record and the copy;
    // otherwise the request could pair the new district with a ward of the previous one.
    g.*k.gWardCode = c.*k.wardCode = c.*k.ward = QString();
    if (k.permanent) state->notifyListeners();
    else state->setCurrentFourPointOneDistrictError();
  };
  in.onWardSelected = [state, &k](const EKycSearchableListModel& w) {
    if (!state) return;
    LeadInfoResponseModel41::Data& g = state->leadInfoResponseModel41().data;
    FourPointOneRequestModel& c = state->fourPointOneRequestModel();
    g.*k.gWardCode = c.*k.wardCode = w.code();
    c.*k.ward = w.name();
    if (k.permanent) state->notifyListeners();
    else state->setCurrentFourPointOneWardError();
  };
  // Typed text is stored in place without a notification, so a keystroke does not run refresh()
  // over the whole page. The permanent text goes to the record only, the current text to the copy
  // only.
  in.onDetailAddressChanged = [this, &k](const QString& t) {
    if (k.permanent)
      state_.leadInfoResponseModel41().data.residentialAddress = t;
    else
      state_.fourPointOneRequestModel().currentAddress = t;
  };
  // The empty check waits until the field is left, so a customer who has just begun is not marked
  // wrong. An empty text sets the mark, any other text clears it, and the setter's notification
  // brings the result back through isErrorAddress.
  in.onDetailAddressFocusLost = [this, &k] {
    if (k.permanent)
      state_.setResidentalFourPointOneAddressError(state_.leadInfoResponseModel41().data.residentialAddress.isEmpty());
    else
      state_.setCurrentFourPointOneAddressError(state_.fourPointOneRequestModel().currentAddress.isEmpty());
  };
  return in;
}

// The tag is what the request stores as gender, while the first number is the index the group
// selects by. refresh() maps tag "0" to index 0 and "1" to index 1, so a change here must be made
// there too.
QList<EKycCheckedButtonModel> EKycStepFourPointOne::genderOptions() {
  return {{0, QStringLiteral("Nam   "), QStringLiteral("0")}, {1, QStringLiteral("Nữ"), QStringLiteral("1")}};
}

QList<EKycCheckedButtonModel> EKycStepFourPointOne::usOptions() {
  return {{0, QStringLiteral("Không"), QStringLiteral("false")}, {1, QStringLiteral("Có"), QStringLiteral("true")}};
}

// Ids and codes must keep the order of kUses in the notifier, since the id is stored as
// selectedUsesIndex. Picking id 2, for instance, stores "NATIONAL_PAYMENT" in the request and 2 as
// the index, which refresh() hands back to the drop-down.
QList<EKycDropDownButtonModel> EKycStepFourPointOne::purposeItems() {
  return {{0, QStringLiteral("Các mục đích khác phục vụ đời sống"), QStringLiteral("OTHER")},
          {1, QStringLiteral("Nhận lương"), QStringLiteral("SALARY")},
          {2, QStringLiteral("Thanh toán, chuyển tiền, kinh doanh trong nước"), QStringLiteral("NATIONAL_PAYMENT")},
          {3, QStringLiteral("Thanh toán, chuyển tiền, kinh doanh\tquốc tế"), QStringLiteral("INTERNATIONAL_PAYMENT")},
          {4, QStringLiteral("Quản lý dòng tiền"), QStringLiteral("CASH_FLOW")}};
}

EKycStepFourPointOne::EKycStepFourPointOne(QWidget* parent)
    : QWidget(parent), state_(lookupState<EKycStepFourNotifier>()) {
  ekycSetUpPage(this, QStringLiteral("step_four_point_one"));
  auto* pageLayout = new QVBoxLayout(this);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  content_ = ekycScrollingContent(this, pageLayout, QStringLiteral("step_four_one_content"));

  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 24);
  column->setSpacing(0);
  indicator_ = new EKycStepIndicator(4, [this] { onBack(); }, content_);
  column->addWidget(indicator_);

  auto* body = new QVBoxLayout();
  body->setContentsMargins(kSide, 8, kSide, 0);
  body->setSpacing(12);
  column->addLayout(body);

  body->addWidget(text(QStringLiteral("4.1   Thông tin bổ sung"), 16, QFont::Normal, content_));
  body->addWidget(new EKycStepFourTitleText(QStringLiteral("I. Thông tin bổ sung"), 14, Qt::AlignLeft, content_));
  body->addWidget(text(QStringLiteral("Giới tính"), 14, QFont::Normal, content_));
  gender_ = new EKycCheckedButtons(
      genderOptions(),
      [this](const EKycCheckedButtonModel& m) {
        state_.fourPointOneRequestModel().gender = m.tag;
        state_.setErrorGender();
      },
      -1, content_);
  gender_->setObjectName(QStringLiteral("step_four_one_gender"));
  body->addWidget(gender_);
  genderError_ = StepFourText::errorLine(QStringLiteral("Vui lòng nhập trường này"), content_);
  genderError_->setObjectName(QStringLiteral("step_four_one_gender_error"));
  body->addWidget(genderError_);

  body->addWidget(text(QStringLiteral("Là công dân Hoa Kỳ, có thẻ thường trú nhân tại Hoa Kỳ (Thẻ Xanh) hoặc là cá nhân "
                                      "cư trú tại Hoa Kỳ?"),
                       14, QFont::Normal, content_));
  us_ = new EKycCheckedButtons(
      usOptions(),
      [this](const EKycCheckedButtonModel& m) {
        // Stored without a redraw: the group shows the tap itself.
        state_.fourPointOneRequestModel().isUSCitizen = m.tag != QLatin1String("false");
      },
      -1, content_);
  us_->setObjectName(QStringLiteral("step_four_one_us"));
  body->addWidget(us_);

  body->addWidget(new EKycStepFourTitleText(QStringLiteral("II. Thông tin địa chỉ"), 14, Qt::AlignLeft, content_));
  body->addWidget(text(QStringLiteral("1. Địa chỉ thường trú"), 14, QFont::Bold, content_));
  permanentSlot_ = new QVBoxLayout();
  permanentSlot_->setContentsMargins(0, 0, 0, 0);
  body->addLayout(permanentSlot_);

  body->addWidget(text(QStringLiteral("2. Địa chỉ nơi ở hiện tại"), 14, QFont::Bold, content_));
  sameAddress_ = new QWidget(content_);
  sameAddress_->setObjectName(QStringLiteral("step_four_one_same_address"));
  sameAddress_->setCursor(Qt::PointingHandCursor);
  sameAddress_->installEventFilter(this);
  auto* sameRow = new QHBoxLayout(sameAddress_);
  sameRow->setContentsMargins(0, 4, 0, 4);
  sameRow->setSpacing(8);
  sameAddressIcon_ = new QLabel(sameAddress_);
  sameAddressIcon_->setFixedSize(12, 12);
  sameAddressIcon_->setScaledContents(true);
  sameRow->addWidget(sameAddressIcon_);
  EKycMediumText* sameText = text(QStringLiteral("Sử dụng địa chỉ thường trú làm địa chỉ hiện tại"), 14, QFont::Normal,
                                  sameAddress_);
  sameRow->addWidget(sameText, 1);
  // Icon and caption let the mouse through, so a click on either goes straight to the row, where
  // the event filter turns it into a toggle.
  for (QWidget* w : {static_cast<QWidget*>(sameAddressIcon_), static_cast<QWidget*>(sameText)})
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
  body->addWidget(sameAddress_);
  currentSlot_ = new QVBoxLayout();
  currentSlot_->setContentsMargins(0, 0, 0, 0);
  body->addLayout(currentSlot_);

  body->addWidget(new EKycStepFourTitleText(QStringLiteral("III. Thông tin giao dịch"), 14, Qt::AlignLeft, content_));
  body->addWidget(text(QStringLiteral("Mục đích sử dụng tài khoản Saldrin"), 14, QFont::Normal, content_));
  purpose_ = new EKycDropDownButton(purposeItems(), state_.selectedUsesIndex(),
                                    [this](std::optional<int> id) {
                                      // The callback may come without an id; the stored purpose
                                      // then stays as it is.
                                      if (!id) return;
                                      for (const EKycDropDownButtonModel& item : purposeItems())
                                        if (item.id == *id) state_.fourPointOneRequestModel().uses = item.value;
                                      state_.setSelectedUsesIndex(*id);
                                    },
                                    content_);
  purpose_->setObjectName(QStringLiteral("step_four_one_uses"));
  body->addWidget(purpose_);
  body->addSpacing(12);
  continue_ = new EKycButtonAction(QStringLiteral("Tiếp tục"), false, false, [this] { onContinue(); }, content_);
  continue_->setObjectName(QStringLiteral("step_four_one_continue"));
  body->addWidget(continue_);
  column->addStretch(1);

  // Subscribing comes after all widgets are built, because refresh() uses them without null
  // checks, and before the load starts, so that no notification from it is missed. The closing
  // refresh() fills the slots for the first time even if the load has not notified yet.
  connect(&state_, &ChangeNotifier::changed, this, &EKycStepFourPointOne::refresh);
  LoadingOverlay::show();
  state_.loadLeadInfo41(EKycStepFourNotifier::Context(this));
  refresh();
}

// Returns to the liveness instruction page if it is still on the navigation stack, dropping the
// pages above it. If it is not there, this page is replaced by a new one, so 4.1 does not stay
// underneath.
void EKycStepFourPointOne::onBack() {
  EventHelper::registerEventOnly(QStringLiteral("REGISTER_eKYC_INFORMATION_BACK"));
  if (NavigatorHelper::contains(kLivenessInstruction))
    NavigatorHelper::popUntil(this, kLivenessInstruction);
  else
    NavigatorHelper::pushReplacementNamed(this, kLivenessInstruction);
}

void EKycStepFourPointOne::onContinue() {
  // Dropping focus first gives a field still being edited its focus-out event before the submit
  // starts.
  clearKeyboardFocus();
  if (state_.isLeadInfo41Loaded()) state_.submitFourPointOne(EKycStepFourNotifier::Context(this));
}

void EKycStepFourPointOne::reload() {
  // Starting a load clears the failure flag, so a second tap on retry returns here instead of
  // starting another load. The refresh() below then swaps the failure notice for the loading
  // placeholder.
  if (!state_.isLeadInfo41Failed()) return;
  state_.loadLeadInfo41(EKycStepFourNotifier::Context(this));
  refresh();
}

void EKycStepFourPointOne::updateOverlay() {
  // The veil is the shown page's: a covered 4.1 must not lift the veil of 4.2 over it.
  const bool waiting = !state_.isLeadInfo41Loaded() && !state_.isLeadInfo41Failed();
  if (waiting && !LoadingOverlay::isShown()) LoadingOverlay::show();
  if (!waiting && LoadingOverlay::isShown()) LoadingOverlay::hide();
}

void EKycStepFourPointOne::placePermanent(bool loaded) {
  const PermanentShows wanted = loaded                        ? PermanentShows::Chooser
                                : state_.isLeadInfo41Failed() ? PermanentShows::LoadFailed
                                                              : PermanentShows::Loading;
  // refresh() comes here on each state change, so an unchanged kind must keep its widget:
  // rebuilding it would lose the focus and cursor of a customer who is typing.
  if (wanted == permanentShows_) return;
  permanentShows_ = wanted;
  // Cleared before the swap because the chooser it may point to is about to be deleted. It stays
  // null while the placeholder or failure notice is shown, which is how refresh() knows there is
  // no chooser to update.
  permanent_ = nullptr;
  if (wanted == PermanentShows::Loading) {
    auto* placeholder = new EKycChooseAddressLoading(content_);
    placeholder->setObjectName(QStringLiteral("step_four_one_permanent_loading"));
    replaceIn(permanentSlot_, permanentWidget_, placeholder);
    return;
  }
  if (wanted == PermanentShows::LoadFailed) {
    auto* failed = new EKycLoadFailed(EKycLoadFailed::kDataNotLoaded, [this] { reload(); }, content_);
    failed->setObjectName(QStringLiteral("step_four_one_load_failed"));
    replaceIn(permanentSlot_, permanentWidget_, failed);
    return;
  }
  const EKycChooseAddress::Inputs in = addressInputs(kPermanent, true);
  permanent_ = new EKycChooseAddress(in, content_);
  permanent_->setObjectName(QStringLiteral("step_four_one_permanent"));
  replaceIn(permanentSlot_, permanentWidget_, permanent_);
}

void EKycStepFourPointOne::placeCurrent(bool loaded) {
  // With the permanent address reused, the second chooser is removed altogether. Its values live
  // in the state, so unticking the box later builds a new one from them.
  if (state_.usePermantAddressAsCurrentAddress()) {
    current_ = nullptr;
    replaceIn(currentSlot_, currentWidget_, nullptr);
    return;
  }
  // Made again once the data has loaded, so that it starts from the catalogue and the lead.
  if (currentWidget_ && loaded == currentMadeLoaded_) return;
  currentMadeLoaded_ = loaded;
  const EKycChooseAddress::Inputs in = addressInputs(kCurrent, loaded);
  current_ = new EKycChooseAddress(in, content_);
  current_->setObjectName(QStringLiteral("step_four_one_current"));
  replaceIn(currentSlot_, currentWidget_, current_);
}

// Redraws the page from the state and can run any number of times. Each slot is settled before its
// chooser gets new inputs, since placePermanent() and placeCurrent() may replace or clear the
// pointers used right after them.
void EKycStepFourPointOne::refresh() {
  overlay_.request();
  const bool loaded = state_.isLeadInfo41Loaded();
  const FourPointOneRequestModel& c = state_.fourPointOneRequestModel();
  // An index of -1 selects nothing. It is used before the load and for a gender other than "0" or
  // "1", whereas the US question, once loaded, shows index 0 or 1 because its stored value is only
  // tested for true or false.
  const int genderIndex = !loaded                         ? -1
                          : c.gender == QLatin1String("0") ? 0
                          : c.gender == QLatin1String("1") ? 1
                                                           : -1;
  gender_->setItems(genderOptions(), genderIndex);
  genderError_->setVisible(state_.errorGender());
  us_->setItems(usOptions(), !loaded ? -1 : c.isUSCitizen ? 1 : 0);

  placePermanent(loaded);
  if (permanent_) permanent_->setInputs(addressInputs(kPermanent, loaded));
  sameAddressIcon_->setPixmap(QPixmap(Assets::resourcePath(state_.usePermantAddressAsCurrentAddress()
                                                               ? QStringLiteral("assets/images/ic_checkbox_checked.png")
                                                               : QStringLiteral("assets/images/ic_checkbox_unchecked.png"))));
  placeCurrent(loaded);
  if (current_) current_->setInputs(addressInputs(kCurrent, loaded));

  purpose_->setSelectedIndex(state_.selectedUsesIndex());
  continue_->setEnabledFlag(loaded);
  continue_->setLoading(state_.isLoading());
}

void EKycStepFourPointOne::clearKeyboardFocus() {
  // Acts only on a widget inside this page, so focus held by another page or window is left alone.
  if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
}

bool EKycStepFourPointOne::eventFilter(QObject* watched, QEvent* event) {
  // Toggles on release of the left button only, and returning true ends the handling of that
  // event. Other events of the row take their normal course.
  if (watched == sameAddress_ && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    state_.checkUsePermantAddressAsCurrentAddress();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void EKycStepFourPointOne::mousePressEvent(QMouseEvent* event) {
  // A press that reaches the page itself, such as one on an empty area that no child accepted,
  // ends text entry.
  clearKeyboardFocus();
  QWidget::mousePressEvent(event);
}
