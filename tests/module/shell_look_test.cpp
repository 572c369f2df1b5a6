/*
 * Starts the module whole and checks how it looks: the font family that labels and a button
 * resolve to on a plain page, in a dialog and in a toast, and the area the loading overlay takes.
 * Each test calls start() and then sendConfig() before it reads a page from nav or shows anything
 * over it. The fixture's root owns the picture taken by saveScreenshot, so each one shows the page
 * with what lies on top.
 */
#include <QAbstractButton>
#include <QFontInfo>
#include <QLabel>

#include "helpers/dialog_helper.h"
#include "helpers/navigator_helper.h"
#include "helpers/toast_helper.h"
#include "module_fixture.h"
#include "platform/loading_overlay.h"
#include "platform/modal_overlay.h"
#include "support/screenshot.h"

namespace {

using ShellLook = ModuleTest;

// The family the text is really drawn with, after the app's name "svn_gilroy" is resolved.
QString drawnFamily(const QWidget* w) { return QFontInfo(w->font()).family(); }

// Labels and buttons that only inherit the root's font still get the bundled face.
TEST_F(ShellLook, DialogsToastsAndPlainPagesDrawInTheBundledFont) {
  start();
  // A screen_id that matches no route leads to the page holding no_route_text, a label on an
  // otherwise plain page.
  sendConfig(QStringLiteral(R"({"screen_id":"/nowhere"})"));
  auto* noRoute = nav->currentPage()->findChild<QLabel*>(QStringLiteral("no_route_text"));
  ASSERT_NE(noRoute, nullptr);
  EXPECT_EQ(drawnFamily(noRoute), QStringLiteral("Roboto"));

  AlertDialogSpec spec;
  // The names looked up below end in an index from 0, so this one paragraph is alert_dialog_text_0
  // and the one button is alert_dialog_button_0.
  spec.paragraphs = {alertText(QStringLiteral("Quý khách có chắc muốn thay đổi số điện thoại không?"))};
  spec.buttons = {AlertButton{QStringLiteral("Đồng ý"), {}}};
  ModalOverlay* dialog = DialogHelper::showAlertDialog(nav->currentPage(), spec);
  ASSERT_NE(dialog, nullptr);
  for (const char* name : {"alert_dialog_title", "alert_dialog_text_0"}) {
    auto* label = dialog->findChild<QLabel*>(QLatin1String(name));
    ASSERT_NE(label, nullptr) << name;
    EXPECT_EQ(drawnFamily(label), QStringLiteral("Roboto")) << name;
  }
  auto* button = dialog->findChild<QAbstractButton*>(QStringLiteral("alert_dialog_button_0"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(drawnFamily(button), QStringLiteral("Roboto"));
  saveScreenshot(root.get(), QStringLiteral("shell_dialog"));
  dialog->close();

  ToastHelper::show(nav->currentPage(), QStringLiteral("Đã có lỗi xảy ra vui lòng thử lại sau"), false, 60000);
  auto* toast = nav->findChild<QLabel*>(QStringLiteral("toast_message"));
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(drawnFamily(toast), QStringLiteral("Roboto"));
  EXPECT_EQ(toast->font().pixelSize(), 15);
  saveScreenshot(root.get(), QStringLiteral("shell_toast_plain"));
}

TEST_F(ShellLook, LoadingOverlayCoversTheWholeApp) {
  start();
  sendConfig(QStringLiteral("{}"));
  LoadingOverlay::show();
  ASSERT_TRUE(LoadingOverlay::isShown());
  // geometry() counts from the parent's corner and rect() starts at 0,0, so equality demands the
  // position as well as the size.
  EXPECT_EQ(LoadingOverlay::current()->geometry(), root->rect());
  saveScreenshot(root.get(), QStringLiteral("shell_loading_overlay"));
  LoadingOverlay::hide();
}

}  // namespace
