/*
 * Checks which addresses may be launched, which links from answers are accepted, and how PDF
 * addresses are rewritten before opening. The settings, the current platform and the opener
 * implementation are shared static state, so the fixture sets a known viewer prefix before a test
 * and resets all three after it. The table tests compare plain yes or no answers, while the last
 * test installs a recording opener and reads back which address was checked and which was opened.
 */
#include <gtest/gtest.h>

#include "platform/base/settings.h"
#include "platform/base/target_platform.h"
#include "platform/url_opener.h"
#include "support/qt_printers.h"
#include "support/recording_url_opener.h"

namespace {

const QString kViewer = QStringLiteral("https://viewer.example/v?embedded=true&url=");

class UrlOpenerRules : public ::testing::Test {
 protected:
  void SetUp() override {
    ModuleSettings s = ModuleSettings::defaults();
    s.documentViewerPrefix = kViewer;
    ModuleSettings::setCurrent(s);
  }
  void TearDown() override {
    // Null selects the default opener again, so a recorder installed by one test does not answer
    // for the next.
    UrlOpener::setImplementation(nullptr);
    PlatformQuery::setCurrent(TargetPlatform::Android);
    ModuleSettings::setCurrent(ModuleSettings::defaults());
  }
};

TEST_F(UrlOpenerRules, TheDefaultOpenerTakesWebPagesAndPhoneNumbersOnly) {
  struct Case {
    const char* address;
    bool openable;
  } cases[] = {
      {"https://saldrin.example/tutorial", true}, {"http://saldrin.example/a.pdf", true},
      {"tel:19001234", true},                     {"HTTPS://SALDRIN.EXAMPLE/", true},
      {"tel:", false},                            {"https://", false},
      {"mailto:cskh@saldrin.example", false},     {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},             {"intent://scan/#Intent;end", false},
      {"", false},                                {"saldrin.example/tutorial", false},
  };
  UrlOpener::setImplementation(nullptr);
  for (const auto& c : cases)
    EXPECT_EQ(UrlOpener::canLaunch(QUrl(QString::fromLatin1(c.address))), c.openable) << c.address;
}

TEST_F(UrlOpenerRules, LinksFromAnswersMustBeHttpsOrLocal) {
  // Plain http passes only for the local machine, on whatever port. The host must match as a
  // whole, so 127.0.0.1.evil.example is refused although it starts with a local address. A tel
  // link is refused here even though the default opener takes it.
  struct Case {
    const char* address;
    bool allowed;
  } cases[] = {
      {"https://uudai.saldrin.example/the", true},
      {"https://example.invalid/uu-dai/orlent.pdf", true},
      {"http://127.0.0.1:8787/gift", true},
      {"http://localhost/gift", true},
      {"http://LOCALHOST:9000/gift", true},
      {"http://uudai.saldrin.example/the", false},
      {"http://127.0.0.1.evil.example/", false},
      {"http://localhost.evil.example/", false},
      {"tel:19001234", false},
      {"javascript:alert(document.cookie)", false},
      {"file:///sdcard/x.pdf", false},
      {"//uudai.saldrin.example/the", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UrlOpener::isAllowedRemoteLink(QUrl(QString::fromLatin1(c.address))), c.allowed) << c.address;
}

TEST_F(UrlOpenerRules, PdfAddressesGoThroughTheViewerOnAndroidOnly) {
  const QString pdf = QStringLiteral("https://saldrin.example/dieu-khoan/the-ghi-no.pdf");
  const QString page = QStringLiteral("https://vexa.example/dieu-khoan");
  PlatformQuery::setCurrent(TargetPlatform::Android);
  EXPECT_EQ(UrlOpener::documentAddress(pdf), kViewer + pdf);
  EXPECT_EQ(UrlOpener::documentAddress(page), page);
  // Only an address whose very end is lower-case ".pdf" gets the prefix, so a query string or
  // ".PDF" leaves it unchanged.
  EXPECT_EQ(UrlOpener::documentAddress(pdf + QStringLiteral("?v=2")), pdf + QStringLiteral("?v=2"));
  EXPECT_EQ(UrlOpener::documentAddress(QStringLiteral("https://s.example/A.PDF")), QStringLiteral("https://s.example/A.PDF"));
  PlatformQuery::setCurrent(TargetPlatform::iOS);
  EXPECT_EQ(UrlOpener::documentAddress(pdf), pdf);
}

TEST_F(UrlOpenerRules, OpenDocumentChecksTheAddressItWasToldToCheck) {
  const QString pdf = QStringLiteral("https://saldrin.example/tai-khoan.pdf");
  PlatformQuery::setCurrent(TargetPlatform::Android);

  auto* record = RecordingUrlOpener::install();
  EXPECT_TRUE(UrlOpener::openDocument(pdf));
  // By default the original address is checked, although the prefixed one is opened.
  EXPECT_EQ(record->checked, QList<QUrl>{QUrl(pdf)});
  EXPECT_EQ(record->opened, QList<QUrl>{QUrl(kViewer + pdf)});

  // A new recorder keeps the earlier calls out of these lists.
  record = RecordingUrlOpener::install();
  EXPECT_TRUE(UrlOpener::openDocument(pdf, UrlOpener::Check::ShownAddress));
  EXPECT_EQ(record->checked, QList<QUrl>{QUrl(kViewer + pdf)});
  EXPECT_EQ(record->opened, QList<QUrl>{QUrl(kViewer + pdf)});

  record = RecordingUrlOpener::install(/*refuseAll=*/true);
  EXPECT_FALSE(UrlOpener::openDocument(pdf));
  EXPECT_TRUE(record->opened.isEmpty());

  // A prefix that is not an address of ours: the check on the shown address refuses it.
  ModuleSettings s = ModuleSettings::current();
  s.documentViewerPrefix = QStringLiteral("viewer:");
  ModuleSettings::setCurrent(s);
  // The shown address now starts with "viewer:", and refuseAll is not set, so the refusal comes
  // from the address itself.
  record = RecordingUrlOpener::install();
  EXPECT_FALSE(UrlOpener::openDocument(pdf, UrlOpener::Check::ShownAddress));
  EXPECT_TRUE(record->opened.isEmpty());
}

}  // namespace
