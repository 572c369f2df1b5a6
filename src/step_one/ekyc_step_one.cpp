/*
 * Builds the phone and identity-number form and keeps it in step with the state object and the
 * onboarding record. Input goes round in a loop: a field's callback writes to the state, a change
 * signal calls refresh, and refresh puts texts, errors and the loading mark back into the widgets.
 * On the way out, iOS asks the host over a method channel and waits for its reply, while other
 * platforms request the close at once and go to the splash route.
 */
#include "step_one/ekyc_step_one.h"

#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "components/ekyc_banner.h"
#include "components/ekyc_button_action.h"
#include "components/ekyc_edit_text.h"
#include "components/ekyc_edit_text_phone_number.h"
#include "components/ekyc_step_indicator.h"
#include "flow/onboarding_session.h"
#include "helpers/answer_guard.h"
#include "helpers/navigator_helper.h"
#include "platform/base/target_platform.h"
#include "platform/method_channel.h"
#include "platform/state_registry.h"
#include "platform/window_closer.h"
#include "shell/splash_screen_notifier.h"
#include "step_one/ekyc_step_one_notifier.h"

namespace {
constexpr int kSideMargin = 16;
}  // namespace

EKycStepOne::EKycStepOne(const std::vector<CameraDescription>& cameras, QWidget* parent)
    : QWidget(parent), state_(lookupState<EKycStepOneNotifier>()) {
  setObjectName(QStringLiteral("step_one_page"));
  // Child widgets without a locale of their own inherit this one, so they do not follow the
  // system's.
  setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  // The step-three screens take the camera list from the onboarding record.
  OnboardingSession::instance().setCameras(cameras);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("step_one_scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the content follow the viewport's width, which matters because there is no horizontal bar
  // to reach anything wider.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Like a phone's scroll view: no bar that narrows the content; the wheel still scrolls.
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Created without a parent because setWidget below hands its ownership to the scroll area.
  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("step_one_content"));
  content_->setAutoFillBackground(true);
  content_->setPalette(pal);
  // A tap outside the fields lands here and takes the keyboard focus from them.
  content_->setFocusPolicy(Qt::ClickFocus);
  scroll->setWidget(content_);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);

  auto* layout = new QVBoxLayout(content_);
  layout->setContentsMargins(0, 0, 0, 24);
  layout->setSpacing(0);
  layout->addWidget(new EKycBanner(0));
  layout->addSpacing(8);

  indicator_ = new EKycStepIndicator(1, [this] { onStepOneBackPressed(); });
  indicator_->backButton()->setObjectName(QStringLiteral("step_one_back"));
  layout->addWidget(indicator_);

  auto* fields = new QVBoxLayout;
  fields->setContentsMargins(kSideMargin, 8, kSideMargin, 0);
  fields->setSpacing(20);
  phone_ = new EKycEditTextPhoneNumber({.callback = [this](const QString& t) { state_.setPhoneNumber(t); },
                                        .errorText = state_.phoneNumberError(),
                                        .key = QStringLiteral("step_one_phone_input"),
                                        .onLostFocus =
                                            [this] {
                                              // refresh moves the focus out of the field by
                                              // itself; without this test that would run the check
                                              // as if the person had left the field.
                                              if (!refreshing_) state_.validatePhoneNumber();
                                            },
                                        .text = OnboardingSession::instance().phoneNumber()});
  fields->addWidget(phone_);
  id_ = new EKycEditText(QStringLiteral("step_one_id_input"), OnboardingSession::instance().idNumber(),
                         {.title = QStringLiteral("Nhập số CMND / CCCD"),
                          .hintText = QStringLiteral("187xxxxxxx"),
                          .errorText = state_.idNumberError(),
                          .subTitle = QStringLiteral("Vui lòng nhập số CMND/ CCCD  9 hoặc 12 ký tự"),
                          .maxLength = 12,
                          .currentTextInputType = Qt::ImhDigitsOnly,
                          .callback = [this](const QString& t) { state_.setIdNumber(t); }});
  fields->addWidget(id_);
  layout->addLayout(fields);
  layout->addSpacing(32);

  // The guarded pointer turns null once the page is deleted, so a late call of the handler does
  // nothing.
  QPointer<EKycStepOne> self(this);
  continue_ = new EKycButtonAction(QStringLiteral("Tiếp tục"), true, state_.isLoading(), [self] {
    if (self) self->state_.onSubmit(self.data());
  });
  continue_->setObjectName(QStringLiteral("step_one_continue"));
  auto* buttonRow = new QHBoxLayout;
  buttonRow->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
  buttonRow->addWidget(continue_);
  layout->addLayout(buttonRow);
  // Takes up the spare height on a tall window, so the form stays at the top.
  layout->addStretch(1);

  // Connected last because refresh uses content_, phone_, id_ and continue_, which have no value
  // until they are built above.
  connect(&state_, &ChangeNotifier::changed, this, &EKycStepOne::refresh);
  // The numbers live in the onboarding record, where the OTP puts the one on file.
  connect(&OnboardingSession::instance(), &ChangeNotifier::changed, this, &EKycStepOne::refresh);
}

