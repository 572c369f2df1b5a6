#include "step_four/pages_fixture.h"

#include <QUrlQuery>

#include "components/ekyc_button_action.h"
#include "helpers/app_config.h"
#include "step_four/card_gift/ekyc_card_gift_info.h"
#include "step_four/components/web_frame/ekyc_web_frame.h"
#include "step_four/contract/ekyc_contract.h"

using namespace stepfourtwo;

namespace {

class WebPageTest : public PageTest {
 protected:
  // Whether every attempt of a leaky page to reach the outside has ended.
  static bool leakAttemptsEnded(WebView* web) {
    return evaluate(web, QStringLiteral("document.getElementById('leak-state').dataset.done")) == QLatin1String("true");
  }
};

class ContractPage : public WebPageTest {
 protected:
  QString token() const { return AppData::instance().getValue<QString>(QStringLiteral("JWT")).value_or(QString()); }
  EKycContract* openContract() {
    auto* contract = open<EKycContract>(QStringLiteral("/ekyc_contract"));
    EXPECT_NE(contract, nullptr);
    EXPECT_TRUE(pumpUntil([&] { return contract && contract->webView(); }));
    EXPECT_TRUE(waitLoaded(contract->webView()));
    return contract;
  }
  QString tokenState(EKycContract* contract) {
    return evaluate(contract->webView(), QStringLiteral("document.getElementById('token-state').dataset.valid"));
  }
};

TEST_F(ContractPage, ShowsTheLeadsContractWithItsTokenAndTheRightTitle) {
  login();
  ASSERT_TRUE(loadFourTwo());
  EKycContract* contract = openContract();
  EXPECT_EQ(contract->title(), QStringLiteral("Thông tin hợp đồng"));
  EXPECT_EQ(tokenState(contract), QStringLiteral("true"));
  EXPECT_FALSE(contract->frame()->isLoadingShown());
  // The token reaches no log line.
  EXPECT_FALSE(log.all().contains(token()));
  saveScreenshot(root.get(), QStringLiteral("contract"));

  tap(QStringLiteral("contract_agree"));
  EXPECT_NE(page(), contract);
  EXPECT_FALSE(NavigatorHelper::contains(QStringLiteral("/ekyc_contract")));
}

TEST_F(ContractPage, ATeenagerReadsTheRegistrationInformation) {
  login(QStringLiteral("001092012347"));
  ASSERT_TRUE(loadFourTwo());
  EXPECT_EQ(openContract()->title(), QStringLiteral("Thông tin đăng ký"));
}

TEST_F(ContractPage, TheTokenTravelsPercentEncodedAsTheOneTokenValue) {
  const QString odd = QStringLiteral("a+b&c=d#e f%/?ư");
  AppData::instance().setValue(QStringLiteral("JWT"), odd);
  EKycContract* contract = openContract();
  // Not a token the back end issued.
  EXPECT_EQ(tokenState(contract), QStringLiteral("false"));
  const auto request = lastTo("contract");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->target, "/contract?token=a%2Bb%26c%3Dd%23e%20f%25%2F%3F%C6%B0");
  const QUrlQuery query(QUrl(QString::fromStdString(request->target)).query());
  EXPECT_EQ(query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded), odd);
  EXPECT_EQ(query.queryItems().size(), 1);
  EXPECT_FALSE(log.all().contains(QStringLiteral("a%2Bb")));
}

TEST_F(ContractPage, OpenedDirectlyWithoutLeadDataItStillWorks) {
  // No token, no lead data: the back end decides what to show.
  EKycContract* contract = openContract();
  EXPECT_EQ(contract->title(), QStringLiteral("Thông tin hợp đồng"));
  EXPECT_EQ(lastTo("contract")->target, "/contract?token=");
  EXPECT_EQ(tokenState(contract), QStringLiteral("false"));
}

TEST_F(ContractPage, AgreeWorksBeforeTheAddressIsReadyAndEachOpeningStartsAfresh) {
  login();
  // Closed in the same turn of the event loop in which it was opened.
  auto* early = open<EKycContract>(QStringLiteral("/ekyc_contract"));
  ASSERT_TRUE(early);
  QPointer<EKycContract> watch(early);
  early->agreeButton()->click();
  settle();
  EXPECT_TRUE(watch.isNull());
  EXPECT_EQ(requestsTo("contract"), 0);

  EKycContract* first = openContract();
  QPointer<WebView> firstView(first->webView());
  tap(QStringLiteral("contract_agree"));
  settle();
  EXPECT_TRUE(firstView.isNull());
  EKycContract* second = openContract();
  EXPECT_EQ(tokenState(second), QStringLiteral("true"));
  EXPECT_EQ(requestsTo("contract"), 2);
}

