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
  PrintedLines() {
    previous_ = JsonLines::setSink([this](const std::string& line) { lines.push_back(line); });
  }
  ~PrintedLines() { JsonLines::setSink(previous_); }
  Json last() const { return lines.empty() ? Json() : Json::parse(lines.back()); }
  std::vector<std::string> lines;

 private:
  JsonLines::Sink previous_;
};

class ConfigHandler {
 public:
  explicit ConfigHandler(MethodCallHandler handler) { MethodChannel("config").setMethodCallHandler(std::move(handler)); }
  ~ConfigHandler() { MethodChannel("config").setMethodCallHandler({}); }
};

ChannelReply call(DesktopHost& host, const QString& channel, const QString& method, const QVariant& argument = {}) {
  std::optional<ChannelReply> reply;
  host.onModuleCall(channel, method, argument, [&](const ChannelReply& r) { reply = r; });
  EXPECT_TRUE(reply.has_value()) << "the host answers at once";
  return reply.value_or(ChannelReply::notImplemented());
}

}  // namespace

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

TEST(DesktopHost, DefaultCloseReplyIsTheTextTrueAndAMethodReplyWins) {
  PrintedLines printed;
  DesktopHost host;
  EXPECT_TRUE(call(host, "close", "close").isTextTrue());
  host.setReply("close", "close_capture", DesktopHost::Reply::fromName("false"));
  EXPECT_TRUE(call(host, "close", "close_capture").isTextFalse());
  EXPECT_TRUE(call(host, "close", "close").isTextTrue());
}

TEST(DesktopHost, PrintsEveryModuleCallAndAcknowledgesEventsAndResults) {
  PrintedLines printed;
  DesktopHost host;
  const ChannelReply event = call(host, "event", "REGISTER_eKYC_OTP", QStringLiteral("{\"dataArray\": []}"));
  EXPECT_TRUE(event.isValue());
  EXPECT_FALSE(event.value.isValid());
  EXPECT_EQ(printed.lines.back(),
            R"({"type":"module_call","channel":"event","method":"REGISTER_eKYC_OTP","argument":"{\"dataArray\": []}"})");

  QVariantMap map{{"data", QStringLiteral("Tiếp tục")}};
  const ChannelReply success = call(host, "success", "success", map);
  EXPECT_TRUE(success.isValue());
  EXPECT_EQ(printed.last()["argument"], Json({{"data", "Tiếp tục"}}));

  call(host, "event", "reg_ekyc_gttt_start");
  EXPECT_TRUE(printed.last()["argument"].is_null());
}

TEST(DesktopHost, AnswersTheDravikSettingsFromTheLastConfiguration) {
  PrintedLines printed;
  ConfigHandler handler([](const QString&, const QVariant&) { return ChannelReply::success(); });
  DesktopHost host;
  host.sendConfig(R"({"dravik_url":"http://a/","dravik_token_key":"k","dravik_xcsrf_token":"c"})");
  ChannelReply reply = call(host, "init_channel", "set_config");
  ASSERT_TRUE(reply.isValue());
  EXPECT_EQ(Json::parse(reply.value.toString().toStdString()),
            Json({{"dravik_url", "http://a/"}, {"dravik_token_key", "k"}, {"dravik_xcsrf_token", "c"}}));

  host.sendConfig(R"({"dravik_token_key":"k2"})");
  reply = call(host, "init_channel", "set_config");
  const Json settings = Json::parse(reply.value.toString().toStdString());
  EXPECT_TRUE(settings["dravik_url"].is_null());
  EXPECT_EQ(settings["dravik_token_key"], "k2");

  host.setDravikUrlOverride("http://127.0.0.1:9/");
  reply = call(host, "init_channel", "set_config");
  EXPECT_EQ(Json::parse(reply.value.toString().toStdString())["dravik_url"], "http://127.0.0.1:9/");
  // Files get the same address; a text that is not JSON goes out unchanged.
  EXPECT_EQ(Json::parse(host.configFromFileText(R"({"env":"dev","dravik_url":"x"})").toStdString()),
            Json({{"env", "dev"}, {"dravik_url", "http://127.0.0.1:9/"}}));
  EXPECT_EQ(host.configFromFileText("{broken"), "{broken");
}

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
    EXPECT_EQ(received, R"(set_config:{"env":"dev"})");
    EXPECT_EQ(printed.lines.back(), R"({"type":"config_answer","ok":true})");
  }
}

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
