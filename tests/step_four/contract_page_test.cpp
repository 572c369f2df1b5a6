#include "step_four/pages_fixture.h"

#include <QUrlQuery>
#include <QWebEngineView>

#include <csignal>

#include "components/ekyc_button_action.h"
#include "helpers/app_config.h"
#include "step_four/card_gift/ekyc_card_gift_info.h"
#include "step_four/components/web_frame/ekyc_web_frame.h"
#include "step_four/contract/ekyc_contract.h"
#include "platform/web_page_teardown.h"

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
  enum class Leave { Agree, PhoneBack };
  static const char* nameOf(Leave leave) { return leave == Leave::Agree ? "Đồng ý" : "the phone's back action"; }

  QString token() const { return AppData::instance().getValue<QString>(QStringLiteral("JWT")).value_or(QString()); }
  // A data value of an element of the page; "" once the page is gone.
  static QString dataOf(WebView* web, const char* element, const char* key) {
    if (!web || !web->page()) return QString();
    return evaluate(web, QStringLiteral("(function () { var e = document.getElementById('%1'); return e ? e.dataset['%2'] || '' : ''; })()")
                             .arg(QLatin1String(element), QLatin1String(key)));
  }
  void leave(Leave how) {
    if (how == Leave::Agree)
      tap(QStringLiteral("contract_agree"));
    else
      nav->back();
    settle();
  }
  // Once every page taken down has gone, and a little more for anything still on its way.
  static void waitTakenDown() {
    EXPECT_TRUE(pumpUntil([] { return WebPageTeardown::pending() == 0; }, 15000));
    pumpUntil([] { return false; }, 300);
  }
  void expectNothingReachedTheOtherOrigin() const {
    for (const sim::RecordedRequest& r : backend->outsideRequests())
      ADD_FAILURE() << "reached the other origin: " << r.method << ' ' << r.target;
  }
  static bool onlyTheModulesWindowShows(QWidget* root) {
    if (QApplication::activeModalWidget()) return false;
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::none_of(windows.begin(), windows.end(), [root](QWidget* w) { return w != root && w->isVisible(); });
  }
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
  const int firstLoads = requestsTo("contract");
  EXPECT_GE(firstLoads, 1);
  tap(QStringLiteral("contract_agree"));
  settle();
  EXPECT_TRUE(firstView.isNull());
  EKycContract* second = openContract();
  EXPECT_EQ(tokenState(second), QStringLiteral("true"));
  // The engine may send one load more than once (seen once in about thirty runs), so the count
  // is not exact: a new opening must load the contract anew, not take the last one's copy.
  EXPECT_GT(requestsTo("contract"), firstLoads) << [this] {
    std::string all;
    for (const auto& r : backend->requests()) all += r.method + ' ' + r.target + '\n';
    return all;
  }();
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

// A page that sends its address to another origin every 5 ms and from its visibility and
// unload handlers goes on sending while it is taken down, as the person leaves it by "Đồng ý" or
// by the phone's back action, or as it is dropped over its memory bound (storing Blobs or
// IndexedDB records without end; then "Đồng ý"). Nothing reaches the other origin, whichever
// way, several times over: the page's process is ended at once and its filter stays until then.
TEST_F(ContractPage, NothingReachesAnotherOriginWhileThePageIsTakenDown) {
  login();
  const struct Way {
    const char* name;
    sim::Fault page;
    bool droppedFirst;
    Leave leave;
  } ways[] = {
      {"Đồng ý", sim::Fault::LeakyTeardown, false, Leave::Agree},
      {"the phone's back action", sim::Fault::LeakyTeardown, false, Leave::PhoneBack},
      {"Blobs without end, dropped", sim::Fault::BlobsWithoutEnd, true, Leave::Agree},
      {"IndexedDB without end, dropped", sim::Fault::IndexedDbWithoutEnd, true, Leave::PhoneBack},
  };
  for (const Way& way : ways) {
    for (int round = 0; round < (way.droppedFirst ? 1 : 3); ++round) {
      SCOPED_TRACE(way.name);
      backend->clearRequests();
      backend->setFault("contract", way.page);
      auto* contract = open<EKycContract>(QStringLiteral("/ekyc_contract"));
      ASSERT_TRUE(contract);
      ASSERT_TRUE(pumpUntil([&] { return contract->webView() && !contract->webView()->isLoading(); }, 20000));
      WebView* web = contract->webView();
      if (way.droppedFirst) {
        ASSERT_TRUE(pumpUntil([&] { return contract->frame()->isNotLoadedShown(); }, 20000));
        EXPECT_TRUE(web->isDroppedOverMemoryBound());
      } else {
        ASSERT_TRUE(pumpUntil([&] { return dataOf(web, "leak-state", "sent").toInt() >= 20; }, 10000))
            << "the page's timer sends";
        EXPECT_GE(web->blockedRequests(), 20);
      }
      leave(way.leave);
      EXPECT_NE(page(), contract);
      waitTakenDown();
      expectNothingReachedTheOtherOrigin();
    }
  }
  EXPECT_FALSE(log.all().contains(token()));
}

