/*
 * Sends configuration messages to a running splash and checks the reply, the navigator's stack,
 * the routing history and what AppConfig and OnboardingSession hold afterwards. An accepted
 * message stores its values and puts the named route in the splash's place; a refused one leaves
 * stores, stack and history as they were, so the splash can take another message. The tests call
 * start() before sending, because a message needs a splash to receive it. The ConfigMessageParse
 * tests need no module: they call parseConfigMessage directly and compare its strictness with
 * decodeJsonObject.
 */
#include "apis/models/json_reader.h"
#include "flow/onboarding_session.h"
#include "helpers/app_config.h"
#include "helpers/navigator_helper.h"
#include "module/module_fixture.h"
#include "platform/base/settings.h"
#include "splash/splash_screen.h"
#include "support/log_capture.h"

namespace {

using SplashConfig = ModuleTest;

// One accepted message: json is sent as text, and route is the only name expected on the stack and
// in the history. An empty logoRatio demands that no ratio is stored, which differs from a stored
// 1.0.
struct Accepted {
  const char* name;
  const char* json;
  const char* route;
  std::optional<double> logoRatio;
};

class SplashAccepts : public ModuleTest, public ::testing::WithParamInterface<Accepted> {};

TEST_P(SplashAccepts, StoresAndReplacesTheSplashByTheNamedRoute) {
  start();
  const ChannelReply reply = sendConfig(QString::fromUtf8(GetParam().json));
  ASSERT_TRUE(reply.isValue()) << reply.errorMessage.toStdString();
  // Success is a reply of the value kind that carries nothing, so isValue() is true while the
  // QVariant inside is invalid.
  EXPECT_FALSE(reply.value.isValid());
  // A list of exactly one name shows that the splash was replaced: a plain push would leave "/"
  // beneath the new route.
  EXPECT_EQ(nav->routeNames(), QStringList{QString::fromUtf8(GetParam().route)});
  EXPECT_EQ(NavigatorHelper::routingHistory(), QStringList{QString::fromUtf8(GetParam().route)});
  EXPECT_EQ(AppConfig::instance().logoRatio(), GetParam().logoRatio);
}

// A missing, empty or null screen_id falls back to "/step_one", while an unknown name such as
// "/nowhere" is opened as given. A ratio of the wrong type ("3" or true) becomes 1.0, but null
// counts as absent. Both ends of the range, 0.5 and 20, are accepted. GoogleTest builds test names
// from the name field, so each must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplashAccepts,
    ::testing::Values(
        Accepted{"no_screen_id", R"({"partner_code":"P"})", "/step_one", std::nullopt},
        Accepted{"empty_screen_id", R"({"screen_id":""})", "/step_one", std::nullopt},
        Accepted{"null_screen_id", R"({"screen_id":null})", "/step_one", std::nullopt},
        Accepted{"capture_front", R"({"screen_id":"/capture_front_id"})", "/capture_front_id", std::nullopt},
        Accepted{"capture_liveness", R"({"screen_id":"/capture_liveness"})", "/capture_liveness", std::nullopt},
        Accepted{"unknown_route", R"({"screen_id":"/nowhere"})", "/nowhere", std::nullopt},
        Accepted{"ratio_whole", R"({"logo_ratio":3})", "/step_one", 3.0},
        Accepted{"ratio_real", R"({"logo_ratio":2.5})", "/step_one", 2.5},
        Accepted{"ratio_text", R"({"logo_ratio":"3"})", "/step_one", 1.0},
        Accepted{"ratio_bool", R"({"logo_ratio":true})", "/step_one", 1.0},
        Accepted{"ratio_null", R"({"logo_ratio":null})", "/step_one", std::nullopt},
        // A ratio outside what a banner can be is no ratio: the banner keeps its default.
        Accepted{"ratio_tiny", R"({"logo_ratio":0.001})", "/step_one", std::nullopt},
        Accepted{"ratio_underflowing", R"({"logo_ratio":1e-300})", "/step_one", std::nullopt},
        Accepted{"ratio_huge", R"({"logo_ratio":1e300})", "/step_one", std::nullopt},
        Accepted{"ratio_zero", R"({"logo_ratio":0})", "/step_one", std::nullopt},
        Accepted{"ratio_negative", R"({"logo_ratio":-3})", "/step_one", std::nullopt},
        Accepted{"ratio_lowest", R"({"logo_ratio":0.5})", "/step_one", 0.5},
        Accepted{"ratio_highest", R"({"logo_ratio":20})", "/step_one", 20.0},
        // Only values sent as headers must be free of control characters.
        Accepted{"line_break_in_a_body_value", R"({"referral_code":"R\nS"})", "/step_one", std::nullopt},
        Accepted{"unknown_keys_ignored", R"({"other":5,"partner_code":null})", "/step_one", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Each message replaces the whole configuration instead of merging into it: color and env from the
// first message must be gone after a second one that omits them.
TEST_F(SplashConfig, OnlyPartnerCodeClearsEverythingElseAndSetsTheDefaultLogo) {
  start();
  sendConfig(QStringLiteral(R"({"partner_code":"P1","color":"#112233","env":"dev"})"));
  nav->pushNamed(QStringLiteral("/"));  // back to a splash
  // Created after the first message, so that the SET-CONFIG entry checked below belongs to the
  // second.
  LogCapture log;
  ASSERT_TRUE(sendConfig(QStringLiteral(R"({"partner_code":"P2"})")).isValue());
  const AppConfig& c = AppConfig::instance();
  EXPECT_EQ(c.partnerCode(), QStringLiteral("P2"));
  EXPECT_EQ(OnboardingSession::instance().partnerCode(), QStringLiteral("P2"));
  EXPECT_FALSE(c.color().has_value());
  EXPECT_FALSE(c.env().has_value());
  EXPECT_EQ(c.logo(), ModuleSettings::current().defaultLogoUrl);
  EXPECT_TRUE(log.anyStartsWith(QStringLiteral("SET-CONFIG")));
}

// The argument is a QVariant, not text, so that a missing argument and a map can be sent as well
// as bad JSON.
struct Refused {
  const char* name;
  QVariant argument;
};

class SplashRefuses : public ModuleTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(SplashRefuses, StoresNothingOpensNothingAndAnswersAnError) {
  start();
  // A known earlier value tells "left alone" apart from both "overwritten" and "cleared".
  OnboardingSession::instance().setPartnerCode(QStringLiteral("before"));
  LogCapture log;
  const ChannelReply reply = sendConfig(GetParam().argument);
  EXPECT_EQ(reply.kind, ChannelReply::Kind::Error);
  EXPECT_FALSE(reply.errorMessage.isEmpty());
  EXPECT_EQ(OnboardingSession::instance().partnerCode(), QStringLiteral("before"));
  EXPECT_FALSE(AppConfig::instance().partnerCode().has_value());
  EXPECT_FALSE(AppConfig::instance().logo().has_value());
  EXPECT_EQ(nav->routeNames(), QStringList{"/"});
  EXPECT_TRUE(NavigatorHelper::routingHistory().isEmpty());
  EXPECT_FALSE(log.anyStartsWith(QStringLiteral("SET-CONFIG")));
  // The splash goes on waiting: a good message still works.
  EXPECT_TRUE(sendConfig(QStringLiteral(R"({"partner_code":"P"})")).isValue());
  // The same splash must still be on the stack for this to work, so it also shows that the refusal
  // did not use it up.
  EXPECT_EQ(nav->topRouteName(), QStringLiteral("/step_one"));
}

// Several cases put a valid partner_code before the bad key, as in late_key_object. They pass only
// if the whole message is checked before anything is stored. The map holds the same content as a
// good message but is refused because it is not JSON text.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplashRefuses,
    ::testing::Values(Refused{"absent", QVariant()}, Refused{"empty_text", QStringLiteral("")},
                      Refused{"not_json", QStringLiteral("{partner_code:")},
                      Refused{"json_array", QStringLiteral("[1,2]")},
                      Refused{"map_argument", QVariantMap{{"partner_code", "P"}}},
                      Refused{"colour_number", QStringLiteral(R"({"partner_code":"P","color":255})")},
                      Refused{"partner_bool", QStringLiteral(R"({"partner_code":true})")},
                      Refused{"screen_id_number", QStringLiteral(R"({"screen_id":1})")},
                      Refused{"late_key_object", QStringLiteral(R"({"partner_code":"P","adjustCreativeName":{}})")},
                      Refused{"header_injection", QStringLiteral(R"({"partner_code":"P\r\nContent-Length: 0\r\n\r\nGET /smuggled HTTP/1.1"})")},
                      Refused{"not_strict_json", QStringLiteral(R"({"partner_code":"P","logo_ratio":.5})")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SplashConfig, OtherMethodsAreAnsweredWithNoValueAndChangeNothing) {
  start();
  const ChannelReply reply = sendConfig(QStringLiteral(R"({"partner_code":"P"})"), QStringLiteral("get_config"));
  // This reply looks just like that of an accepted set_config, so only the unchanged stack and the
  // empty configuration below show that the message was ignored.
  EXPECT_TRUE(reply.isValue());
  EXPECT_FALSE(reply.value.isValid());
  EXPECT_EQ(nav->routeNames(), QStringList{"/"});
  EXPECT_FALSE(AppConfig::instance().partnerCode().has_value());
}

// The second message is well formed and names another route, so its refusal can come only from the
// splash being gone. Neither "B" nor "/step_two" may leave a trace.
TEST_F(SplashConfig, SecondMessageAfterTheSplashIsGoneIsRefused) {
  start();
  ASSERT_TRUE(sendConfig(QStringLiteral(R"({"partner_code":"A"})")).isValue());
  const ChannelReply second = sendConfig(QStringLiteral(R"({"partner_code":"B","screen_id":"/step_two"})"));
  EXPECT_EQ(second.kind, ChannelReply::Kind::Error);
  EXPECT_EQ(nav->routeNames(), QStringList{"/step_one"});
  EXPECT_EQ(AppConfig::instance().partnerCode(), QStringLiteral("A"));
  EXPECT_EQ(OnboardingSession::instance().partnerCode(), QStringLiteral("A"));
}

TEST_F(SplashConfig, RefusedEvenBeforeTheRemovedSplashIsDeleted) {
  start();
  // QPointer turns null once the widget is deleted, so the assertion below proves that the old
  // splash object still exists when the second message arrives. Being off the stack must be enough
  // for a refusal.
  QPointer<QWidget> splash = nav->currentPage();
  HostChannels::callFromHost(QStringLiteral("config"), QStringLiteral("set_config"), QStringLiteral("{}"));
  ASSERT_FALSE(splash.isNull());  // deletion is deferred
  const ChannelReply second =
      HostChannels::callFromHost(QStringLiteral("config"), QStringLiteral("set_config"), QStringLiteral("{}"));
  EXPECT_EQ(second.kind, ChannelReply::Kind::Error);
  EXPECT_EQ(nav->routeNames(), QStringList{"/step_one"});
}

TEST_F(SplashConfig, AcceptedAgainAfterReturningToTheSplashEvenWhenHistoryHoldsTheName) {
  start();
  sendConfig(QStringLiteral(R"({"partner_code":"A"})"));
  // Goes through NavigatorHelper because the history asserted next is the helper's. The second
  // message then replaces only the last entry: "/step_one", "/" becomes "/step_one", "/step_one",
  // with the duplicate name kept.
  NavigatorHelper::pushNamed(nav->currentPage(), QStringLiteral("/"));  // step one's close
  ASSERT_EQ(NavigatorHelper::routingHistory(), (QStringList{"/step_one", "/"}));
  const ChannelReply reply = sendConfig(QStringLiteral(R"({"partner_code":"B","screen_id":"/step_one"})"));
  ASSERT_TRUE(reply.isValue()) << reply.errorMessage.toStdString();
  EXPECT_EQ(nav->routeNames(), (QStringList{"/step_one", "/step_one"}));
  EXPECT_EQ(NavigatorHelper::routingHistory(), (QStringList{"/step_one", "/step_one"}));
  EXPECT_EQ(OnboardingSession::instance().partnerCode(), QStringLiteral("B"));
}

TEST_F(SplashConfig, EveryNewSplashHandsTheCamerasToStepOne) {
  FakeCameraService cameras;
  cameras.cameras = {{"back", CameraLensDirection::Back, 90}};
  start(&cameras);
  sendConfig(QStringLiteral("{}"));
  // Emptied so that the final comparison cannot pass on what the first splash stored. No message
  // follows, so opening the new splash must itself fill the list.
  OnboardingSession::instance().setCameras({});
  nav->pushReplacementNamed(QStringLiteral("/"));
  EXPECT_EQ(OnboardingSession::instance().cameras(), cameras.cameras);
}

// Every value that goes out as a header value: a line break or another control character in it
// refuses the message, with an error that names the key.
TEST(ConfigMessageParse, HeaderValuesWithAControlCharacterAreRefusedByName) {
  // The doubled backslashes leave JSON escapes in the text. A raw control character would already
  // fail as malformed JSON and never reach the check on header values. The samples cover the range
  // below U+0020, U+007F and U+0085.
  const QString values[] = {QStringLiteral("P\\r\\nContent-Length: 0\\r\\n\\r\\nGET /smuggled HTTP/1.1"),
                            QStringLiteral("a\\nb"), QStringLiteral("a\\rb"), QStringLiteral("a\\u0000b"),
                            QStringLiteral("a\\tb"), QStringLiteral("a\\u007f"), QStringLiteral("a\\u0085")};
  for (const char* key : {"partner_code", "campaign_id", "device_type", "dravik_token_key", "dravik_xcsrf_token"}) {
    for (const QString& value : values) {
      const QString json = QStringLiteral("{\"%1\":\"%2\"}").arg(QLatin1String(key), value);
      const auto m = parseConfigMessage(json);
      ASSERT_FALSE(m.ok()) << json.toStdString();
      // The error has to begin with the key in its quotes, for example "campaign_id" followed by
      // the rest of the message.
      EXPECT_TRUE(m.error().startsWith(QStringLiteral("\"") + QLatin1String(key) + QStringLiteral("\"")))
          << m.error().toStdString();
    }
    // Letters outside ASCII, spaces and a colon stay allowed in the same keys.
    EXPECT_TRUE(parseConfigMessage(QStringLiteral("{\"%1\":\"Đà Nẵng: 1\"}").arg(QLatin1String(key))).ok()) << key;
  }
}

// The configuration is read as strictly as the back end's answers: both refuse the same texts.
TEST(ConfigMessageParse, RefusesWhatTheAnswerReaderRefuses) {
  // The partner_code text with the tab is an ordinary literal, so it holds a real tab byte, which
  // JSON forbids inside a string. The accepted text further down is a raw literal and holds the
  // escape \t instead. 1e400 is refused because it overflows a double, whereas 1e300 still parses.
  const char* texts[] = {
      R"({"logo_ratio":.5})",  R"({"logo_ratio":5.})",    "{\"partner_code\":\"a\tb\"}", R"({"partner_code":"\q"})",
      R"({"logo_ratio":01})",  R"({"a":1,})",             R"({'a':1})",                   R"({"a":1} {"b":2})",
      R"({"a":NaN})",          R"({"logo_ratio":1e400})", R"({"a":"x"}garbage)",
  };
  for (const char* text : texts) {
    EXPECT_FALSE(parseConfigMessage(QString::fromUtf8(text)).ok()) << text;
    EXPECT_FALSE(decodeJsonObject(QByteArray(text)).ok()) << text;
  }
  for (const char* text : {R"({"logo_ratio":0.5e1})", R"( {"referral_code":"a\tb\u00e9"} )", "{}"}) {
    EXPECT_TRUE(parseConfigMessage(QString::fromUtf8(text)).ok()) << text;
    EXPECT_TRUE(decodeJsonObject(QByteArray(text)).ok()) << text;
  }
}

// Every value is different, so two keys read into each other's fields would show up in the
// comparison.
TEST(ConfigMessageParse, ReadsEveryKeyIntoItsField) {
  const auto m = parseConfigMessage(QStringLiteral(
      R"({"partner_code":"p","color":"c","device_type":"d","logo":"l","referral_code":"r","campaign_id":"ci",)"
      R"("env":"e","screen_id":"/s","dravik_url":"du","dravik_token_key":"dk","dravik_xcsrf_token":"dx",)"
      R"("faceIdType":"f","liveness_type":"lt","language":"en","adjustAdid":"a1","adjustNetworkName":"a2",)"
      R"("adjustCampaignName":"a3","adjustTrackerName":"a4","adjustAdgroupName":"a5","adjustCreativeName":"a6"})"));
  ASSERT_TRUE(m.ok()) << m.error().toStdString();
  const AppConfig::Values& v = m->values;
  // screenId is read from the message itself, not from values: it chooses the route and is not
  // part of the stored configuration.
  const QStringList got{*v.partnerCode, *v.color, *v.deviceType, *v.logo, *v.referralCode, *v.campaignId,
                        *v.env, m->screenId, *v.dravikUrl, *v.dravikTokenKey, *v.dravikXCsrfToken,
                        *v.faceIdType, *v.liveness_type, *v.language, *v.adjustAdid, *v.adjustNetworkName,
                        *v.adjustCampaignName, *v.adjustTrackerName, *v.adjustAdgroupName, *v.adjustCreativeName};
  EXPECT_EQ(got, (QStringList{"p", "c", "d", "l", "r", "ci", "e", "/s", "du", "dk", "dx", "f", "lt", "en", "a1",
                              "a2", "a3", "a4", "a5", "a6"}));
}

}  // namespace