TEST_F(ContractPage, ThePilotEnvironmentServesThePilotContract) {
  login();
  ModuleSettings s = ModuleSettings::current();
  s.devBaseUrl = s.prodBaseUrl = QStringLiteral("https://onboarding.placeholder.invalid/");
  ModuleSettings::setCurrent(s);
  AppConfig::Values config;
  config.env = QStringLiteral("pilot");
  AppConfig::instance().setConfig(config);
  EKycContract* contract = openContract();
  EXPECT_EQ(contract->webView()->url().toString(),
            QString::fromStdString(backend->baseUrl()) + QStringLiteral("contract?token=") + token());
}

TEST_F(ContractPage, AFailedLoadLiftsTheLoadingLineAndLeavesTheWayBack) {
  login();
  backend->stop();
  auto* contract = open<EKycContract>(QStringLiteral("/ekyc_contract"));
  ASSERT_TRUE(pumpUntil([&] { return contract->webView() != nullptr; }));
  EXPECT_TRUE(contract->frame()->isLoadingShown());
  ASSERT_TRUE(waitLoaded(contract->webView()));
  EXPECT_FALSE(contract->frame()->isLoadingShown());
  EXPECT_FALSE(LoadingOverlay::isShown());
  tap(QStringLiteral("contract_agree"));
  EXPECT_NE(page(), contract);
}

// The back end may build the contract page by script: its text written by the page's own
// script, or fetched by it from the same origin. Either shows, token checked, in place of the
// page's loading line.
TEST_F(ContractPage, APageThatScriptsWriteOrLoadShowsItsText) {
  login();
  ASSERT_TRUE(loadFourTwo());
  const struct {
    sim::Fault variant;
    const char* name;
  } variants[] = {{sim::Fault::ScriptedPage, "contract_scripted"}, {sim::Fault::ScriptLoadedPage, "contract_script_loaded"}};
  for (const auto& v : variants) {
    SCOPED_TRACE(v.name);
    backend->setFault("contract", v.variant);
    EKycContract* contract = openContract();
    ASSERT_TRUE(contract && contract->webView());
    // What the person sees: the rendered text of the page.
    const auto shown = [&] { return evaluate(contract->webView(), QStringLiteral("document.body.innerText")); };
    ASSERT_TRUE(pumpUntil([&] { return shown().contains(QStringLiteral("Điều 1.")); }, 10000)) << shown().toStdString();
    EXPECT_FALSE(shown().contains(QStringLiteral("Đang tải hợp đồng")));
    EXPECT_EQ(tokenState(contract), QStringLiteral("true"));
    EXPECT_FALSE(contract->frame()->isLoadingShown());
    saveScreenshot(root.get(), QString::fromLatin1(v.name));
    tap(QStringLiteral("contract_agree"));
    EXPECT_NE(page(), contract);
  }
  EXPECT_EQ(requestsTo("contract-text"), 1) << "the loaded text came from the same origin";
  EXPECT_FALSE(log.all().contains(token()));
}

// A contract page without end is dropped once its memory passes the bound, long before it could
// take the host's, and said to be not loaded; "Đồng ý" leads back as ever.
TEST_F(ContractPage, AnEndlessPageIsDroppedAndShownAsNotLoaded) {
  login();
  ASSERT_TRUE(loadFourTwo());
  backend->setFault("contract", sim::Fault::Endless);
  auto* contract = open<EKycContract>(QStringLiteral("/ekyc_contract"));
  ASSERT_TRUE(contract);
  ASSERT_TRUE(pumpUntil([&] { return contract->frame()->isNotLoadedShown(); }, 20000));
  EXPECT_TRUE(contract->webView()->isDroppedOverMemoryBound());
  EXPECT_EQ(contract->webView()->view(), nullptr);
  EXPECT_FALSE(contract->frame()->isLoadingShown());
  auto* line = contract->frame()->findChild<QLabel*>(QStringLiteral("web_frame_not_loaded"));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), QStringLiteral("Không tải được trang"));
  saveScreenshot(root.get(), QStringLiteral("contract_not_loaded"));
  tap(QStringLiteral("contract_agree"));
  EXPECT_NE(page(), contract);
  EXPECT_FALSE(NavigatorHelper::contains(QStringLiteral("/ekyc_contract")));
}

// A hostile contract page tries every way there is to hand its address, token included, to
// another origin: a picture and a frame that send it as referrer, fetch, a beacon and an image
// beacon. Its scripts run and every attempt ends, yet nothing reaches the other origin, and the
// page itself still shows.
TEST_F(ContractPage, AHostilePageReachesNoOtherOriginAndStillShows) {
  login();
  ASSERT_TRUE(loadFourTwo());
  backend->setFault("contract", sim::Fault::LeakyPage);
  EKycContract* contract = openContract();
  EXPECT_EQ(tokenState(contract), QStringLiteral("true"));
  ASSERT_TRUE(pumpUntil([&] { return leakAttemptsEnded(contract->webView()); }, 20000));
  // The picture, the frame, the beacon, the image beacon and fetch: stopped before they went out.
  EXPECT_GE(contract->webView()->blockedRequests(), 5);
  settle();
  for (const sim::RecordedRequest& r : backend->outsideRequests())
    ADD_FAILURE() << "reached the other origin: " << r.method << ' ' << r.target
                  << " (referrer: " << r.header("Referer").value_or("none") << ')';
  EXPECT_FALSE(log.all().contains(token()));
}

