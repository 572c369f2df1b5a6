/*
 * Checks the step one, two and four back-end clients against a simulated server: what goes out on
 * the wire, what comes back to the callback, and which toasts and log entries are left behind. A
 * test starts a call on the fixture's screen, blocks on an Outcome until the callback has run,
 * then compares the last recorded request with literal text. Answers of different model types are
 * reduced to one string, so a single table can hold many endpoints. Calls to private endpoints
 * need login() first, which stores the token and then clears the recorded requests, log and
 * toasts. Failure tests set a fault on one path before they issue the call.
 */
#include "api_fixture.h"

#include "apis/step_four_api.h"
#include "apis/step_one_api.h"
#include "apis/step_two_api.h"

namespace {

const char* kPhone = "0912345678";
const char* kPid = "001092012341";
// The attribution fields as they appear when none is configured. The text has neither a leading
// comma nor the closing brace, so a test appends it to the start of a body and adds "}" itself.
const std::string kAttributionTail =
    R"("adjustAdid":"","adjustNetworkName":"","adjustCampaignName":"","adjustTrackerName":"","adjustAdgroupName":"","adjustCreativeName":"")";

using Summary = Result<QString>;
using Call = std::function<void(QWidget*, std::function<void(Summary)>)>;

// Adapts a callback for one model type to the common Summary callback. A good result is reduced to
// a string by pick; a failure passes its error text on unchanged and pick is not called, so pick
// may read the model without checking. Callers must name Model explicitly, because it cannot be
// deduced from a lambda. Both functions are captured by value, as the answer comes after this
// function has returned.
template <class Model>
std::function<void(Result<Model>)> summarise(std::function<void(Summary)> done, std::function<QString(const Model&)> pick) {
  return [done, pick](Result<Model> r) { done(r.ok() ? Summary(pick(r.value())) : Summary::failure(r.error())); };
}

class EndpointTest : public ApiTest {
 protected:
  // Makes an asynchronous call synchronous: it passes the fixture's screen as context and waits
  // for the callback. The result is returned by value because out ends with this function.
  Summary run(const Call& call) {
    Outcome<Summary> out;
    call(screen.get(), out.callback());
    return out.wait();
  }

  // Registers and confirms the test customer; returns the register answer's session token.
  QString login() {
    Outcome<Result<StepOneResponseModel>> reg;
    // The client object is a temporary that is gone at the end of this statement, before the
    // answer is waited for. Only the Outcome has to live until the callback runs.
    StepOneApi(screen.get()).stepOneSubmit(kPhone, kPid, "", "", "", reg.callback());
    const auto& registered = reg.wait();
    // EXPECT is used here because the ASSERT macros return without a value and so do not compile
    // in a function that returns a string.
    EXPECT_TRUE(registered.ok());
    Outcome<Result<StepOneConfirmOTPResponseModel>> confirm;
    // The confirmation must carry the session token of the register answer just received, so the
    // two calls cannot be swapped or run side by side.
    StepOneApi(screen.get())
        .stepOneConfirmOtp(kPhone, kPid, registered->data.sessionToConfirmed, "123456", "", "", "", confirm.callback());
    const auto& confirmed = confirm.wait();
    EXPECT_TRUE(confirmed.ok());
    EXPECT_FALSE(confirmed->data.jwt.isEmpty());
    // Private endpoints answer 401 while no token is stored, so this has to happen before a test
    // calls one of them.
    AppData::instance().setValue("JWT", confirmed->data.jwt);
    // Drops the traces of the two login calls, so that later checks on the requests, the log and
    // an empty toast list concern only the call under test.
    backend->clearRequests();
    log.clear();
    toasts.clear();
    return registered->data.sessionToConfirmed;
  }
};

TEST_F(EndpointTest, StepOneRequestsOnTheWire) {
  // Only the first and the last attribution field in the body get a value. The expected text then
  // shows both that set values land in their own fields and that unset ones are still sent, as
  // empty strings.
  AppConfig::Values v;
  v.adjustAdid = "ad-1";
  v.adjustCreativeName = "cr-6";
  AppConfig::instance().setConfig(v);
  // The platform shows up in the channel field: "MOBILE_KAL/ios" here, and "MOBILE_KAL/android" in
  // the confirmation after the switch further down.
  PlatformQuery::setCurrent(TargetPlatform::iOS);

  Outcome<Result<StepOneResponseModel>> reg;
  StepOneApi(screen.get()).stepOneSubmit(kPhone, kPid, "PART", "REF", "CAMP", reg.callback());
  const auto& registered = reg.wait();
  ASSERT_TRUE(registered.ok()) << registered.error().toStdString();
  EXPECT_EQ(registered->status, "SUCCESS");
  EXPECT_EQ(registered->code, "LEAD-01");
  EXPECT_FALSE(registered->data.sessionToConfirmed.isEmpty());
  EXPECT_EQ(registered->data.phoneT24, kPhone);
  sim::RecordedRequest r = last();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, "/user-api/lead-auth/public/api/register");
  // Bodies are compared as raw text rather than parsed JSON, so field order, spacing and the
  // presence of empty fields count too.
  const std::string registerBody =
      R"({"phone":"0912345678","pid":"001092012341","channel":"MOBILE_KAL/ios","partnerCode":"PART","referralCode":"REF",)"
      R"("campaignId":"CAMP","adjustAdid":"ad-1","adjustNetworkName":"","adjustCampaignName":"","adjustTrackerName":"",)"
      R"("adjustAdgroupName":"","adjustCreativeName":"cr-6"})";
  EXPECT_EQ(r.body, registerBody);

