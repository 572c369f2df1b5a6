/*
 * Exercises both directions of a named channel between the module and its host. From the host, a
 * call runs the handler registered under the channel's name and comes back as a reply; a missing
 * handler or a thrown exception is turned into a reply too. From the module, a call goes to the
 * installed host object, and its answer is delivered only when the event loop runs. Handler and
 * host are shared by the whole process, so the fixture clears both after each test.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <stdexcept>

#include "platform/method_channel.h"

namespace {

class RecordingHost : public HostApp {
 public:
  void onModuleCall(const QString& channel, const QString& method, const QVariant& argument,
                    std::function<void(const ChannelReply&)> reply) override {
    // One string per call, as channel/method=argument, so a single comparison covers all three
    // parts.
    calls.append(channel + QLatin1Char('/') + method + QLatin1Char('=') + argument.toString());
    // Answers while the call is still running, which makes any delay seen by the caller the
    // channel's own doing.
    reply(answer);
  }
  QStringList calls;
  ChannelReply answer = ChannelReply::success(QStringLiteral("true"));
};

class MethodChannelTest : public ::testing::Test {
 protected:
  // Host objects are locals of the test bodies and are gone by now, so the stored pointer must not
  // outlive the test. The handler is found by channel name, so a temporary channel object is
  // enough to clear it.
  void TearDown() override {
    MethodChannel(QStringLiteral("test")).setMethodCallHandler({});
    HostChannels::setHost(nullptr);
  }
};

struct HandlerCase {
  const char* name;
  MethodCallHandler handler;  // empty: none registered
  ChannelReply::Kind kind;
  const char* errorMessage;
};

class HostCalls : public MethodChannelTest, public ::testing::WithParamInterface<HandlerCase> {};

TEST_P(HostCalls, AnswerOfTheHandlerReachesTheHost) {
  MethodChannel(QStringLiteral("test")).setMethodCallHandler(GetParam().handler);
  // Uses a different channel object's registration, reached by name alone. In the "throws" case
  // the exception stops here and its what() text becomes the errorMessage.
  const ChannelReply r = HostChannels::callFromHost(QStringLiteral("test"), QStringLiteral("m"), QStringLiteral("a"));
  EXPECT_EQ(r.kind, GetParam().kind);
  EXPECT_EQ(r.errorMessage, QString::fromUtf8(GetParam().errorMessage));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostCalls,
    ::testing::Values(
        HandlerCase{"none", {}, ChannelReply::Kind::NotImplemented, ""},
        HandlerCase{"value", [](const QString&, const QVariant&) { return ChannelReply::success(); },
                    ChannelReply::Kind::Value, ""},
        HandlerCase{"error_answer",
                    [](const QString&, const QVariant&) { return ChannelReply::error("config", "refused"); },
                    ChannelReply::Kind::Error, "refused"},
        HandlerCase{"throws",
                    [](const QString&, const QVariant&) -> ChannelReply { throw std::runtime_error("bad message"); },
                    ChannelReply::Kind::Error, "bad message"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MethodChannelTest, ModuleCallReplyArrivesLaterNeverInsideTheCall) {
  RecordingHost host;
  HostChannels::setHost(&host);
  int replies = 0;
  bool wasTrue = false;
  MethodChannel(QStringLiteral("close")).invokeMethod(QStringLiteral("close"), QStringLiteral("x"),
                                                      [&](const ChannelReply& r) {
                                                        ++replies;
                                                        wasTrue = r.isTextTrue();
                                                      });
  EXPECT_EQ(host.calls, QStringList{"close/close=x"});
  // The host has already answered at this point, yet the callback has not run. It runs in
  // processEvents below, so a caller may finish its own work before handling the reply.
  EXPECT_EQ(replies, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(replies, 1);
  EXPECT_TRUE(wasTrue);
}

TEST_F(MethodChannelTest, WithoutAHostTheCallIsAnsweredNotImplemented) {
  // Starts empty, so a callback that never runs fails the comparison as well.
  std::optional<ChannelReply::Kind> kind;
  MethodChannel(QStringLiteral("event")).invokeMethod(QStringLiteral("E"), {}, [&](const ChannelReply& r) {
    kind = r.kind;
  });
  QCoreApplication::processEvents();
  EXPECT_EQ(kind, ChannelReply::Kind::NotImplemented);
}

}  // namespace
