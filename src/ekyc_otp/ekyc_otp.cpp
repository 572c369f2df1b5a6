#include "ekyc_otp/ekyc_otp.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "capture/capture_close_request.h"
#include "components/bounded_text.h"
#include "components/ekyc_button_action.h"
#include "components/ekyc_button_action_no_bg.h"
#include "components/ekyc_palette.h"
#include "components/wrapping_label.h"
#include "ekyc_otp/ekyc_otp_edit_texts2.h"
#include "ekyc_otp/ekyc_otp_notifier.h"
#include "helpers/app_config.h"
#include "helpers/navigator_helper.h"
#include "helpers/shown_text.h"
#include "platform/fonts.h"
#include "platform/navigator.h"
#include "platform/state_registry.h"
#include "step_one/ekyc_step_one_notifier.h"

namespace {

constexpr int kTickMs = 1000;

QString colourName(QRgb rgb) { return QColor::fromRgba(rgb).name(QColor::HexRgb); }

QString bold(const QString& text) { return QStringLiteral("<b>") + text.toHtmlEscaped() + QStringLiteral("</b>"); }

// Rich text would collapse the two blanks before the phone number of the long sentence.
QString keepingBlanks(const QString& markup) {
  return QStringLiteral("<span style=\"white-space:pre-wrap\">") + markup + QStringLiteral("</span>");
}

WrappingLabel* label(const QString& family, qreal size, QWidget* parent) {
  auto* l = new WrappingLabel(parent);
  l->setFont(Fonts::font(family, size));
  l->setWordWrap(true);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, EKycPalette::color(EKycPalette::kDarkText));
  l->setPalette(pal);
  return l;
}

}  // namespace

QString EKycOtp::sentenceFor(const QString& otpMode, const QString& leadCode, const QString& serverPhone) {
  // The number is the server's: cut before any layout sees it, and text, never markup.
  const QString phone = ShownText::cut(serverPhone);
  if (otpMode == kModeStepFour || leadCode == QLatin1String("LEAD-01"))
    return QStringLiteral("Mã OTP đã được gửi về số điện thoại ") + phone.toHtmlEscaped() +
           QStringLiteral(" Vui lòng nhập để tiếp tục");
  // A customer already known to the bank goes on with the number on file.
  return QStringLiteral("Quý khách đã có thông tin đăng ký ở Saldrin với số điện thoại  ") + bold(phone) +
         QStringLiteral(" vui lòng nhập mã xác thực OTP được gửi về số điện thoại này. Số điện thoại ") + bold(phone) +
         QStringLiteral(" sẽ được sử dụng để đăng ký các dịch vụ mà quý khách thực hiện trong giao dịch này. Nếu quý "
                        "khách muốn sử dụng số điện thoại mới, vui lòng tới chi nhánh gần nhất để được hỗ trợ");
}

EKycOtp::EKycOtp(const QString& otpMode, QWidget* parent)
    : QWidget(parent),
      otpMode_(otpMode),
      otp_(lookupState<EKycOTPNotifier>()),
      stepOne_(lookupState<EKycStepOneNotifier>()) {
  setObjectName(otpMode == kModeStepFour ? QStringLiteral("otp_step_four_page") : QStringLiteral("otp_step_one_page"));
  setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setFocusPolicy(Qt::ClickFocus);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 0, 16, 24);
  layout->setSpacing(0);
  layout->addSpacing(100);

  auto* title = label(QStringLiteral("svn_gilroy_bold"), 20, this);
  title->setObjectName(QStringLiteral("otp_title"));
  title->setText(QStringLiteral("Vui lòng xác nhận mã OTP"));
  title->setAlignment(Qt::AlignHCenter);
  layout->addWidget(title);
  layout->addSpacing(16);

  WrappingLabel* sentence = label(QStringLiteral("svn_gilroy_medium"), 14, this);
  sentence->setObjectName(QStringLiteral("otp_sentence"));
  sentence->setTextFormat(Qt::RichText);
  // A number without a blank in it still stays inside the window.
  sentence->setBreaksRichText(true);
  sentence_ = sentence;
  sentence_->setAlignment(Qt::AlignHCenter);
  // A sentence taller than what the page leaves scrolls; the controls below stay on the screen.
  sentenceArea_ = new BoundedText(sentence_, this);
  sentenceArea_->setObjectName(QStringLiteral("otp_sentence_area"));
  layout->addWidget(sentenceArea_);
  layout->addSpacing(28);

  codes_ = new EKycOTPEditTexts2(this);
  layout->addWidget(codes_);
  layout->addSpacing(24);

  countdownLine_ = label(QStringLiteral("svn_gilroy_medium"), 14, this);
  countdownLine_->setObjectName(QStringLiteral("otp_countdown"));
  countdownLine_->setTextFormat(Qt::RichText);
  countdownLine_->setAlignment(Qt::AlignHCenter);
  layout->addWidget(countdownLine_);
  layout->addSpacing(12);

  resend_ = new QPushButton(QStringLiteral("Gửi lại mã OTP"), this);
  resend_->setObjectName(QStringLiteral("otp_resend"));
  resend_->setFlat(true);
  resend_->setCursor(Qt::PointingHandCursor);
  resend_->setFocusPolicy(Qt::NoFocus);
  resend_->setFont(Fonts::font(QStringLiteral("svn_gilroy_bold"), 15));
  resend_->setMinimumHeight(40);
  resend_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  layout->addWidget(resend_);
  layout->addStretch(1);

  QPointer<EKycOtp> self(this);
  back_ = new EKycButtonActionNoBg(QStringLiteral("Quay lại"), [self] {
    if (self) self->onBackPressed();
  });
  back_->setObjectName(QStringLiteral("otp_back"));
  continue_ = new EKycButtonAction(QStringLiteral("Tiếp tục"), otp_.isOtpComplete(), otp_.isLoading(), [self] {
    if (self) self->onContinuePressed();
  });
  continue_->setObjectName(QStringLiteral("otp_continue"));
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(12);
  buttons->addWidget(back_, 1);
  buttons->addWidget(continue_, 1);
  layout->addLayout(buttons);

  connect(codes_, &EKycOTPEditTexts2::textChanged, this, [this](const QString& text) { otp_.setOtp(text); });
  connect(resend_, &QPushButton::clicked, this, &EKycOtp::onResendPressed);
  connect(&otp_, &ChangeNotifier::changed, this, &EKycOtp::refresh);
  connect(&stepOne_, &ChangeNotifier::changed, this, &EKycOtp::refresh);
  refresh();
  startTimer();
  // The page is on the stack once the push that built it has returned.
  QTimer::singleShot(0, this, [this] { holdSystemBack(); });
}