  Outcome<Result<StepOneResponseModel>> change;
  // Changing the phone number sends the very same body as registering; only the path differs.
  StepOneApi(screen.get()).stepOneSubmitChangePhoneNumber(kPhone, kPid, "PART", "REF", "CAMP", change.callback());
  ASSERT_TRUE(change.wait().ok());
  r = last();
  EXPECT_EQ(r.target, "/user-api/lead-auth/public/api/update-phone");
  EXPECT_EQ(r.body, registerBody);

  PlatformQuery::setCurrent(TargetPlatform::Android);
  // Replaces the code the simulated server accepts, so that the typed code can be searched for in
  // the log below as a value of its own.
  backend->setOtp("481516");
  // The session comes from the phone change, the later of the two answers. Waiting again on an
  // Outcome that has already ended just gives its stored result.
  const QString session = change.wait()->data.sessionToConfirmed;
  Outcome<Result<StepOneConfirmOTPResponseModel>> confirm;
  StepOneApi(screen.get()).stepOneConfirmOtp(kPhone, kPid, session, "481516", "PART", "REF", "CAMP", confirm.callback());
  const auto& confirmed = confirm.wait();
  ASSERT_TRUE(confirmed.ok()) << confirmed.error().toStdString();
  EXPECT_EQ(confirmed->status, "SUCCESS");
  EXPECT_EQ(confirmed->code, "LEAD-00");
  EXPECT_FALSE(confirmed->data.jwt.isEmpty());
  r = last();
  // The target begins with two slashes, unlike the register and update-phone targets. The
  // comparison is exact, so joining the base address and path differently would fail here.
  EXPECT_EQ(r.target, "//user-api/lead-auth/public/api/confirmOTP");
  EXPECT_EQ(r.body, R"({"phone":"0912345678","pid":"001092012341","channel":"MOBILE_KAL/android","sessionToConfirmed":")" +
                        session.toStdString() +
                        R"(","otp":"481516","partnerCode":"PART","referralCode":"REF","campaignId":"CAMP",)" +
                        R"("adjustAdid":"ad-1","adjustNetworkName":"","adjustCampaignName":"","adjustTrackerName":"",)" +
                        R"("adjustAdgroupName":"","adjustCreativeName":"cr-6"})");
  EXPECT_TRUE(toasts.empty());
  // Tokens of the answers and the typed code stay out of the log.
  const QString all = log.all();
  for (const QString& secret : {session, confirmed->data.jwt, QStringLiteral("481516")})
    EXPECT_FALSE(all.contains(secret)) << secret.toStdString();
}