// A page held to its start has no storage of its own, which the engine would keep in the
// host's memory: local and session storage, IndexedDB, caches and both file systems are
// refused. Its cookies stay.
TEST_F(ContractPage, APageHasNoStorageOfItsOwnAndKeepsItsCookies) {
  login();
  backend->setFault("contract", sim::Fault::StorageAttempts);
  EKycContract* contract = openContract();
  WebView* web = contract->webView();
  ASSERT_TRUE(pumpUntil([&] { return dataOf(web, "storage-state", "done") == QLatin1String("true"); }, 10000));
  for (const char* kind : {"local", "session", "indexeddb", "caches", "filesystem", "opfs"})
    EXPECT_EQ(dataOf(web, "storage-state", kind), QStringLiteral("refused")) << kind;
  EXPECT_EQ(dataOf(web, "storage-state", "cookie"), QStringLiteral("contract-seen=1"));
  EXPECT_EQ(tokenState(contract), QStringLiteral("true"));
}

// A page that asks for every dialog there is, again and again, with a frame and then a main
// document that ask for a password: none opens a window, each is answered at once as if
// dismissed (the page goes on, confirm says no, prompt gives nothing), and "Đồng ý" and the
// phone's back action each take the person back while the page is asking.
TEST_F(ContractPage, NoDialogOfAPageOpensAndThePersonGoesOn) {
  login();
  backend->setFault("contract-auth", sim::Fault::AuthChallenge);
  for (const Leave how : {Leave::Agree, Leave::PhoneBack}) {
    SCOPED_TRACE(nameOf(how));
    backend->setFault("contract", sim::Fault::PageDialogs);
    EKycContract* contract = openContract();
    WebView* web = contract->webView();
    ASSERT_TRUE(pumpUntil([&] { return dataOf(web, "dialog-state", "asked").toInt() >= 3; }, 10000));
    EXPECT_EQ(dataOf(web, "dialog-state", "confirm"), QStringLiteral("false"));
    EXPECT_EQ(dataOf(web, "dialog-state", "prompt"), QStringLiteral("null"));
    // Three a round, and the frame's password.
    ASSERT_TRUE(pumpUntil([&] { return web->refusedDialogs() >= 3 * 3 + 1; }, 10000)) << web->refusedDialogs();
    EXPECT_TRUE(onlyTheModulesWindowShows(root.get()));
    if (how == Leave::Agree) {
      // A person's tap gives the page the right to ask before it moves on: it asks, once, and
      // the answer keeps it where it is.
      evaluate(web, QStringLiteral("document.getElementById('dialog-state').dataset.stop = 'true'; 'stopped'"));
      // Asks already sent still arrive.
      pumpUntil([] { return false; }, 300);
      QWidget* surface = web->view()->focusProxy();
      ASSERT_NE(surface, nullptr);
      // The engine takes a click as the person's only once the page's surface takes input.
      ASSERT_TRUE(pumpUntil(
          [&] {
            QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(20, surface->height() - 20));
            return evaluate(web, QStringLiteral("navigator.userActivation.hasBeenActive")) == QLatin1String("true");
          },
          5000));
      const int before = web->refusedDialogs();
      evaluate(web, QStringLiteral("location.href = 'tutorial'; 'moving'"));
      ASSERT_TRUE(pumpUntil([&] { return web->refusedDialogs() > before; }, 5000)) << web->url().toString().toStdString();
      EXPECT_EQ(web->refusedDialogs(), before + 1);
      pumpUntil([] { return false; }, 300);
      EXPECT_EQ(web->url().path(), QStringLiteral("/contract"));
      EXPECT_TRUE(onlyTheModulesWindowShows(root.get()));
    }
    leave(how);
    EXPECT_NE(page(), contract);
    EXPECT_FALSE(NavigatorHelper::contains(QStringLiteral("/ekyc_contract")));
    waitTakenDown();
  }

  // The page itself asks for a password: refused, the frame shows the engine's error page.
  backend->setFault("contract", sim::Fault::AuthChallenge);
  auto* contract = open<EKycContract>(QStringLiteral("/ekyc_contract"));
  ASSERT_TRUE(pumpUntil([&] { return contract->webView() && contract->webView()->refusedDialogs() == 1; }, 10000));
  ASSERT_TRUE(waitLoaded(contract->webView()));
  EXPECT_TRUE(onlyTheModulesWindowShows(root.get()));
  tap(QStringLiteral("contract_agree"));
  EXPECT_NE(page(), contract);
}