EKycOtp::~EKycOtp() = default;

void EKycOtp::startTimer() {
  QPointer<EKycOtp> self(this);
  timer_ = ModuleClock::current().start(kTickMs, true, [self] {
    if (self) self->onTick();
  });
}

bool EKycOtp::holdsTheWayOut() const { return otpMode_ == kModeStepFour && otp_.isLoading(); }

void EKycOtp::holdSystemBack() {
  Navigator* navigator = Navigator::of(this);
  if (const Navigator::RouteId route = navigator ? navigator->routeIdOf(this) : 0) {
    QPointer<EKycOtp> self(this);
    navigator->setBackHandler(route, [self] {
      if (!self) return false;
      if (self->holdsTheWayOut()) return true;
      if (!self->isFirstPage()) return false;
      // Nothing below to return to: out of the flow, as "Quay lại" goes, after this back action.
      QTimer::singleShot(0, self, [self] { if (self) self->onBackPressed(); });
      return true;
    });
  }
}

void EKycOtp::onTick() {
  if (countdown_ == 0) {
    canResend_ = true;
    timer_.reset();
  } else if (countdown_ == kResendAt) {
    canResend_ = true;
    countdown_ = kResendAt - 1;
  } else {
    --countdown_;
  }
  refresh();
}

void EKycOtp::onResendPressed() {
  if (!canResend_ || holdsTheWayOut()) return;
  // The countdown restarts before the request, also when it is then refused or fails.
  countdown_ = kCountdownStart;
  canResend_ = false;
  refresh();
  startTimer();
  if (otpMode_ == kModeStepFour)
    stepOne_.resendOtpStepFour(this);
  else
    stepOne_.resendOtp(this);
}

void EKycOtp::onContinuePressed() {
  if (otpMode_ == kModeStepFour)
    otp_.stepFourConfirmOTP(this);
  else
    otp_.stepOneConfirmOTP(this);
}

bool EKycOtp::isFirstPage() {
  const Navigator* navigator = Navigator::of(this);
  return navigator && navigator->isFirstPage(this);
}

void EKycOtp::onBackPressed() {
  if (holdsTheWayOut()) return;
  otp_.clearData();
  timer_.reset();
  // Opened first by the host, the screen has nothing below it: the way back leaves the flow.
  if (isFirstPage()) return CaptureCloseRequest::run(this);
  NavigatorHelper::pop(this);
}

void EKycOtp::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  QWidget::mousePressEvent(event);
}

void EKycOtp::refresh() {
  const auto& answer = stepOne_.stepOneResponseModel();
  const QString sentence =
      keepingBlanks(sentenceFor(otpMode_, stepOne_.leadCode(), answer ? answer->data.phoneT24 : QString()));
  if (sentence_->text() != sentence) {
    sentence_->setText(sentence);
    sentenceArea_->refit();
  }
  codes_->setCode(otp_.otp());
  countdownLine_->setText(QStringLiteral("Mã OTP sẽ hết hạn sau<span style=\"color:%1\"> %2 </span>giây")
                              .arg(colourName(EKycPalette::kErrorRed))
                              .arg(countdown_));
  const QColor link = canResend_ ? QColor::fromRgba(AppConfig::instance().getColor())
                                 : EKycPalette::color(EKycPalette::kLightGrey);
  resend_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }")
                             .arg(link.name(QColor::HexRgb)));
  continue_->setEnabledFlag(otp_.isOtpComplete());
  continue_->setLoading(otp_.isLoading());
}
