// Answers without end, sent as fast as the module reads them, against every kind of transfer
// of the back-end clients, in a process of its own under an address-space limit of 1 GiB, as a
// phone imposes one.
#include "api_fixture.h"

#include <QProcess>
#include <map>

namespace {

// Each way an answer can go on without end: the body under 200, 401 or 407, compressed, or a
// header line.
struct EndlessCase {
  const char* name;
  sim::Fault fault;
  const char* failure;  // how a JSON call ends
};

class EndlessAnswerTest : public ApiTest, public ::testing::WithParamInterface<EndlessCase> {};

TEST_P(EndlessAnswerTest, EveryTransferStopsAtItsLimitWithItsMemoryBounded) {
  backend->setFault("*", GetParam().fault);
  const QString failed = QStringLiteral("failed: ") + QLatin1String(GetParam().failure);
  // What each call ends with: the size limit as a failure, or the call's synthetic answer.
  const std::map<QString, QString> calls = {
      {QStringLiteral("register"), failed},
      {QStringLiteral("daoInfo"), failed},
      {QStringLiteral("province"), failed},
      {QStringLiteral("cardInfo"), failed},
      {QStringLiteral("front"), failed},
      {QStringLiteral("video"), QStringLiteral("answer 408: {\"status\":\"SOMETHING_WENT_WRONG\"")},
      {QStringLiteral("dravikFront"), QStringLiteral("answer 408: {\"statusCode\": -2")},
      {QStringLiteral("dravikSelfie"), QStringLiteral("answer 408: {\"statusCode\": -2")},
      {QStringLiteral("dravikVideo"), QStringLiteral("answer 408: {\"statusCode\": -2")},
      {QStringLiteral("picture"), QStringLiteral("dropped")},
  };
  // The UI thread busy for 200 ms as each answer begins, as a screen often is: the network
  // thread reads on meanwhile, as far as it is let.
  QStringList args = {QStringLiteral("--limit-mb"), QStringLiteral("1024"), QStringLiteral("--busy-ms"),
                      QStringLiteral("200"), s(backend->baseUrl())};
  for (const auto& [name, outcome] : calls) args << name;
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QStringLiteral(ENDLESS_ANSWER_CHILD), args);
  ASSERT_TRUE(child.waitForStarted());
  // Each transfer ends within moments; the cap only keeps a broken run from hanging.
  const bool finished = child.waitForFinished(120000);
  if (!finished) child.kill();
  ASSERT_TRUE(finished);
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "the child was killed (out of memory?)";
  EXPECT_EQ(child.exitCode(), 0);

  std::map<QString, QStringList> lines;
  for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
    const QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
    if (fields.size() == 5) lines[fields.at(0)] = fields;
  }
  for (const auto& [name, outcome] : calls) {
    SCOPED_TRACE(name.toStdString());
    ASSERT_TRUE(lines.count(name)) << "the call never ended";
    const QStringList& fields = lines[name];
    EXPECT_TRUE(fields.at(1).startsWith(outcome)) << fields.at(1).toStdString();
    // The answer limit itself (8 MB) and its copies, not what the server sent.
    const qint64 startKb = fields.at(2).toLongLong(), peakKb = fields.at(3).toLongLong();
    EXPECT_GT(startKb, 0);
    EXPECT_LT(peakKb - startKb, 64 * 1024) << "peak " << peakKb << " kB from " << startKb << " kB";
    // Ended by its bound, not by a time-out.
    EXPECT_LT(fields.at(4).toLongLong(), 10000);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EndlessAnswerTest,
    ::testing::Values(EndlessCase{"body", sim::Fault::Endless, "Answer larger than"},
                      EndlessCase{"body401", sim::Fault::Endless401, "Answer larger than"},
                      EndlessCase{"body407", sim::Fault::Endless407, "Answer larger than"},
                      EndlessCase{"compressed", sim::Fault::GzipBomb, "Answer larger than"},
                      EndlessCase{"headerLine", sim::Fault::EndlessHeader, "Answer headers larger than"}),
    [](const ::testing::TestParamInfo<EndlessCase>& info) { return std::string(info.param.name); });

}  // namespace
