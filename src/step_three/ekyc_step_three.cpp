/*
 * Builds the page shown before the card is photographed: banner, step indicator, illustration, a
 * scrolling box of rules and the start button. The constructor lays out everything once, and the
 * page then just reacts to input. Back leads to step two, the start button pushes the front camera
 * route, and the terms link goes through openUrl. A press on the page itself takes the focus away
 * from a child that has it.
 */
#include "step_three/ekyc_step_three.h"

#include <QLocale>
#include <QPointer>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "components/ekyc_banner.h"
#include "components/ekyc_button_action.h"
#include "components/ekyc_medium_text.h"
#include "components/ekyc_palette.h"
#include "components/ekyc_step_indicator.h"
#include "helpers/app_config.h"
#include "helpers/navigator_helper.h"
#include "helpers/toast_helper.h"
#include "platform/base/assets.h"
#include "platform/base/settings.h"
#include "platform/fonts.h"
#include "platform/url_opener.h"
#include "components/page_setup.h"
#include "step_three/step_three_widgets.h"

namespace {

constexpr int kRulesHeight = 240;

// Gives the colour as "#rrggbb" for use in the link's HTML style. The alpha is dropped: 0x80112233
// becomes "#112233".
QString colourName(QRgb rgba) { return QColor::fromRgba(rgba).name(QColor::HexRgb); }

// Makes a wrapping label in dark text. The string is always read as HTML, so plain text has to be
// escaped by the caller, or a "<" or "&" in it would be taken as markup.
QLabel* richLabel(const QString& html, const QString& family, qreal size, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::RichText);
  label->setWordWrap(true);
  label->setFont(Fonts::font(family, size));
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, EKycPalette::color(EKycPalette::kDarkText));
  label->setPalette(p);
  label->setText(html);
  return label;
}

}  // namespace