// Sets neither platform nor attribution, and so relies on the fixture starting each test with
// Android and blank values, whatever the test before it configured.
TEST_F(EndpointTest, RegisterWithoutAttributionSendsEmptyValues) {
  Outcome<Result<StepOneResponseModel>> reg;
  StepOneApi(screen.get()).stepOneSubmit(kPhone, kPid, "", "", "", reg.callback());
  ASSERT_TRUE(reg.wait().ok());
  EXPECT_EQ(last().body, R"({"phone":"0912345678","pid":"001092012341","channel":"MOBILE_KAL/android",)"
                         R"("partnerCode":"","referralCode":"","campaignId":"",)" +
                             kAttributionTail + "}");
}

// One row of the wire test: the call to make, the request it must produce and the string that
// summarise() must make of the answer.
struct EndpointCase {
  const char* name;
  Call call;
  const char* method;
  std::string target;
  std::optional<std::string> body;  // nothing: not compared (carries a fresh token)
  QString summary;                  // what the model read from the sim's answer
};

// Builds the rows. Each lambda takes done as auto and is converted to a Call, which fixes done as
// the Summary callback that summarise() expects. A new endpoint needs a row here and an answer
// from the simulated server.
std::vector<EndpointCase> endpointCases() {
  std::vector<EndpointCase> cases;
  cases.push_back({"searchSpecialAccount",
                   [](QWidget* c, auto done) {
                     // isPhone is left unset, so the expected body also pins its default of false.
                     SearchSpecialAccountRequestModel req;
                     req.range = "7-9";
                     req.suffix = "68";
                     // The summary "SUCCESS 3 6868668 0" reads as the status, three vip7 entries,
                     // the account of the first one, and no vip3 entries. value(0) gives a default
                     // entry if the list is empty, so a wrong answer shows as a mismatch and not
                     // as a crash.
                     StepTwoApi(c).searchSpecialAccount(req, summarise<SearchSpecialAccountResponseModel>(done, [](const auto& m) {
                       return m.status + " " + QString::number(m.data.vip7.size()) + " " + m.data.vip7.value(0).account +
                              " " + QString::number(m.data.vip3.size());
                     }));
                   },
                   "POST", "/user-api/lead-auth/private/api/search/special-account",
                   R"({"range":"7-9","suffix":"68","isPhone":false})", "SUCCESS 3 6868668 0"});
  cases.push_back({"selectSpecialAccount",
                   [](QWidget* c, auto done) {
                     StepTwoApi(c).selectSpecialAccount("0912345678", true, summarise<SelectAccountResponseModel>(done, [](const auto& m) {
                       return m.status + " " + m.data.accountNumber;
                     }));
                   },
                   "POST", "/user-api/lead-auth/private/api/select/special-account",
                   R"({"accountNumber":"0912345678","isPhone":true})", "SUCCESS 0912345678"});
  // A POST without a body. The empty string is still compared, and it also selects the
  // Content-Type without a charset in the header check.
  cases.push_back({"uselectedSpecialAccount",
                   [](QWidget* c, auto done) {
                     StepTwoApi(c).uselectedSpecialAccount(summarise<StepTwoUnSelectSpecialAccountResponseModal>(
                         done, [](const auto& m) { return m.status + " " + m.code; }));
                   },
                   "POST", "/user-api/lead-auth/private/api/un-selected/special-account", "", "SUCCESS 00"});
  cases.push_back({"getLeadInfo41",
                   [](QWidget* c, auto done) {
                     StepFourApi(c).getLeadInfo41(summarise<LeadInfoResponseModel41>(
                         done, [](const auto& m) { return m.status + " " + m.data.isEtb + " " + m.data.gender; }));
                   },
                   "GET", "/user-api/lead-auth/private/api/get-lead", "", "SUCCESS false 1"});
  cases.push_back({"getLeadInfo42",
                   [](QWidget* c, auto done) {
                     StepFourApi(c).getLeadInfo42(
                         summarise<LeadInfoResponseModel>(done, [](const auto& m) { return m.status + " " + m.data.email; }));
                   },
                   "GET", "/user-api/lead-auth/private/api/leadInfo", "", "SUCCESS huong.nguyen@example.com"});
  // Whether the list is filled is printed as 1 or 0, so the row does not depend on how many
  // provinces the simulated server knows. The next row differs only in the hasBranch value of the
  // query.
  cases.push_back({"getProvinceNotHasBranch",
                   [](QWidget* c, auto done) {
                     StepFourApi(c).getProvinceNotHasBranch(summarise<ProvinceResponseModel>(done, [](const auto& m) {
                       return m.status + " " + QString::number(!m.data.provinceInfos.isEmpty());
                     }));
                   },
                   "GET", "/user-api/static/province/find-all?hasBranch=false", "", "SUCCESS 1"});
  cases.push_back({"getProvinceHasBranch",
                   [](QWidget* c, auto done) {
                     StepFourApi(c).getProvinceHasBranch(summarise<ProvinceResponseModel>(done, [](const auto& m) {
                       return m.status + " " + QString::number(!m.data.provinceInfos.isEmpty());
                     }));
                   },
                   "GET", "/user-api/static/province/find-all?hasBranch=true", "", "SUCCESS 1"});
  cases.push_back({"getDAO",
                   [](QWidget* c, auto done) {
                     StepFourApi(c).getDAO("DAO001", summarise<DAOResponseModel>(done, [](const auto& m) { return m.data.name; }));
                   },
                   "GET", "/user-api/lead-auth/private/api/daoInfo?daoNumber=DAO001", "",
                   QStringLiteral("Trần Thị Bích Ngọc")});
  // The DAO number must be percent-encoded: "A&B=C #1" becomes "A%26B%3DC%20%231". Left as it is,
  // the "&" would start a second parameter and the "#" would cut off the rest of the query.
  cases.push_back({"getDAOWithQueryCharacters",
                   [](QWidget* c, auto done) {
                     StepFourApi(c).getDAO("A&B=C #1", summarise<DAOResponseModel>(done, [](const auto& m) { return m.data.name; }));
                   },
                   "GET", "/user-api/lead-auth/private/api/daoInfo?daoNumber=A%26B%3DC%20%231", "",
                   QStringLiteral("Lê Hoàng Phúc")});
  // The bodies of this row and the next are checked in SubmissionBodiesAreTheModelsJson instead,
  // against the model's own JSON.
  cases.push_back({"submitFourPointOne",
                   [](QWidget* c, auto done) {
                     FourPointOneRequestModel m;
                     m.gender = "1";
                     m.uses = "OTHER";
                     m.residentialProvince = QStringLiteral("Hà Nội");
                     StepFourApi(c).submitFourPointOne(m, summarise<BaseResponseModel>(done, [](const auto& r) { return r.status; }));
                   },
                   "POST", "/user-api/lead-auth/private/api/additional/information", std::nullopt, "SUCCESS"});
  cases.push_back({"submitFourPointTwo",
                   [](QWidget* c, auto done) {
                     FourPointTwoRequestModel m;
                     m.email = "a@b.c";
                     StepFourApi(c).submitFourPointTwo(m, summarise<BaseResponseModel>(done, [](const auto& r) { return r.status; }));
                   },
                   "POST", "/user-api/lead-auth/private/api/stepFourSubmit", std::nullopt, "SUCCESS"});
  // The client is built without a widget, since this operation takes its context widget as an
  // argument. Only the prefix of the returned session is compared.
  cases.push_back({"registerOTPFinalStep",
                   [](QWidget* c, auto done) {
                     StepFourApi(nullptr).registerOTPFinalStep(c, summarise<StepOneResponseModel>(done, [](const auto& m) {
                       return m.status + " " + QString::number(m.data.sessionToConfirmed.startsWith("sim-final"));
                     }));
                   },
                   "POST", "/user-api/lead-auth/private/api/registerOTP", "", "SUCCESS 1"});
  return cases;
}