// Leaving the page never ends the host, whatever the page is doing: its document still on its
// way (held by the back end, or without end), or its script never returning.
TEST_F(ContractPage, LeavingThePageEndsNothingWhateverItIsDoing) {
  login();
  const struct State {
    const char* name;
    sim::Fault page;
    bool waitLoaded;
  } states[] = {
      {"its document held", sim::Fault::Hold, false},
      {"its document without end", sim::Fault::Endless, false},
      {"its script never returning", sim::Fault::ScriptLoop, true},
  };
  for (const State& state : states) {
    for (const Leave how : {Leave::Agree, Leave::PhoneBack}) {
      SCOPED_TRACE(std::string(state.name) + ", left by " + nameOf(how));
      backend->clearRequests();
      backend->setFault("contract", state.page);
      auto* contract = open<EKycContract>(QStringLiteral("/ekyc_contract"));
      ASSERT_TRUE(contract);
      ASSERT_TRUE(pumpUntil([&] { return requestsTo("contract?token=") == 1; }, 10000));
      if (state.waitLoaded) {
        ASSERT_TRUE(waitLoaded(contract->webView()));
        pumpUntil([] { return false; }, 200);
      } else if (state.page == sim::Fault::Hold) {
        EXPECT_TRUE(contract->webView()->isLoading());
      }
      leave(how);
      EXPECT_NE(page(), contract);
      EXPECT_FALSE(NavigatorHelper::contains(QStringLiteral("/ekyc_contract")));
      waitTakenDown();
      backend->releaseHeld();
    }
  }
}

// A page whose process ends while it is shown (killed by the system for its memory, crashed) is
// said not to be loaded, in place of a blank frame; "Đồng ý" leads back as ever.
TEST_F(ContractPage, APageWhoseProcessEndsIsShownAsNotLoaded) {
  login();
  EKycContract* contract = openContract();
  WebView* web = contract->webView();
  const qint64 pid = web->page()->renderProcessPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
  ASSERT_TRUE(pumpUntil([&] { return contract->frame()->isNotLoadedShown(); }, 10000));
  EXPECT_EQ(web->dropReason(), WebView::Drop::ProcessEnded);
  EXPECT_EQ(web->view(), nullptr);
  saveScreenshot(root.get(), QStringLiteral("contract_process_ended"));
  tap(QStringLiteral("contract_agree"));
  EXPECT_NE(page(), contract);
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
