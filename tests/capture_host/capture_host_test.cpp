#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <functional>
#include <iostream>
#include <memory>

#include "backend_sim/backend_sim.h"
#include "support/host_clock.h"
#include "support/qt_printers.h"
#include "support/stall_report.h"

namespace {

// The host prints every stall of its event loop above this, and its longest at exit.
constexpr int kStallReportMs = 100;

struct HostRun {
  int exitCode = -1;
  QList<QJsonObject> lines;
  QString out, err;

  QList<QJsonObject> ofType(const QString& type) const {
    QList<QJsonObject> found;
    for (const QJsonObject& line : lines)
      if (line.value("type").toString() == type) found.append(line);
    return found;
  }
};

// The desktop host's scripted mode against the simulated back end, as a person would run it, on
// each platform, in a working folder of the run's own; then once more with hostile answers (every
// text with bidi controls, markup, control characters and a long word, one text megabytes long),
// which must give the same results and may not make the event loop stall longer than the
// ordinary answers did. The host checks every screenshot (--audit) and reports its stalls.
class CaptureHostScript : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!QFileInfo::exists(hostBin())) GTEST_SKIP() << "ekyc-host is not built in this build directory";
  }
  void TearDown() override {
    if (backend) backend->stop();
  }

  static QString hostBin() { return QStringLiteral(EKYC_BINARY_DIR "/bin/ekyc-host"); }
  QString platform() const { return QString::fromLatin1(GetParam()); }

  // A fresh back end of the profile, and the working folder of its runs.
  void startBackend(sim::Profile profile) {
    if (backend) backend->stop();
    sim::Options options;
    options.printOtp = false;
    options.profile = profile;
    backend = std::make_unique<sim::BackendSim>(options);
    ASSERT_TRUE(backend->start());
    workDir = QStringLiteral(EKYC_BINARY_DIR "/host_runs/") + platform() +
              (profile == sim::Profile::Hostile ? QStringLiteral("_hostile") : QString());
    QDir(workDir + QStringLiteral("/screenshots/host_capture")).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(workDir));
  }

  HostRun run(const QString& script, QStringList arguments) {
    QProcess process;
    process.setWorkingDirectory(workDir);
    arguments = QStringList{"--offscreen", "--platform", platform(), "--backend",
                            QString::fromStdString(backend->baseUrl()), "--audit", "--stall-report",
                            QString::number(kStallReportMs)} +
                arguments +
                QStringList{"--script", QStringLiteral(EKYC_SOURCE_DIR "/tests/capture_host/") + script};
    process.start(hostBin(), arguments);
    EXPECT_TRUE(process.waitForStarted(10000));
    EXPECT_TRUE(process.waitForFinished(120000)) << "the host did not end";
    HostRun r;
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = QString::fromUtf8(process.readAllStandardOutput());
    r.err = QString::fromUtf8(process.readAllStandardError());
    for (const QString& raw : r.out.split('\n', Qt::SkipEmptyParts)) {
      const QJsonDocument doc = QJsonDocument::fromJson(raw.toUtf8());
      EXPECT_TRUE(doc.isObject()) << raw.toStdString();
      r.lines.append(doc.object());
    }
    return r;
  }

  // The script under each profile, `check` on each run (`prepare` first, in its working folder);
  // then the stalls compared.
  void runUnderBothProfiles(const QString& script, const QStringList& arguments,
                            const std::function<void(const HostRun&)>& check,
                            const std::function<void()>& prepare = {}) {
    for (int attempt = 1; attempt <= kStallAttempts; ++attempt) {
      StallReport reports[2];
      for (const sim::Profile profile : {sim::Profile::Normal, sim::Profile::Hostile}) {
        const bool hostile = profile == sim::Profile::Hostile;
        SCOPED_TRACE(hostile ? "hostile answers" : "ordinary answers");
        ASSERT_NO_FATAL_FAILURE(startBackend(profile));
        if (prepare) {
          ASSERT_NO_FATAL_FAILURE(prepare());
        }
        const HostRun r = run(script, arguments);
        ASSERT_EQ(r.exitCode, 0) << r.out.left(20000).toStdString() << r.err.right(5000).toStdString();
        EXPECT_TRUE(r.ofType("script_error").isEmpty());
        ASSERT_NO_FATAL_FAILURE(check(r));
        reports[hostile] = StallReport::of(r.lines);
      }
      if (attempt == kStallAttempts || hostileStallsAsNormal(reports[0], reports[1])) {
        expectHostileStallsAsNormal(reports[0], reports[1]);
        return;
      }
      std::cout << "busiest stalls further apart than the margin (normal " << StallReport::figure(reports[0].busiest)
                << ", hostile " << StallReport::figure(reports[1].busiest) << "): both once more" << std::endl;
    }
  }

  void expectScreenshots(const QStringList& names) const {
    for (const QString& name : names) {
      const QImage shot(workDir + QStringLiteral("/screenshots/host_capture/") + name);
      EXPECT_EQ(shot.size(), QSize(390, 844)) << name.toStdString();
    }
  }

  std::unique_ptr<sim::BackendSim> backend;
  QString workDir;
};