EKycStepThree::EKycStepThree(QWidget* parent) : QWidget(parent) {
  ekycSetUpPage(this, QStringLiteral("step_three"));
  QWidget* content = StepThree::scrollingContent(this);

  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 24);
  column->setSpacing(0);
  column->addWidget(new EKycBanner(0, content));
  // The indicator and the start button get plain callbacks, not signal connections, so nothing
  // disconnects them when the page is destroyed. The QPointer turns a late call into a no-op.
  QPointer<EKycStepThree> self(this);
  auto* indicator = new EKycStepIndicator(3, [self] {
    if (self) self->onBackPressed();
  }, content);
  indicator->backButton()->setObjectName(QStringLiteral("step_three_back"));
  column->addWidget(indicator);

  auto* body = new QVBoxLayout();
  body->setContentsMargins(16, 8, 16, 0);
  body->setSpacing(16);
  column->addLayout(body);

  auto* illustration = new QLabel(content);
  illustration->setObjectName(QStringLiteral("step_three_illustration"));
  illustration->setPixmap(StepThree::picture(QStringLiteral("assets/images/ic_step_three_cccd.png")));
  body->addWidget(illustration, 0, Qt::AlignHCenter);

  EKycMediumText::Fields lead;
  lead.text = QStringLiteral("Để thông tin nhận diện được chính xác bạn vui lòng đảm bảo");
  lead.textAlign = Qt::AlignCenter;
  body->addWidget(new EKycMediumText(lead, content));

  // The rules: a bordered box of fixed height whose text scrolls inside it.
  auto* rulesScroll = new QScrollArea(content);
  rulesScroll->setObjectName(QStringLiteral("step_three_rules"));
  rulesScroll->setFixedHeight(kRulesHeight);
  // Lets the inner widget follow the width of the box, so that the labels wrap to it. With the
  // horizontal bar off, text wider than the box could not be reached by a bar.
  rulesScroll->setWidgetResizable(true);
  rulesScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Hides the bar but does not stop the scrolling: the wheel still moves the text.
  rulesScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rulesScroll->setFrameShape(QFrame::NoFrame);
  // Selected by object name because a style sheet also reaches child widgets; without the selector
  // the labels inside would get the border too. The name must match the one set above.
  rulesScroll->setStyleSheet(QStringLiteral("#step_three_rules { border: 1px solid #BDBDBD; border-radius: 8px;"
                                            " background: white; padding: 1px; }"));
  auto* rules = new QWidget(rulesScroll);
  rules->setObjectName(QStringLiteral("step_three_rules_text"));
  // Has no selector, so the white background applies to the labels inside as well.
  rules->setStyleSheet(QStringLiteral("background: white;"));
  rulesScroll->setWidget(rules);
  auto* rulesColumn = new QVBoxLayout(rules);
  rulesColumn->setContentsMargins(12, 12, 12, 12);
  rulesColumn->setSpacing(12);
  const QString medium = QStringLiteral("svn_gilroy_medium");
  const QString first = QStringLiteral(
      "• Không sử dụng CMND/CCCD giả mạo, không chính chủ. Khách hàng chịu hoàn toàn trách nhiệm trước pháp luật về "
      "hình ảnh CMND/CCCD và các thông tin đã cung cấp.");
  const QString second = QStringLiteral(
      "• Không được cho thuê, cho mượn tài khoản/thẻ ghi nợ, hoặc sử dụng tài khoản/thẻ ghi nợ của mình để thực hiện "
      "các giao dịch bất hợp pháp.");
  const QString third = QStringLiteral(
      "• Không được sử dụng tài khoản thanh toán/thẻ ghi nợ để thực hiện các giao dịch nhằm mục đích rửa tiền, tài trợ "
      "khủng bố, lừa đảo, gian lận hoặc các hành vi vi phạm pháp luật khác. Đồng thời, Quý khách đảm bảo tuân thủ đầy "
      "đủ các trách nhiệm, nghĩa vụ theo Hợp đồng mở và sử dụng TKTT ký kết với Saldrin, bao gồm");
  // The rules are plain text, so they are escaped before they go into a rich text label.
  for (const QString& text : {first, second}) rulesColumn->addWidget(richLabel(text.toHtmlEscaped(), medium, 16, rules));
  // The blanks around the link are part of it, kept as they are.
  const QString link = QStringLiteral("<a href=\"terms\" style=\"color:%1; text-decoration: underline;\">%2</a>")
                           .arg(colourName(AppConfig::instance().getColor()),
                                QStringLiteral(" Điều kiện giao dịch chung ").toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;")));
  // Only the plain part is escaped here; `link` is ready markup, and escaping it too would show
  // its tags as text.
  QLabel* withLink = richLabel(third.toHtmlEscaped() + link, medium, 16, rules);
  withLink->setObjectName(QStringLiteral("step_three_terms"));
  withLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  // The href "terms" is just a marker that the handler ignores. The real address is read from the
  // settings at the time of the click. QLabel emits linkActivated because opening external links
  // by itself is left off, which is its default.
  connect(withLink, &QLabel::linkActivated, this,
          [this](const QString&) { openUrl(ModuleSettings::current().generalTermsUrl); });
  rulesColumn->addWidget(withLink);
  rulesColumn->addStretch(1);
  body->addWidget(rulesScroll);

  const QString bold = QStringLiteral("svn_gilroy_bold");
  // One label built from spans in two font families, so that the sentence wraps as a single text.
  QLabel* press = richLabel(StepThree::richSpan(medium, QStringLiteral("Nhấn ")) +
                                StepThree::richSpan(bold, QStringLiteral("Bắt đầu")) +
                                StepThree::richSpan(bold, QStringLiteral(" thực hiện việc xác thực thông tin")),
                            medium, 14, content);
  press->setObjectName(QStringLiteral("step_three_press_start"));
  body->addWidget(press);

  auto* start = new EKycButtonAction(QStringLiteral("Bắt đầu"), true, false, [self] {
    if (self) NavigatorHelper::pushNamed(self, QStringLiteral("/step_three_front_camera"));
  }, content);
  start->setObjectName(QStringLiteral("step_three_start"));
  body->addWidget(start);
  // Takes up the spare height, so the content stays together at the top of a tall window.
  column->addStretch(1);
}

void EKycStepThree::onBackPressed() { StepThree::returnTo(this, QStringLiteral("/step_two")); }

void EKycStepThree::openUrl(const QString& address) {
  // The toast appears when the opener reports that it could not open the address; on success
  // nothing is shown here.
  if (!UrlOpener::openDocument(address)) ToastHelper::show(this, kNoPageText);
}

void EKycStepThree::mousePressEvent(QMouseEvent* event) {
  // focusWidget() is null when nothing in the application has the focus, and it may belong to
  // another window, hence both tests. Presses that a child accepts do not arrive here, so clicking
  // into a child that handles the mouse does not clear its focus.
  if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  QWidget::mousePressEvent(event);
}