TEST_F(EndpointTest, EveryEndpointOnTheWire) {
  for (const EndpointCase& c : endpointCases()) {
    SCOPED_TRACE(c.name);
    // Logs in anew for each row, so no row depends on what an earlier one did to the customer's
    // session, and last() and toasts start out clear.
    login();
    const Summary summary = run(c.call);
    // A failed assertion here leaves the whole test, so the rows after the failing one are not
    // run; the trace above names the row.
    ASSERT_TRUE(summary.ok()) << summary.error().toStdString();
    EXPECT_EQ(summary.value(), c.summary);
    const sim::RecordedRequest r = last();
    EXPECT_EQ(r.method, c.method);
    EXPECT_EQ(r.target, c.target);
    // Tests whether a body is given, not whether it is empty: "" demands an empty request body,
    // while nullopt skips the comparison.
    if (c.body) {
      EXPECT_EQ(r.body, *c.body);
    }
    // The list is exact and ordered, so an added, missing or moved header fails for each endpoint
    // in the table.
    EXPECT_EQ(moduleHeaderNames(r), (std::vector<std::string>{"Content-Type", "clientId", "partnerCode", "campaignCode",
                                                              "deviceType", "lang", "channel", "Authorization", "version"}));
    // The charset is expected only on a POST that carries a body; GET requests and empty POSTs
    // have the plain type. The method is wrapped in a std::string because comparing the two
    // character pointers would compare addresses.
    EXPECT_EQ(r.header("Content-Type"), std::string(c.method) == "POST" && !r.body.empty()
                                            ? "application/json; charset=utf-8"
                                            : "application/json");
    EXPECT_TRUE(toasts.empty());
  }
}