TEST_P(CaptureHostScript, CardFrontThenBackInBothLanguages) {
  runUnderBothProfiles("card_capture_script.jsonl",
                       {"--back-card", "front", "--capture-reply", "false", "--clock-scale", kHostClockScale},
                       [this](const HostRun& r) {
    const auto results = r.ofType("capture_result");
    ASSERT_EQ(results.size(), 5) << "front and back in Vietnamese, the front in English, two fronts that failed";
    const QStringList screens = {"/capture_front_id", "/capture_back_id", "/capture_front_id", "/capture_front_id",
                                 "/capture_front_id"};
    const int statusCodes[] = {0, 0, 0, -2, -2};
    for (int i = 0; i < results.size(); ++i) {
      const QJsonObject result = results[i].value("result").toObject();
      EXPECT_EQ(results[i].value("screen_id").toString(), screens[i]);
      EXPECT_TRUE(result.value("capture").toObject().value("front").toString().endsWith("/front.jpg"));
      EXPECT_EQ(result.value("data").toObject().value("front").toObject().value("statusCode").toInt(-1), statusCodes[i]);
      EXPECT_EQ(results[i].value("reply").toString(), "false");
    }
    EXPECT_TRUE(
        results[1].value("result").toObject().value("capture").toObject().value("back").toString().endsWith("/back.jpg"));
    EXPECT_TRUE(r.err.contains("SET-CONFIG result {\"dravik_url\":"));
    EXPECT_FALSE(r.err.contains("sim-token-key")) << "no credential in the log";
    EXPECT_FALSE(r.err.contains("sim-csrf-token"));
    expectScreenshots({"1_front_vi.png", "2_front_wrong_side_vi.png", "3_back_vi.png", "4_front_covered_en.png",
                       "5_back_en.png", "10_front_upload_failed_vi.png", "11_front_upload_failed_en.png"});
  });
}

TEST_P(CaptureHostScript, FaceCaptureWithBothLivenessTypes) {
  // The script names the configurations it sends by paths in its working folder.
  const auto copyConfigs = [this] {
    const QString configs = workDir + QStringLiteral("/capture_host");
    QDir().mkpath(configs);
    for (const char* name : {"liveness_open_card.json", "liveness_face_id.json"}) {
      QFile::remove(configs + QLatin1Char('/') + QLatin1String(name));
      ASSERT_TRUE(QFile::copy(QStringLiteral(EKYC_SOURCE_DIR "/tests/capture_host/") + QLatin1String(name),
                              configs + QLatin1Char('/') + QLatin1String(name)));
    }
  };
  const bool android = platform() == QLatin1String("android");
  runUnderBothProfiles(
      "liveness_capture_script.jsonl",
      {"--front-face", "liveness", "--face-photo", QStringLiteral(EKYC_FIXTURES_DIR "/astronaut.png"), "--clock-scale",
       kGuidedFaceClockScale},
      [this, android](const HostRun& r) {
        const auto results = r.ofType("capture_result");
        ASSERT_EQ(results.size(), 2);
        for (const QJsonObject& line : results) {
          const QJsonObject result = line.value("result").toObject();
          EXPECT_EQ(line.value("screen_id").toString(), "/capture_liveness");
          // Android hands on the picture read back from its file.
          EXPECT_TRUE(result.value("liveness").toObject().value("image").toString().endsWith(
              android ? "/liveness_baked.jpg" : "/liveness.jpg"));
          EXPECT_TRUE(result.value("liveness").toObject().value("video").toString().endsWith(".mp4"));
          EXPECT_EQ(result.value("data").toObject().value("liveness").toObject().value("statusCode").toInt(-1), 0);
        }
        EXPECT_EQ(results[0].value("reply").toString(), "true");
        EXPECT_EQ(results[1].value("reply").toString(), "false");
        int videoUploads = 0, selfieUploads = 0;
        for (const auto& request : backend->requests()) {
          videoUploads += request.target.find("parseType=RegisterFaceId") != std::string::npos;
          selfieUploads += request.target.find("services/liveness?action=verify") != std::string::npos;
        }
        EXPECT_EQ(selfieUploads, 1);
        EXPECT_EQ(videoUploads, 1);
        expectScreenshots({"6_liveness_two_faces_vi.png", "6_liveness_ready_vi.png", "7_liveness_recording_vi.png",
                           "7_liveness_keep_still_vi.png", "8_liveness_processing_en.png", "9_liveness_again_en.png"});
      },
      copyConfigs);
}

INSTANTIATE_TEST_SUITE_P(Platforms, CaptureHostScript, ::testing::Values("other", "ios", "android"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
