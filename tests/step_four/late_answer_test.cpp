// Answers that arrive after the person has left the screen that asked, or while another page
// covers it: they may store their data, but nothing navigates or shows; back on a covered screen
// the answer is handled then.
#include "step_four/step_four_fixture.h"

#include <QDialog>
#include <atomic>
#include <chrono>
#include <thread>

#include "apis/api_network.h"
#include "support/raw_http_server.h"

namespace stepfourtest {
namespace {

// Starts a step-four request, leaves or covers the page that asked while the answer is held back,
// and checks that the late answer moves no page and shows no toast or dialog. The rows of kCases
// say what to prepare, which call to make and how to tell that its answer was handled; one
// parameterised test runs them with both ways of leaving. Slow answers and time-outs come from
// stalling the simulated back end, lost ones from LosingServer. The order matters: preparation
// needs the normal back end, and the request must have reached a server before the page is left.
enum class Leave { Back, Cover };

class LateAnswerTest : public StepFourTest, public ::testing::WithParamInterface<std::tuple<int, Leave>> {
 public:
  // Public forwards, so that the prepare lambdas in the table, which are not members of the
  // fixture, can call the loaders.
  bool loadOne() { return loadFourOne(); }
  bool loadTwo() { return loadFourTwo(); }
};

// What comes late: a slow success, the time-out (a failure the client tells itself), or the
// connection lost (a failure nobody has told yet).
enum class Late { Success, TimeOut, Lost };

struct LateCase {
  const char* name;
  const char* path;  // the endpoint that answers late
  Late late;
  // Runs before the limits and faults are set, so its own requests are answered normally.
  std::function<void(LateAnswerTest&)> prepare;
  std::function<void(EKycStepFourNotifier&, QWidget*)> start;
  // Some of these conditions, such as !isLoading(), also hold before anything is sent. They mean
  // something only once the request has been seen to arrive.
  std::function<bool(EKycStepFourNotifier&)> handled;
};

const LateCase kCases[] = {
    {"SubmitOfFourOne", "user-api/lead-auth/private/api/additional/information", Late::Success,
     [](LateAnswerTest& t) { ASSERT_TRUE(t.loadOne()); },
     [](EKycStepFourNotifier& s, QWidget* p) { s.submitFourPointOne(p); },
     [](EKycStepFourNotifier& s) { return !s.isLoading(); }},
    {"SubmitOfFourTwo", "user-api/lead-auth/private/api/stepFourSubmit", Late::Success,
     [](LateAnswerTest& t) {
       // A failed ASSERT returns from this lambda only, so the test wraps the prepare call in
       // ASSERT_NO_FATAL_FAILURE to stop as well.
       ASSERT_TRUE(t.loadTwo());
       EKycStepFourNotifier& s = lookupState<EKycStepFourNotifier>();
       s.fourPointTwoRequestModel().email = QStringLiteral("huong.nguyen@example.com");
       s.setOpenOrlentCard(1);
     },
     [](EKycStepFourNotifier& s, QWidget* p) { s.submitFourPointTwo(p); },
     [](EKycStepFourNotifier& s) { return !s.isLoading(); }},
    {"FinalCodeRequest", "user-api/lead-auth/private/api/registerOTP", Late::Success, [](LateAnswerTest&) {},
     [](EKycStepFourNotifier& s, QWidget* p) { s.registerOTPFinalStep(p); },
     [](EKycStepFourNotifier& s) { return !s.isRegisteringOtp(); }},
    {"LeadOfFourOneTimesOut", "user-api/lead-auth/private/api/get-lead", Late::TimeOut, [](LateAnswerTest&) {},
     [](EKycStepFourNotifier& s, QWidget* p) { s.loadLeadInfo41(p); },
     [](EKycStepFourNotifier& s) { return s.isLeadInfo41Failed(); }},
    {"LeadOfFourTwoTimesOut", "user-api/lead-auth/private/api/leadInfo", Late::TimeOut, [](LateAnswerTest&) {},
     [](EKycStepFourNotifier& s, QWidget* p) { s.loadLeadInfo42(p); },
     [](EKycStepFourNotifier& s) { return s.isLeadInfo42Failed(); }},
    {"CardCatalogueTimesOut", "user-api/lead-auth/private/api/cardInfo", Late::TimeOut, [](LateAnswerTest&) {},
     [](EKycStepFourNotifier& s, QWidget* p) { s.getListCards(p); },
     [](EKycStepFourNotifier& s) { return s.isCardsFailed(); }},
    {"SubmitOfFourOneLost", "user-api/lead-auth/private/api/additional/information", Late::Lost,
     [](LateAnswerTest& t) { ASSERT_TRUE(t.loadOne()); },
     [](EKycStepFourNotifier& s, QWidget* p) { s.submitFourPointOne(p); },
     [](EKycStepFourNotifier& s) { return !s.isLoading(); }},
    {"FinalCodeRequestLost", "user-api/lead-auth/private/api/registerOTP", Late::Lost, [](LateAnswerTest&) {},
     [](EKycStepFourNotifier& s, QWidget* p) { s.registerOTPFinalStep(p); },
     [](EKycStepFourNotifier& s) { return !s.isRegisteringOtp(); }},
    {"LeadOfFourOneLost", "user-api/lead-auth/private/api/get-lead", Late::Lost, [](LateAnswerTest&) {},
     [](EKycStepFourNotifier& s, QWidget* p) { s.loadLeadInfo41(p); },
     [](EKycStepFourNotifier& s) { return s.isLeadInfo41Failed(); }},
    // The failed lead asks for the card catalogue, which is lost as well.
    {"LeadOfFourTwoLost", "user-api/lead-auth/private/api/leadInfo", Late::Lost, [](LateAnswerTest&) {},
     [](EKycStepFourNotifier& s, QWidget* p) { s.loadLeadInfo42(p); },
     [](EKycStepFourNotifier& s) { return s.isLeadInfo42Failed() && s.isCardsFailed(); }},
};

// Holds every request until released, then ends its connection with a reset: the answer is lost
// on the way.
class LosingServer {
 public:
  LosingServer()
      : server_([this](RawHttpServer::Connection& c) {
          if (c.readRequest().empty()) return;
          while (!released_ && !c.stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
          c.reset();
        }) {}
  bool start() { return server_.start(); }
  QString baseUrl() const { return QString::fromStdString(server_.baseUrl()); }
  // The table's paths have no leading slash, while the server counts by a path that has one.
  int requestsTo(const char* path) const { return server_.count(std::string("/") + path); }
  // There is no way back to holding: a request that comes after the release is reset at once. That
  // is how the card catalogue asked for after a failed 4.2 lead is lost too.
  void release() { released_ = true; }

 private:
  // Written by the test while a connection handler polls it, hence atomic. It is declared before
  // the server so that it is built first and destroyed last, as the handlers read it.
  std::atomic<bool> released_{false};
  RawHttpServer server_;
};

TEST_P(LateAnswerTest, NothingNavigatesOrShows) {
  const auto [index, leave] = GetParam();
  const LateCase& c = kCases[index];
  login();
  // Puts a separate page on the stack to do the asking, so that there is something to go back
  // from.
  NavigatorHelper::pushNamed(page(), QStringLiteral("/step_four_test_screen"));
  settle();
  // Going back may delete this page; a QPointer then turns null instead of dangling.
  QPointer<QWidget> asking = page();
  ASSERT_NO_FATAL_FAILURE(c.prepare(*this));
  settle();

  ApiTimeouts limits;
  // Paired with the stall below. For a time-out the client gives up at 500 ms, well before the
  // 3000 ms stall ends; otherwise the answer comes after about 800 ms, inside the 4000 ms limit.
  limits.requestMs = c.late == Late::TimeOut ? 500 : 4000;
  ApiTimeouts::setCurrent(limits);
  backend->setStallMs(c.late == Late::TimeOut ? 3000 : 800);
  backend->setFault(c.path, sim::Fault::StallBeforeHeaders, 1);
  // Drops what login and preparation sent; otherwise the wait for one request to the path could
  // end on an old one.
  backend->clearRequests();
  LosingServer losing;
  if (c.late == Late::Lost) {
    ASSERT_TRUE(losing.start());
    ModuleSettings settings = ModuleSettings::current();
    // All three environments point at the losing server, so the choice of environment does not
    // matter. This comes after the preparation, which still needs the real answers.
    settings.devBaseUrl = settings.pilotBaseUrl = settings.prodBaseUrl = losing.baseUrl();
    ModuleSettings::setCurrent(settings);
  }
  toasts.clear();
  c.start(state(), asking);
  // Leaving before the request has arrived could test a request that was never sent.
  ASSERT_TRUE(pumpUntil([&] { return (c.late == Late::Lost ? losing.requestsTo(c.path) : requestsTo(c.path)) >= 1; }));

  if (leave == Leave::Back) {
    NavigatorHelper::pop(asking);
  } else {
    // The same route is pushed again, but as a new page, and the asking one stays beneath it.
    NavigatorHelper::pushNamed(asking, QStringLiteral("/step_four_test_screen"));
  }
  settle();
  // The reference state is taken after leaving and before the losing server lets go, so only the
  // late answer can change it.
  const QStringList routes = nav->routeNames();
  const int pages = nav->count();
  QWidget* top = page();

  losing.release();
  // A covered screen's busy flag stays set until the person is back: the answer is in once
  // nothing is on its way any more.
  ASSERT_TRUE(pumpUntil([&] {
    return leave == Leave::Back ? c.handled(state()) : ApiNetwork::inFlight().empty();
  }, 8000));
  // The condition is never true, so this simply runs the event loop for the full 100 ms, and its
  // result is ignored.
  pumpUntil([] { return false; }, 100);  // whatever the answer starts runs by now
  settle();
  EXPECT_EQ(nav->routeNames(), routes);
  EXPECT_EQ(nav->count(), pages);
  // A page replaced by another of the same route would leave the names and the count equal; the
  // pointer comparison catches that.
  EXPECT_EQ(page(), top);
  for (const SeenToast& t : toasts) ADD_FAILURE() << "toast: " << t.message.toStdString();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QDialog*>(w) && w->isVisible()) ADD_FAILURE() << "dialog: " << w->objectName().toStdString();
  // The card-choice dialog is looked for inside the root widget, because the loop over top-level
  // windows would miss one embedded there.
  EXPECT_TRUE(root->findChildren<QWidget*>(QStringLiteral("alert_dialog_choose_card")).isEmpty());
  if (leave == Leave::Cover) {
    // Uncovering the asking page must let the held answer through: its busy flag falls or its
    // failure flag rises.
    NavigatorHelper::pop(page());
    EXPECT_TRUE(pumpUntil([&] { return c.handled(state()); }, 8000)) << "back on the screen that asked";
  }
}

// Range() leaves out its upper end, so the ten rows give indices 0 to 9 and, with two ways of
// leaving, twenty tests.
INSTANTIATE_TEST_SUITE_P(Cases, LateAnswerTest,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kCases))),
                                            ::testing::Values(Leave::Back, Leave::Cover)),
                         [](const auto& info) {
                           // Builds names such as "SubmitOfFourOne_Back", so a failure names its
                           // row instead of an index. Row names must therefore be unique and hold
                           // only characters allowed in a test name.
                           return std::string(kCases[std::get<0>(info.param)].name) +
                                  (std::get<1>(info.param) == Leave::Back ? "_Back" : "_Covered");
                         });

}  // namespace
}  // namespace stepfourtest