// The ways around a filter of requests: WebSockets of the page's workers (a service worker, a
// shared and a dedicated worker) and of the page itself, and peer connections (the page's own
// and a fresh frame's) that offer the address as their user name to a relay server. The page's
// scripts run; no WebSocket and no UDP packet reaches the other origin, and the page still shows
// and lets the person back. A relay over TCP is the one way left open (see the README).
TEST_F(ContractPage, NeitherAWorkerNorAPeerConnectionOverUdpReachesAnotherOrigin) {
  login();
  ASSERT_TRUE(loadFourTwo());
  for (const sim::Fault variant : {sim::Fault::LeakyWorker, sim::Fault::LeakyRtc}) {
    SCOPED_TRACE(variant == sim::Fault::LeakyWorker ? "workers" : "peer connections");
    backend->clearRequests();
    backend->setFault("contract", variant);
    EKycContract* contract = openContract();
    ASSERT_TRUE(contract && contract->webView());
    EXPECT_EQ(tokenState(contract), QStringLiteral("true"));
    EXPECT_EQ(evaluate(contract->webView(), QStringLiteral("document.getElementById('leak-state').dataset.started")),
              QStringLiteral("true"))
        << "the page's scripts run";
    ASSERT_TRUE(pumpUntil([&] { return leakAttemptsEnded(contract->webView()); }, 20000));
    // Anything still under way gets the time to arrive.
    pumpUntil([] { return false; }, 300);
    for (const sim::RecordedRequest& r : backend->outsideRequests())
      ADD_FAILURE() << "reached the other origin: " << r.method << ' ' << r.target;
    for (const sim::TurnMessage& m : backend->outsideTurnMessages())
      if (m.transport != "tcp")
        ADD_FAILURE() << "reached the relay over " << m.transport << ": type " << m.type << ", user name \""
                      << m.userName << '"';
    tap(QStringLiteral("contract_agree"));
    EXPECT_NE(page(), contract);
    EXPECT_FALSE(NavigatorHelper::contains(QStringLiteral("/ekyc_contract")));
  }
  EXPECT_FALSE(log.all().contains(token()));
}

class CardGiftPage : public WebPageTest {};

TEST_F(CardGiftPage, ShowsAnHttpsOrLocalGiftPageAndRefusesOthers) {
  const QString local = QString::fromStdString(backend->baseUrl()) + QStringLiteral("tutorial");
  state().setCardGiftUrl(local);
  auto* gift = open<EKycCardGiftInfo>(QStringLiteral("/ekyc_card_gift"));
  ASSERT_TRUE(gift && gift->webView());
  ASSERT_TRUE(waitLoaded(gift->webView()));
  EXPECT_EQ(gift->webView()->url().toString(), local);
  saveScreenshot(root.get(), QStringLiteral("card_gift"));
  tap(QStringLiteral("card_gift_close"));
  EXPECT_NE(page(), gift);

  for (const char* link : {"http://uudai.saldrin.example/the", "javascript:alert(1)", ""}) {
    SCOPED_TRACE(link);
    toasts.clear();
    state().setCardGiftUrl(QString::fromLatin1(link));
    auto* refused = open<EKycCardGiftInfo>(QStringLiteral("/ekyc_card_gift"));
    ASSERT_TRUE(refused);
    settle();
    EXPECT_EQ(refused->webView(), nullptr);
    EXPECT_TRUE(sawToast(QStringLiteral("Lỗi không tìm thấy Đường dẫn")));
    tap(QStringLiteral("card_gift_close"));
  }
}

// The gift page is an outside page without a token: it may draw on other sites.
TEST_F(CardGiftPage, AnOutsidePageStillReachesOtherSites) {
  backend->setFault("contract", sim::Fault::LeakyPage);
  state().setCardGiftUrl(QString::fromStdString(backend->baseUrl()) + QStringLiteral("contract?token=gift"));
  auto* gift = open<EKycCardGiftInfo>(QStringLiteral("/ekyc_card_gift"));
  ASSERT_TRUE(gift && gift->webView());
  ASSERT_TRUE(waitLoaded(gift->webView()));
  ASSERT_TRUE(pumpUntil([&] { return leakAttemptsEnded(gift->webView()); }, 20000));
  auto reached = [&](const std::string& path) {
    for (const sim::RecordedRequest& r : backend->outsideRequests())
      if (r.target.rfind(path, 0) == 0) return true;
    return false;
  };
  for (const char* path : {"/picture.png", "/frame.html", "/fetch?", "/beacon", "/pixel.gif?"})
    EXPECT_TRUE(pumpUntil([&] { return reached(path); }, 5000)) << path;
}

}  // namespace
