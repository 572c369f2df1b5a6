/*
 * Puts real widgets with Vietnamese sample texts on a throwaway screen and saves one picture for
 * each group of them. The only automatic check is that a saved file has content; the look is left
 * to a person. A shared lambda prepares the screen, lets a builder fill it, fits the height and
 * saves the picture, so a new component needs one more call with a name and a builder. The
 * configuration is set before the first picture and removed after the last.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLabel>

#include "component_test_util.h"
#include "components/ekyc_banner.h"
#include "components/ekyc_button_action.h"
#include "components/ekyc_button_action_no_bg.h"
#include "components/ekyc_dashed_seperator.h"
#include "components/ekyc_drop_down_button.h"
#include "components/ekyc_edit_text.h"
#include "components/ekyc_edit_text_phone_number.h"
#include "components/ekyc_label_info.h"
#include "components/ekyc_label_info_cmnd.h"
#include "components/ekyc_medium_text.h"
#include "components/ekyc_radio.h"
#include "components/ekyc_step_indicator.h"
#include "support/screenshot.h"

using namespace component_test;

namespace {

// One picture per component on a white phone-wide screen, under <build>/screenshots, for a
// person to compare with the intended look.
TEST(ComponentScreenshots, RenderEveryComponent) {
  // The logo address is port 9 of the local machine, so the pictures do not depend on an outside
  // server.
  configure(QStringLiteral("#0066B3"), QStringLiteral("http://127.0.0.1:9/logo.png"), 3.9);
  // The builder parameter is auto because each lambda passed in has its own type. The Screen is
  // local to the call, so no widget or palette change carries over from one picture to the next.
  auto shot = [](const QString& name, auto build) {
    Screen screen(375, 10);
    // A style sheet takes precedence over the palette, so it is cleared before the white
    // background is set there.
    screen.window->setStyleSheet(QString());
    QPalette pal = screen.window->palette();
    pal.setColor(QPalette::Window, Qt::white);
    screen.window->setPalette(pal);
    screen.layout->setContentsMargins(16, 16, 16, 16);
    screen.layout->setSpacing(12);
    build(screen);
    // adjustSize may also change the width, so the resize puts 375 back and takes only the height
    // from the layout.
    screen.window->adjustSize();
    screen.window->resize(375, screen.window->sizeHint().height());
    const QString path = saveScreenshot(screen.window.get(), name);
    // QFileInfo gives size 0 for a file that does not exist, so a failed save is caught here too.
    // EXPECT lets the remaining pictures still be made.
    EXPECT_GT(QFileInfo(path).size(), 0) << path.toStdString();
  };

  shot(QStringLiteral("button_action"), [](Screen& s) {
    s.add(new EKycButtonAction(QStringLiteral("Tiếp tục"), true, false, nullptr));
    s.add(new EKycButtonAction(QStringLiteral("Tiếp tục"), true, true, nullptr));
    s.add(new EKycButtonAction(QStringLiteral("Tiếp tục"), false, false, nullptr));
    s.add(new EKycButtonActionNoBg(QStringLiteral("Quay lại"), nullptr));
  });
  shot(QStringLiteral("labels"), [](Screen& s) {
    // QColor made from a QRgb ignores the alpha byte: 0xFF2B343D is the opaque colour 43, 52, 61.
    s.add(new EKycLabelInfo(QStringLiteral("Họ và tên"), QStringLiteral("NGUYỄN VĂN AN"), QColor(0xFF2B343D)));
    s.add(new EKycLabelInfo(QStringLiteral("Số CMND/CCCD"), QStringLiteral("012345678912"), QColor(0xFFE10700)));
    // QColor() is an invalid colour, so this label is drawn with none given. The long text has 343
    // pixels between the margins (375 - 2 * 16).
    s.add(new EKycLabelInfoCMND(QString(), QStringLiteral("Cục Cảnh sát quản lý hành chính về trật tự xã hội"),
                                QColor()));
    s.add(new EKycMediumText({QStringLiteral("Văn bản tiêu chuẩn cỡ 14"), 14}));
    s.add(new EKycMediumText({QStringLiteral("Đậm, nghiêng, căn giữa"), 16, QFont::Bold, QFont::StyleItalic,
                              Qt::AlignHCenter}));
    s.add(new EKycRadio(true, QStringLiteral("Nam"), nullptr));
    s.add(new EKycRadio(false, QStringLiteral("Nữ"), nullptr));
    s.add(new EKycDashedSeperator);
  });
  shot(QStringLiteral("edit_text"), [](Screen& s) {
    // Designated initialisers must follow the order in which the fields are declared; those left
    // out keep their defaults.
    s.add(new EKycEditText(QStringLiteral("a"), QString(),
                           {.title = QStringLiteral("Số CMND/CCCD"), .hintText = QStringLiteral("Nhập số CMND/CCCD"),
                            .subTitle = QStringLiteral("9 hoặc 12 số"), .callback = [](const QString&) {}}));
    s.add(new EKycEditText(QStringLiteral("b"), QStringLiteral("abc@"),
                           {.title = QStringLiteral("Email"),
                            .errorText = QStringLiteral("Email không hợp lệ"),
                            .callback = [](const QString&) {}}));
    s.add(new EKycEditText(QStringLiteral("c"), QStringLiteral("Không có tiêu đề"),
                           {.title = QString(), .enabled = false, .callback = [](const QString&) {}}));
  });
  shot(QStringLiteral("edit_text_phone_number"), [](Screen& s) {
    s.add(new EKycEditTextPhoneNumber({.key = QStringLiteral("p1"), .text = QStringLiteral("0912")}));
    s.add(new EKycEditTextPhoneNumber(
        {.errorText = QStringLiteral("Số điện thoại không hợp lệ"), .key = QStringLiteral("p2"), .text = QString()}));
  });
  shot(QStringLiteral("drop_down_button"), [](Screen& s) {
    s.add(new EKycDropDownButton({{1, QStringLiteral("Tiết kiệm"), QStringLiteral("S")},
                                  {2, QStringLiteral("Thanh toán"), QStringLiteral("P")}},
                                 1, nullptr));
  });
  shot(QStringLiteral("step_indicator"), [](Screen& s) {
    // Step 0 belongs here as the look with no active circle and no title.
    for (int step : {1, 3, 5, 0}) s.add(new EKycStepIndicator(step, nullptr));
  });
  shot(QStringLiteral("banner_empty"), [](Screen& s) {
    // The two labels show where the banner's room begins and ends while it has no logo to show.
    s.add(new QLabel(QStringLiteral("Băng logo (chưa tải được ảnh):")));
    s.add(new EKycBanner(0));
    s.add(new QLabel(QStringLiteral("— hết —")));
  });
  unconfigure();
}

}  // namespace
