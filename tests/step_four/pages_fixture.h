#pragma once

#include "step_four/step_four_fixture.h"

#include <QAbstractButton>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include "ekyc_otp/ekyc_otp_notifier.h"
#include "platform/loading_overlay.h"
#include "platform/web_view.h"
#include "support/recording_url_opener.h"
#include "support/screenshot.h"
#include "support/ui_driver.h"

namespace stepfourtwo {

// The step-four fixture, with the pages of this folder opened by their routes.
class PageTest : public stepfourtest::StepFourTest {
 protected:
  // Opens the named route on top of the current page, as the flow does.
  template <class T>
  T* open(const QString& route) {
    NavigatorHelper::pushNamed(page(), route);
    settle();
    return qobject_cast<T*>(page());
  }
  template <class T>
  T* find(const QString& name) const {
    for (T* w : root->findChildren<T*>(name))
      if (w->isVisible()) return w;
    return nullptr;
  }
  bool visible(const QString& name) const { return find<QWidget>(name) != nullptr; }
  void tap(const QString& name) {
    auto* button = find<QAbstractButton>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    button->click();
    settle();
  }
  // Puts `text` into a field as a person does: everything selected, then an input method's
  // commit (safe for Vietnamese; `text` not empty).
  static void replaceText(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    commitText(edit, text);
  }
  // An input method's commit at the cursor.
  static void commitText(QLineEdit* edit, const QString& text) { UiDriver::commitText(edit, text); }
  bool sawToast(const QString& message) const {
    for (const auto& t : toasts)
      if (t.message == message) return true;
    return false;
  }

  // Runs a script on the page, in a world of the test's own (a page held to its start runs
  // none of its own), and waits for its result as text.
  static QString evaluate(WebView* web, const QString& script) {
    QString out;
    bool done = false;
    web->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
      out = v.toString();
      done = true;
    });
    EXPECT_TRUE(pumpUntil([&] { return done; }, 15000)) << script.toStdString();
    return out;
  }
  static bool waitLoaded(WebView* web) {
    return pumpUntil([&] { return web && !web->isLoading(); }, 20000);
  }
};

}  // namespace stepfourtwo