TEST_F(EndpointTest, SubmissionBodiesAreTheModelsJson) {
  login();
  FourPointOneRequestModel one;
  one.gender = "0";
  one.uses = "SAVING";
  one.currentAddress = QStringLiteral("93 Hàm Nghi");
  // Capturing the model by reference is sound because run() does not return before the call has
  // ended.
  ASSERT_TRUE(run([&](QWidget* c, auto done) {
                StepFourApi(c).submitFourPointOne(one, summarise<BaseResponseModel>(done, [](const auto& r) { return r.status; }));
              }).ok());
  // Holds only while toJson() gives the same text each time it is called on one object, since the
  // client's body and this expectation come from separate calls.
  EXPECT_EQ(s(last().body), one.toJson());
  FourPointTwoRequestModel two;
  two.answerQuestion = "secret-answer";
  two.isRegisterCard = true;
  ASSERT_TRUE(run([&](QWidget* c, auto done) {
                StepFourApi(c).submitFourPointTwo(two, summarise<BaseResponseModel>(done, [](const auto& r) { return r.status; }));
              }).ok());
  EXPECT_EQ(s(last().body), two.toJson());
  // The answer was sent in the body just compared, so its absence here shows that the log does not
  // carry the body as it is.
  EXPECT_FALSE(log.all().contains("secret-answer"));
}

TEST_F(EndpointTest, ListCardsSendsTheExtraHeaderLast) {
  login();
  const Summary summary = run([](QWidget* c, auto done) {
    StepFourApi(c).getListCards(summarise<CardInfoResponseModel>(done, [](const auto& m) {
      return m.status + " " + QString::number(m.data.lstCard.size());
    }));
  });
  ASSERT_TRUE(summary.ok()) << summary.error().toStdString();
  const sim::RecordedRequest r = last();
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.target, "/user-api/lead-auth/private/api/cardInfo");
  // The extra header must come after the common ones, so it is looked for at the end of the list
  // and not just anywhere in it.
  EXPECT_EQ(moduleHeaderNames(r).back(), "isNewAppCardCorvane");
  EXPECT_EQ(r.header("isNewAppCardCorvane"), "true");
  EXPECT_TRUE(summary.value().startsWith("SUCCESS "));
  // Together with the line above, this demands at least one card without fixing their number.
  EXPECT_NE(summary.value(), "SUCCESS 0");
}

TEST_F(EndpointTest, FinalOtpConfirmationGoesToTheDoubleSlashPath) {
  login();
  Outcome<Result<StepOneResponseModel>> reg;
  StepFourApi(nullptr).registerOTPFinalStep(screen.get(), reg.callback());
  // The final confirmation needs the session issued by this second OTP request, not the one that
  // login() returns.
  const QString session = reg.wait()->data.sessionToConfirmed;
  Outcome<Result<FinishResponseModel>> fin;
  StepFourApi(nullptr).stepFourConfirmOtp(screen.get(), session, "123456", fin.callback());
  const auto& finished = fin.wait();
  ASSERT_TRUE(finished.ok()) << finished.error().toStdString();
  EXPECT_EQ(finished->status, "SUCCESS");
  // The expected account number equals kPhone without its leading zero: 0912345678 gives
  // 912345678.
  EXPECT_EQ(finished->data.accountNumber, "912345678");
  const sim::RecordedRequest r = last();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, "//user-api/lead-auth/private/api/confirmOTP");
  // Unlike the step one confirmation, this body holds just the session and the code, with no
  // phone, channel or attribution fields.
  EXPECT_EQ(r.body, R"({"sessionToConfirmed":")" + session.toStdString() + R"(","otp":"123456"})");
  EXPECT_FALSE(log.all().contains(session));
}

