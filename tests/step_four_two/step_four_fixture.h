#pragma once

#include "flow/step_one_flow_fixture.h"

#include <QWebEnginePage>

#include "apis/step_one_api.h"
#include "platform/web_view.h"
#include "support/recording_url_opener.h"

namespace stepfourtest {

// The module against the simulated back end with a customer's access token stored (a lead
// that the back end already knows, identity number ending in 3), as step one leaves it.
class StepFourTest : public flowtest::FlowTest {
 protected:
  static inline const QString kPhone = QStringLiteral("0912345678");

  void SetUp() override {
    flowtest::FlowTest::SetUp();
    if (HasFatalFailure()) return;
    opener = RecordingUrlOpener::install();
  }

  // Registers `phone` so that the back end hands out a token, and stores it as step one does.
  QString obtainToken(const QString& phone = kPhone) {
    QString token;
    bool done = false;
    StepOneApi(nullptr).stepOneSubmit(phone, QStringLiteral("001092012343"), QStringLiteral("SIM_PARTNER"), QString(),
                                      QString(), [&](Result<StepOneResponseModel> result) {
                                        done = true;
                                        if (result.ok()) token = result->data.jwt;
                                      });
    EXPECT_TRUE(pumpUntil([&] { return done; }));
    EXPECT_FALSE(token.isEmpty());
    AppData::instance().setValue(QStringLiteral("JWT"), token);
    backend->clearRequests();
    return token;
  }

  // Runs a script in the page and waits for its result as text.
  static QString evaluate(WebView* web, const QString& script) {
    QString out;
    bool done = false;
    web->page()->runJavaScript(script, [&](const QVariant& v) {
      out = v.toString();
      done = true;
    });
    EXPECT_TRUE(pumpUntil([&] { return done; }, 15000)) << script.toStdString();
    return out;
  }
  static bool waitLoaded(WebView* web) {
    return pumpUntil([&] { return !web->isLoading(); }, 20000);
  }

  RecordingUrlOpener::Record* opener = nullptr;
};

}  // namespace stepfourtest
