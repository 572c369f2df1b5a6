/*
 * Checks the JSON text built for an event and its way to the host. The payload tests call the text
 * builder alone; the others register a RecordingHost with HostChannels, send events and compare
 * the calls it noted and the log lines. The registered host is global state, so each test that
 * sets one takes it away again at its end.
 */
#include <gtest/gtest.h>

#include "support/qt_printers.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "helpers/event_helper.h"
#include "platform/method_channel.h"
#include "support/log_capture.h"

namespace {

class RecordingHost : public HostApp {
 public:
  struct Call {
    QString channel, method, argument;
  };
  void onModuleCall(const QString& channel, const QString& method, const QVariant& argument,
                    std::function<void(const ChannelReply&)> reply) override {
    calls.append({channel, method, argument.toString()});
    // Each call is refused, so the four events sent in a row below also show that an error reply
    // does not stop the next one.
    reply(ChannelReply::error(QStringLiteral("x"), QStringLiteral("host refuses")));  // ignored
  }
  QList<Call> calls;
};

class EventHelperTest : public ::testing::Test {
 protected:
  void SetUp() override { HostChannels::setHost(&host); }
  // The host is a member of the fixture, so it is unregistered before it is destroyed with it.
  void TearDown() override { HostChannels::setHost(nullptr); }
  RecordingHost host;
};

struct PayloadCase {
  const char* name;
  QList<EventKeyValue> pairs;
  const char* expected;
};

class EventPayload : public ::testing::TestWithParam<PayloadCase> {};

TEST_P(EventPayload, HasTheFixedLayout) {
  EXPECT_EQ(EventHelper::payload(GetParam().pairs), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EventPayload,
    ::testing::Values(PayloadCase{"empty", {}, R"({"dataArray": []})"},
                      PayloadCase{"two", {{"a", "1"}, {"b", ""}}, R"({"dataArray": [{"a": "1"},{"b": ""}]})"},
                      PayloadCase{"escapes", {{"k", "say \"hi\"\\\n\t\x01"}},
                                  R"({"dataArray": [{"k": "say \"hi\"\\\n\t\u0001"}]})"},
                      PayloadCase{"vietnamese", {{"tên", "Nguyễn Văn A"}}, R"({"dataArray": [{"tên": "Nguyễn Văn A"}]})"}),
    [](const auto& info) { return std::string(info.param.name); });

// A JSON parser reads the text back, so an escape that looks right but decodes to another
// character fails here. U+001F is the last of the control characters that JSON requires to be
// escaped.
TEST(EventPayloadRoundTrip, HostGetsTheValueBackUnchanged) {
  const QString value = QStringLiteral("a\"b\\c\nd\re\u001f Đ");
  const auto doc = QJsonDocument::fromJson(EventHelper::payload({{QStringLiteral("k"), value}}).toUtf8());
  EXPECT_EQ(doc.object().value("dataArray").toArray().at(0).toObject().value("k").toString(), value);
}

TEST_F(EventHelperTest, SendsOnChannelEventWithTheNameAsMethodAndLogs) {
  LogCapture log;
  EventHelper::registerEventOnly(QStringLiteral("REGISTER_eKYC_OTP"));
  // A null value sends an empty dataArray, the same as an event without a pair.
  EventHelper::registerEvent(QStringLiteral("E1"), QStringLiteral("k"), QString());
  EventHelper::registerEvent(QStringLiteral("E2"), QStringLiteral("k"), QStringLiteral("v"));
  EventHelper::registerEvents(QStringLiteral("E3"), {});
  ASSERT_EQ(host.calls.size(), 4);
  for (const auto& c : host.calls) EXPECT_EQ(c.channel, QStringLiteral("event"));
  EXPECT_EQ(host.calls[0].method, QStringLiteral("REGISTER_eKYC_OTP"));
  EXPECT_EQ(host.calls[0].argument, QStringLiteral(R"({"dataArray": []})"));
  EXPECT_EQ(host.calls[1].argument, QStringLiteral(R"({"dataArray": []})"));
  EXPECT_EQ(host.calls[2].argument, QStringLiteral(R"({"dataArray": [{"k": "v"}]})"));
  EXPECT_EQ(host.calls[3].argument, QStringLiteral(R"({"dataArray": []})"));
  EXPECT_EQ(log.entries().mid(0, 2), (QStringList{"LOG_EVENT", R"({"dataArray": []})"}));
  // Two lines for each of the four events: the LOG_EVENT heading and then the payload.
  EXPECT_EQ(log.entries().size(), 8);
}

// With no host to take it the event is still logged, and it is dropped: a host that comes
// later never gets it.
TEST(EventHelperNoHost, TheEventIsLoggedAndDroppedNotKeptForALaterHost) {
  HostChannels::setHost(nullptr);
  LogCapture log;
  EventHelper::registerEvent(QStringLiteral("E"), QStringLiteral("k"), QStringLiteral("v"));
  // Gives a delivery that was merely queued the chance to run while there is no host; the second
  // call below does so once there is one.
  QCoreApplication::processEvents();
  EXPECT_EQ(log.entries(), (QStringList{"LOG_EVENT", R"({"dataArray": [{"k": "v"}]})"}));
  RecordingHost later;
  HostChannels::setHost(&later);
  QCoreApplication::processEvents();
  EXPECT_TRUE(later.calls.isEmpty());
  // The host is a local object, so it must be unregistered before the test returns.
  HostChannels::setHost(nullptr);
}

}  // namespace