// Failure course shared by the groups, shown with one operation of each group.
struct FailureCase {
  const char* name;
  sim::Fault fault;
  // Marks the case that ends by running out of time, for which the test shortens the time-outs.
  bool timeout;
  // The exact toasts in order of appearance; an empty list demands that none is shown.
  std::vector<ToastSeen> toasts;
  bool failsWithRetryText;  // else: fails with another (transport or reading) error
};

// Combines each failure with an operation number from 0 to 3, which groupCall() and groupPath()
// both read. Eight failures times four operations make 32 tests.
class EndpointFailureTest : public EndpointTest, public ::testing::WithParamInterface<std::tuple<FailureCase, int>> {};

// Gives the operation for a number. The order must match groupPath(), or the fault would be set on
// one path while another is called. 0 is step one, 1 step two, 2 the step four submission, and the
// default, used for 3, the final OTP confirmation.
Call groupCall(int which) {
  switch (which) {
    case 0:
      return [](QWidget* c, auto done) {
        StepOneApi(c).stepOneSubmit(kPhone, kPid, "", "", "",
                                    summarise<StepOneResponseModel>(done, [](const auto& m) { return m.status; }));
      };
    case 1:
      return [](QWidget* c, auto done) {
        StepTwoApi(c).selectSpecialAccount("0912345678", true,
                                           summarise<SelectAccountResponseModel>(done, [](const auto& m) { return m.status; }));
      };
    case 2:
      return [](QWidget* c, auto done) {
        StepFourApi(c).submitFourPointTwo({}, summarise<BaseResponseModel>(done, [](const auto& m) { return m.status; }));
      };
    default:
      return [](QWidget* c, auto done) {
        StepFourApi(nullptr).stepFourConfirmOtp(c, "x", "1", summarise<FinishResponseModel>(done, [](const auto& m) { return m.status; }));
      };
  }
}

// Gives the path on which to set a fault for the same number as in groupCall(). The paths have no
// leading slash, although the recorded targets begin with one or, for confirmOTP, two. The number
// must be from 0 to 3, as it indexes the array unchecked.
const char* groupPath(int which) {
  static const char* paths[] = {"user-api/lead-auth/public/api/register", "user-api/lead-auth/private/api/select/special-account",
                                "user-api/lead-auth/private/api/stepFourSubmit", "user-api/lead-auth/private/api/confirmOTP"};
  return paths[which];
}

TEST_P(EndpointFailureTest, ToastsAndFailure) {
  const auto& [c, which] = GetParam();
  // Must come before the fault and the short time-outs. login() itself calls the register path,
  // which is the one given the fault when the operation is 0, and it would fail there.
  login();
  // The stalled answer would otherwise hold the test for the full normal time-out. The other cases
  // keep the normal values, so a slow machine does not turn them into time-outs.
  if (c.timeout) setTimeoutsMs(150);
  backend->setFault(groupPath(which), c.fault);
  const Summary r = run(groupCall(which));
  ASSERT_FALSE(r.ok());
  // Compares two truth values, so it works both ways: with the flag unset, an error equal to the
  // retry text is a failure of the test as well.
  EXPECT_EQ(r.error() == kRetryLater, c.failsWithRetryText) << r.error().toStdString();
  EXPECT_EQ(toasts, c.toasts);
}

