// Answers without end, sent as fast as the module reads them, against every kind of transfer
// of the back-end clients, in a process of its own under an address-space limit of 1 GiB, as a
// phone imposes one.
#include "api_fixture.h"

#include <QProcess>
#include <map>

namespace {

class EndlessAnswerTest : public ApiTest {};

TEST_F(EndlessAnswerTest, EveryTransferStopsAtItsLimitWithItsMemoryBounded) {
  backend->setFault("*", sim::Fault::Endless);
  // What each call ends with: the size limit as a failure, or the call's synthetic answer.
  const std::map<QString, QString> calls = {
      {QStringLiteral("register"), QStringLiteral("failed: Answer larger than")},
      {QStringLiteral("daoInfo"), QStringLiteral("failed: Answer larger than")},
      {QStringLiteral("province"), QStringLiteral("failed: Answer larger than")},
      {QStringLiteral("cardInfo"), QStringLiteral("failed: Answer larger than")},
      {QStringLiteral("front"), QStringLiteral("failed: Answer larger than")},
      {QStringLiteral("video"), QStringLiteral("answer 408: {\"status\":\"SOMETHING_WENT_WRONG\"")},
      {QStringLiteral("dravikFront"), QStringLiteral("answer 408: {\"statusCode\": -2")},
      {QStringLiteral("dravikSelfie"), QStringLiteral("answer 408: {\"statusCode\": -2")},
      {QStringLiteral("dravikVideo"), QStringLiteral("answer 408: {\"statusCode\": -2")},
      {QStringLiteral("picture"), QStringLiteral("dropped")},
  };
  // The UI thread busy for 200 ms as each answer begins, as a screen often is: Qt's network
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
  }
}

}  // namespace