void EKycStepOne::refresh() {
  // Must be reset on every way out: an early return that left it true would switch off the phone
  // check on leaving the field.
  refreshing_ = true;
  // Each rebuild recreates the fields from the state object, so a field being edited loses
  // the keyboard focus (without counting as leaving it).
  QWidget* focused = focusWidget();
  // isAncestorOf is needed because the focus may sit on a widget inside the field. The focus moves
  // before the texts are replaced, and content_ can take it thanks to its focus policy or this
  // direct call.
  if (focused && (phone_->isAncestorOf(focused) || id_->isAncestorOf(focused))) content_->setFocus();
  const OnboardingSession& session = OnboardingSession::instance();
  phone_->setText(session.phoneNumber());
  phone_->setErrorText(state_.phoneNumberError());
  id_->setText(session.idNumber());
  // An empty text in the state means no error, which this field expects as nullopt, not as an
  // error with empty text.
  id_->setErrorText(state_.idNumberError().isEmpty() ? std::nullopt : std::optional<QString>(state_.idNumberError()));
  continue_->setLoading(state_.isLoading());
  refreshing_ = false;
}

void EKycStepOne::onStepOneBackPressed() {
  // refreshing_ is false here, so leaving the phone field this way still counts as leaving it.
  content_->setFocus();
  if (!PlatformQuery::isIOS()) {
    // The close is only a request; the splash is pushed as well, so the form is not what remains
    // if the window stays open.
    WindowCloser::requestClose();
    leaveToSplash();
    return;
  }
  // The reply may arrive after the page is gone, so the callback holds a guarded pointer instead
  // of this.
  QPointer<EKycStepOne> self(this);
  MethodChannel(QStringLiteral("close"))
      .invokeMethod(QStringLiteral("close"), QVariantMap{{QStringLiteral("data"), QStringLiteral("EKyc Closing")}},
                    [self](const ChannelReply& reply) {
                      // A host that fails the call (an error, no handler) keeps the module where it is.
                      if (!reply.isValue()) return;
                      // Only a true reply requests the close, and it does so even if the page no
                      // longer exists. Another value, such as "false", skips the close but still
                      // goes on to the splash step.
                      if (reply.isTextTrue()) WindowCloser::requestClose();
                      // A late reply does not push the splash over a page the person went to.
                      AnswerGuard::run(self, [self] { self->leaveToSplash(); });
                    });
}

void EKycStepOne::leaveToSplash() {
  // Called before the push, so the splash state is already updated when the route is opened.
  lookupState<SplashScreenNotifier>().setAppInForeground();
  NavigatorHelper::pushNamed(this, QStringLiteral("/"));
}
