/*
 * Plays both neighbours of the desktop host: the module that calls it over named channels and the
 * listener that receives its configuration messages. The tests compare the replies that come back
 * and the JSON lines that are printed. Two guard objects redirect the printing and register the
 * config handler for as long as they live, and both put things back in their destructors. A
 * printing guard is declared before the host, so it is still in place when the host is destroyed.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <nlohmann/json.hpp>

#include "desktop_host.h"
#include "json_lines.h"
#include "platform/method_channel.h"

namespace {

using Json = nlohmann::ordered_json;

// Collects what the host prints while it lives.
class PrintedLines {
 public:
  // setSink hands back the sink it replaces, which the destructor restores. The new sink captures
  // this, so the object must stay where it is while installed.
  PrintedLines() {
    previous_ = JsonLines::setSink([this](const std::string& line) { lines.push_back(line); });
  }
  ~PrintedLines() { JsonLines::setSink(previous_); }
  // With nothing printed this is a null value, on which a lookup by key gives null again. A line
  // that is not valid JSON makes parse throw, which fails the test.
  Json last() const { return lines.empty() ? Json() : Json::parse(lines.back()); }
  std::vector<std::string> lines;

 private:
  JsonLines::Sink previous_;
};

// The handler is registered under the channel's name and stays after the temporary MethodChannel
// is gone. Setting an empty handler in the destructor removes it, so a later test starts with
// nobody listening.
class ConfigHandler {
 public:
  explicit ConfigHandler(MethodCallHandler handler) { MethodChannel("config").setMethodCallHandler(std::move(handler)); }
  ~ConfigHandler() { MethodChannel("config").setMethodCallHandler({}); }
};

// Turns the callback into a return value. The callback writes to a local variable, so the host has
// to answer before onModuleCall returns. Without an answer the test is marked as failed and goes
// on with a "not implemented" reply.
ChannelReply call(DesktopHost& host, const QString& channel, const QString& method, const QVariant& argument = {}) {
  std::optional<ChannelReply> reply;
  host.onModuleCall(channel, method, argument, [&](const ChannelReply& r) { reply = r; });
  EXPECT_TRUE(reply.has_value()) << "the host answers at once";
  return reply.value_or(ChannelReply::notImplemented());
}

}  // namespace

// An empty method name makes the reply apply to the whole channel, so both methods must give it.
// "error" and "none" both carry an invalid value and differ only in their kind. Each flag gets a
// new host, so no earlier reply remains.
TEST(DesktopHost, AnswersCloseCallsWithTheChosenReply) {
  PrintedLines printed;
  struct Case {
    const char* flag;
    ChannelReply::Kind kind;
    QVariant value;
  } cases[] = {
      {"true", ChannelReply::Kind::Value, QStringLiteral("true")},
      {"false", ChannelReply::Kind::Value, QStringLiteral("false")},
      {"error", ChannelReply::Kind::Error, {}},
      {"none", ChannelReply::Kind::Value, {}},
  };
  for (const Case& c : cases) {
    DesktopHost host;
    host.setReply("close", {}, DesktopHost::Reply::fromName(c.flag));
    for (const char* method : {"close", "close_capture"}) {
      const ChannelReply reply = call(host, "close", method, QStringLiteral("{\"data\": \"EKyc Closing\"}"));
      EXPECT_EQ(reply.kind, c.kind) << c.flag << " " << method;
      EXPECT_EQ(reply.value, c.value) << c.flag << " " << method;
    }
  }
}

// The reply for close_capture must not leak to close, which is asked again afterwards and still
// gives the default.
TEST(DesktopHost, DefaultCloseReplyIsTheTextTrueAndAMethodReplyWins) {
  PrintedLines printed;
  DesktopHost host;
  EXPECT_TRUE(call(host, "close", "close").isTextTrue());
  host.setReply("close", "close_capture", DesktopHost::Reply::fromName("false"));
  EXPECT_TRUE(call(host, "close", "close_capture").isTextFalse());
  EXPECT_TRUE(call(host, "close", "close").isTextTrue());
}

// Covers three forms of argument: a text is printed as a JSON string with its quotes escaped, a
// map as a JSON object, and a missing argument as null. The acknowledgement is a reply of the
// value kind whose QVariant is invalid.
TEST(DesktopHost, PrintsEveryModuleCallAndAcknowledgesEventsAndResults) {
  PrintedLines printed;
  DesktopHost host;
  const ChannelReply event = call(host, "event", "REGISTER_eKYC_OTP", QStringLiteral("{\"dataArray\": []}"));
  EXPECT_TRUE(event.isValue());
  EXPECT_FALSE(event.value.isValid());
  // The raw line is compared, not the parsed one, so the order of the keys and the escaping are
  // fixed too.
  EXPECT_EQ(printed.lines.back(),
            R"({"type":"module_call","channel":"event","method":"REGISTER_eKYC_OTP","argument":"{\"dataArray\": []}"})");

  QVariantMap map{{"data", QStringLiteral("Tiếp tục")}};
  const ChannelReply success = call(host, "success", "success", map);
  EXPECT_TRUE(success.isValue());
  EXPECT_EQ(printed.last()["argument"], Json({{"data", "Tiếp tục"}}));

  call(host, "event", "reg_ekyc_gttt_start");
  EXPECT_TRUE(printed.last()["argument"].is_null());
}

TEST(DesktopHost, AnswersTheDravikSettingsFromItsOwnSettings) {
  PrintedLines printed;
  // With a listener in place, the configuration message below is answered at once instead of being
  // offered again later.
  ConfigHandler handler([](const QString&, const QVariant&) { return ChannelReply::success(); });
  DesktopHost host;
  auto settings = [&host] {
    const ChannelReply reply = call(host, "init_channel", "set_config");
    EXPECT_TRUE(reply.isValue());
    return Json::parse(reply.value.toString().toStdString());
  };
  // By default the simulated back end's credentials, whatever a configuration message says.
  host.sendConfig(R"({"dravik_url":"http://a/","dravik_token_key":"k","dravik_xcsrf_token":"c"})");
  // The message above carries other values for all three settings, and none of them may show up
  // here.
  EXPECT_EQ(settings(), Json({{"dravik_url", nullptr}, {"dravik_token_key", "sim-token-key"}, {"dravik_xcsrf_token", "sim-csrf-token"}}));

  // The three settings are replaced together: the token key given as nullopt becomes null and does
  // not fall back to "sim-token-key".
  host.setDravikSettings({QString("http://127.0.0.1:9/"), std::nullopt, QString("csrf")});
  EXPECT_EQ(settings(), Json({{"dravik_url", "http://127.0.0.1:9/"}, {"dravik_token_key", nullptr}, {"dravik_xcsrf_token", "csrf"}}));

  // A reply chosen for the channel is sent instead: any text (also one that is no JSON), an
  // error, or no value.
  host.setReply("init_channel", {}, DesktopHost::Reply::fromName("not json"));
  EXPECT_EQ(call(host, "init_channel", "set_config").value, QVariant(QStringLiteral("not json")));
  // The channel still has its "not json" reply; the one set for the method wins over it.
  host.setReply("init_channel", "set_config", DesktopHost::Reply::fromName("error"));
  EXPECT_EQ(call(host, "init_channel", "set_config").kind, ChannelReply::Kind::Error);

  // Configuration files still get the back end's address.
  host.setDravikUrlOverride("http://127.0.0.1:9/");
  // Only the address is replaced, "x" by the override, while env passes through.
  EXPECT_EQ(Json::parse(host.configFromFileText(R"({"env":"dev","dravik_url":"x"})").toStdString()),
            Json({{"env", "dev"}, {"dravik_url", "http://127.0.0.1:9/"}}));
  // Text that cannot be parsed comes back unchanged, so the override does not hide a broken file
  // from whoever reads it next.
  EXPECT_EQ(host.configFromFileText("{broken"), "{broken");
}

// The request id has 30 digits, more than a 64-bit integer or a double can hold. Parsing and
// printing it again would change it, so the host must put the document's own text into the line.
// Comparing parsed values cannot show this, as both sides would lose the same digits; the search
// in the raw line does.
TEST(DesktopHost, PrintsOneLinePerCaptureResultWithItsReply) {
  PrintedLines printed;
  DesktopHost host;
  const QString document = QStringLiteral(
      R"({"capture":{"front":"/x/front.jpg","back":""},"liveness":{"video":"","image":""},"screen_id":"/capture_front_id",)"
      R"("data":{"front":{"statusCode":0,"requestId":123456789012345678901234567890},"back":null,"liveness":null}})");
  struct Case {
    const char* reply;
    Json kind;
    Json text;
  } cases[] = {{"true", "text", "true"}, {"false", "text", "false"}, {"later", "text", "later"},
               {"none", "none", nullptr}, {"error", "error", nullptr}};
  for (const Case& c : cases) {
    // One host serves all the cases, so each new reply must replace the one before.
    host.setReply("close", "close_capture", DesktopHost::Reply::fromName(c.reply));
    call(host, "close", "close_capture", document);
    const Json line = printed.last();
    EXPECT_EQ(line["type"], "capture_result") << c.reply;
    EXPECT_EQ(line["screen_id"], "/capture_front_id");
    EXPECT_EQ(line["result"], Json::parse(document.toStdString())) << "the document, decoded";
    // Printed as sent: the number keeps its digits.
    EXPECT_NE(printed.lines.back().find(R"("result":)" + document.toStdString() + R"(,"reply_kind":)"), std::string::npos)
        << printed.lines.back();
    EXPECT_EQ(line["reply_kind"], c.kind) << c.reply;
    // value() gives null both when the key is absent and when it holds null, so either form passes
    // for "none" and "error".
    EXPECT_EQ(line.value("reply", Json()), c.text) << c.reply;
  }
  // The close request itself prints no result line.
  const size_t before = printed.lines.size();
  call(host, "close", "close", QVariantMap{{"data", QStringLiteral("EKyc Closing")}});
  EXPECT_EQ(printed.lines.size(), before + 1);
  EXPECT_EQ(printed.last()["type"], "module_call");
}

// Each block has its own handler, and the first is removed before the second is registered. A
// refusal prints the error's message, "bad colour", and not its code.
TEST(DesktopHost, PrintsTheAnswerToEachConfigurationMessage) {
  PrintedLines printed;
  DesktopHost host;
  {
    ConfigHandler handler([](const QString&, const QVariant&) { return ChannelReply::error("error", "bad colour"); });
    std::optional<bool> accepted;
    host.sendConfig(R"({"color":5})", [&](bool ok) { accepted = ok; });
    EXPECT_EQ(accepted, false);
    EXPECT_EQ(printed.lines.back(), R"({"type":"config_answer","ok":false,"error":"bad colour"})");
  }
  {
    QString received;
    ConfigHandler handler([&](const QString& method, const QVariant& argument) {
      received = method + ":" + argument.toString();
      return ChannelReply::success();
    });
    std::optional<bool> accepted;
    host.sendConfig(R"({"env":"dev"})", [&](bool ok) { accepted = ok; });
    EXPECT_EQ(accepted, true);
    // The configuration travels as text under the method set_config and arrives exactly as it was
    // given.
    EXPECT_EQ(received, R"(set_config:{"env":"dev"})");
    EXPECT_EQ(printed.lines.back(), R"({"type":"config_answer","ok":true})");
  }
}

// The message is sent before anyone listens, and the callback must stay uncalled until a handler
// exists. qWaitFor runs the event loop, which gives the host the chance to offer the message
// again.
TEST(DesktopHost, OffersTheConfigurationAgainUntilTheSplashListens) {
  PrintedLines printed;
  DesktopHost host;
  std::optional<bool> accepted;
  host.sendConfig(R"({"env":"dev"})", [&](bool ok) { accepted = ok; });
  EXPECT_FALSE(accepted.has_value()) << "no handler yet: the host waits";
  ConfigHandler handler([](const QString&, const QVariant&) { return ChannelReply::success(); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return accepted.has_value(); }));
  EXPECT_EQ(accepted, true);
}
