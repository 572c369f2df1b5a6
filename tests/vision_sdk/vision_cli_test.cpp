#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

// The command-line tool, run as a person would run it.
namespace {

const QString kTool = QStringLiteral(EKYC_BINARY_DIR "/bin/ekyc-vision");
const QString kFixtures = QStringLiteral(EKYC_FIXTURES_DIR);

struct ToolRun {
  int exitCode = -1;
  QJsonObject output;
};

ToolRun runTool(const QStringList& arguments) {
  QProcess process;
  process.start(kTool, arguments);
  ToolRun run;
  if (!process.waitForFinished(60000)) return run;
  run.exitCode = process.exitCode();
  run.output = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
  return run;
}

class VisionCli : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QFile::exists(kTool)) GTEST_SKIP() << "ekyc-vision is not built";
  }
};

TEST_F(VisionCli, DetectFindsTheAstronautsFaceAndNoneOnTheCat) {
  const ToolRun astronaut = runTool({QStringLiteral("detect"), kFixtures + QStringLiteral("/astronaut.png")});
  ASSERT_EQ(astronaut.exitCode, 0);
  const QJsonArray faces = astronaut.output.value(QStringLiteral("detections")).toArray();
  ASSERT_EQ(faces.size(), 1);
  const QJsonObject face = faces.at(0).toObject();
  EXPECT_GE(face.value(QStringLiteral("score")).toDouble(), 0.8);
  EXPECT_EQ(face.value(QStringLiteral("landmarks")).toArray().size(), 6);
  const QJsonObject box = face.value(QStringLiteral("box")).toObject();
  EXPECT_GT(box.value(QStringLiteral("width")).toDouble(), 0.1);

  const ToolRun cat = runTool({QStringLiteral("detect"), kFixtures + QStringLiteral("/chelsea.png")});
  ASSERT_EQ(cat.exitCode, 0);
  EXPECT_TRUE(cat.output.value(QStringLiteral("detections")).toArray().isEmpty());
}

TEST_F(VisionCli, ClassifyGivesEveryScoreAndTheWinningClass) {
  struct Case {
    const char* model;
    int scores;
  };
  for (const Case c : {Case{"face", 5}, Case{"card", 26}}) {
    const ToolRun run = runTool({QStringLiteral("classify"), QString::fromLatin1(c.model),
                             kFixtures + QStringLiteral("/astronaut.png")});
    ASSERT_EQ(run.exitCode, 0) << c.model;
    EXPECT_EQ(run.output.value(QStringLiteral("scores")).toArray().size(), c.scores) << c.model;
    EXPECT_FALSE(run.output.value(QStringLiteral("class")).toString().isEmpty()) << c.model;
  }
  const ToolRun face = runTool({QStringLiteral("classify"), QStringLiteral("face"), kFixtures + QStringLiteral("/astronaut.png")});
  EXPECT_EQ(face.output.value(QStringLiteral("class")).toString(), QStringLiteral("VALID"));
}

TEST_F(VisionCli, AMissingPictureOrModelsDirectoryFails) {
  EXPECT_NE(runTool({QStringLiteral("detect"), QStringLiteral("/nonexistent.png")}).exitCode, 0);
  EXPECT_NE(runTool({QStringLiteral("--models"), QStringLiteral("/nonexistent-dir"), QStringLiteral("detect"),
                     kFixtures + QStringLiteral("/astronaut.png")})
                .exitCode,
            0);
}

}  // namespace