// Test names join the case and the operation number, as in Created201_2. By this table, a
// time-out, a 201 and a 302 give two toasts and the retry text, whereas an HTML 500, an unreadable
// body, a dropped connection and a 204 show no toast and fail with a different error.
INSTANTIATE_TEST_SUITE_P(
    Course, EndpointFailureTest,
    ::testing::Combine(
        ::testing::Values(
            FailureCase{"TimedOut", sim::Fault::StallBeforeHeaders, true,
                        {{QStringLiteral("Đã có lỗi xảy ra vui lòng thử lại sau"), true},
                         {QStringLiteral("Đã có lỗi xảy ra vui lòng thử lại sau"), false}},
                        true},
            FailureCase{"Html500", sim::Fault::Http500Html, false, {}, false},
            FailureCase{"NotJson", sim::Fault::NotJson, false, {}, false},
            FailureCase{"NotUtf8", sim::Fault::NotUtf8, false, {}, false},
            FailureCase{"Dropped", sim::Fault::DropConnection, false, {}, false},
            // Only 200 is read into the model, whatever the envelope says.
            FailureCase{"Created201", sim::Fault::Created201, false,
                        {{QStringLiteral("Đã có lỗi xảy ra, vui lòng thử lại"), true},
                         {QStringLiteral("Đã có lỗi xảy ra vui lòng thử lại sau"), false}},
                        true},
            FailureCase{"NoContent204", sim::Fault::NoContent204, false, {}, false},
            FailureCase{"Found302", sim::Fault::Found302, false,
                        {{QStringLiteral("Đã có lỗi xảy ra, vui lòng thử lại"), true},
                         {QStringLiteral("Đã có lỗi xảy ra vui lòng thử lại sau"), false}},
                        true}),
        ::testing::Values(0, 1, 2, 3)),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param)); });

// POST and GET part ways in the first toast: the POST shows the general retry text, the GET says
// that the login has expired. The second toast is the same for both.
TEST_F(EndpointTest, OtherStatusWithJsonBodyGivesTwoToastsAndFails) {
  // No token: the private endpoints answer 401 with a FAIL envelope.
  const Summary post = run(groupCall(2));
  ASSERT_FALSE(post.ok());
  EXPECT_EQ(post.error(), kRetryLater);
  EXPECT_EQ(toasts, (std::vector<ToastSeen>{{kRetry, true}, {kRetryLater, false}}));

  // Without this, the toasts of the POST would still be in the list compared after the GET.
  toasts.clear();
  const Summary get = run([](QWidget* c, auto done) {
    StepFourApi(c).getLeadInfo42(summarise<LeadInfoResponseModel>(done, [](const auto& m) { return m.status; }));
  });
  ASSERT_FALSE(get.ok());
  EXPECT_EQ(toasts, (std::vector<ToastSeen>{{QStringLiteral("Phiên đăng nhập đã hết hạn, vui lòng thực hiện lại"), true},
                                            {kRetryLater, false}}));
}

TEST_F(EndpointTest, FailEnvelopeWith200IsAModel) {
  login();
  backend->setFault("user-api/lead-auth/private/api/leadInfo", sim::Fault::StatusFail);
  Outcome<Result<LeadInfoResponseModel>> out;
  StepFourApi(screen.get()).getLeadInfo42(out.callback());
  const auto& r = out.wait();
  // A FAIL envelope under status 200 counts as a successful result. Callers therefore have to look
  // at the model's status as well as ok(), even though one toast has already been shown.
  ASSERT_TRUE(r.ok()) << r.error().toStdString();
  EXPECT_EQ(r->status, "FAIL");
  EXPECT_EQ(toasts, (std::vector<ToastSeen>{{QStringLiteral("Hệ thống đang bận, vui lòng thử lại sau"), true}}));
}

TEST_F(EndpointTest, ScreenGoneBeforeTheAnswerShowsNoToastButCompletes) {
  login();
  setTimeoutsMs(150);
  backend->setFault("user-api/lead-auth/private/api/stepFourSubmit", sim::Fault::StallBeforeHeaders);
  // Declared outside the block below, because the callback still runs after the widget is gone.
  Outcome<Summary> out;
  {
    // The widget is destroyed at the end of the block, while the stalled request is still open.
    // The call must then notice that its screen is gone and drop the toasts that the TimedOut case
    // expects, yet still report the failure to its callback.
    auto gone = std::make_unique<QWidget>();
    groupCall(2)(gone.get(), out.callback());
  }
  const Summary& r = out.wait();
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(toasts.empty());
}

TEST_F(EndpointTest, IssuerDestroyedBeforeTheAnswer) {
  login();
  Outcome<Result<LeadInfoResponseModel>> out;
  {
    // Here the client goes and the screen stays: the request has to complete, with a good result,
    // without using the object that issued it.
    auto api = std::make_unique<StepFourApi>(screen.get());
    api->getLeadInfo42(out.callback());
  }
  EXPECT_TRUE(out.wait().ok());
}

}  // namespace
