// The desktop host under a memory limit, as a phone holds an app to one: the host and every process
// it starts (the web engine's) count together, each page once (ProcessTreeMemory), and a tree that
// goes over the limit is killed on the spot, as the system's out-of-memory killer would. Each case runs a script
// through a back end that misbehaves in one way; the host must live through it and tell the person.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>
#include <csignal>
#include <iostream>
#include <memory>
#include <unistd.h>
#include <vector>

#include "backend_sim/backend_sim.h"
#include "process_tree_memory.h"

namespace {

constexpr qint64 kLimitBytes = 256LL * 1024 * 1024;
constexpr int kSampleMs = 20;

double mib(qint64 bytes) { return double(bytes) / (1024.0 * 1024.0); }

// A fault on one endpoint path: `times` answers (-1: every one).
struct FaultAt {
  std::string path;
  sim::Fault fault;
  int times = -1;
};

struct MemoryCase {
  std::string name;
  const char* script;
  std::vector<FaultAt> faults;
  QStringList arguments;
  // Route pushes at which the tree's memory is printed ("after recording 1", ...).
  QString watchedRoute;
  // A host capture hands the failure to the host: a text its capture result must hold.
  QString handedToHost;
};

void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.name; }

struct LimitedRun {
  bool killed = false;    // went over the limit
  bool timedOut = false;
  int exitCode = -1;
  qint64 peak = 0;
  qint64 peakWithFiles = 0;
  qint64 hostPeakResident = 0;
  qint64 hostPeak = 0;    // the host alone, counted as `peak`
  qint64 othersPeak = 0;  // its web engine's processes
  std::vector<qint64> atWatchedRoute;
  QString out, err;
};

class HostUnderMemoryLimit : public ::testing::TestWithParam<MemoryCase> {
 protected:
  void SetUp() override {
    if (!QFileInfo::exists(hostBin())) GTEST_SKIP() << "ekyc-host is not built in this build directory";
    workDir = QStringLiteral(EKYC_BINARY_DIR "/host_runs/memory_") + QString::fromStdString(GetParam().name);
    QDir(workDir).removeRecursively();
    // The configuration files the scripts send.
    const QDir sources(QStringLiteral(EKYC_SOURCE_DIR "/tests/host_memory"));
    ASSERT_TRUE(QDir().mkpath(workDir + QStringLiteral("/host_memory")));
    for (const QString& file : sources.entryList({QStringLiteral("*.json")}, QDir::Files))
      ASSERT_TRUE(QFile::copy(sources.filePath(file), workDir + QStringLiteral("/host_memory/") + file));
    sim::Options options;
    options.printOtp = false;
    backend = std::make_unique<sim::BackendSim>(options);
    ASSERT_TRUE(backend->start());
    for (const FaultAt& f : GetParam().faults) backend->setFault(f.path, f.fault, f.times);
  }
  void TearDown() override {
    if (backend) backend->stop();
  }

  static QString hostBin() { return QStringLiteral(EKYC_BINARY_DIR "/bin/ekyc-host"); }

  LimitedRun run(const MemoryCase& c) {
    QProcess process;
    process.setWorkingDirectory(workDir);
    // A group of its own, so that the whole tree can be ended at once.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    const QStringList arguments = QStringList{"--offscreen", "--backend", QString::fromStdString(backend->baseUrl())} +
                                  c.arguments +
                                  QStringList{"--script", QStringLiteral(EKYC_SOURCE_DIR "/tests/host_memory/") +
                                                              QString::fromLatin1(c.script)};
    process.start(hostBin(), arguments);
    LimitedRun r;
    if (!process.waitForStarted(10000)) return r;
    ProcessTreeMemory tree(static_cast<pid_t>(process.processId()));
    QByteArray pending;
    QElapsedTimer clock;
    clock.start();
    while (!process.waitForFinished(kSampleMs)) {
      const qint64 now = tree.sample();
      pending += process.readAllStandardOutput();
      for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
        const QByteArray line = pending.left(end);
        r.out += QString::fromUtf8(line) + QLatin1Char('\n');
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (!c.watchedRoute.isEmpty() && o.value("type") == QLatin1String("route") &&
            o.value("action") == QLatin1String("push") && o.value("name") == c.watchedRoute)
          r.atWatchedRoute.push_back(now);
      }
      r.killed = now > kLimitBytes;
      r.timedOut = clock.elapsed() > 240000;
      if (r.killed || r.timedOut) {
        ::kill(-static_cast<pid_t>(process.processId()), SIGKILL);
        process.waitForFinished(10000);
        break;
      }
    }
    r.peak = tree.peak();
    r.peakWithFiles = tree.peakWithFiles();
    r.hostPeakResident = tree.rootPeakResident();
    r.hostPeak = tree.rootPeak();
    r.othersPeak = tree.othersPeak();
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out += QString::fromUtf8(pending + process.readAllStandardOutput());
    r.err = QString::fromUtf8(process.readAllStandardError());
    return r;
  }

  std::unique_ptr<sim::BackendSim> backend;
  QString workDir;
};

TEST_P(HostUnderMemoryLimit, LivesThroughAndTellsThePerson) {
  const MemoryCase& c = GetParam();
  const LimitedRun r = run(c);
  std::cout << c.name << ": peak of the host and its processes " << mib(r.peak) << " MiB (the host " << mib(r.hostPeak)
            << ", the web engine's processes " << mib(r.othersPeak) << "; with the pages of files "
            << mib(r.peakWithFiles) << " MiB; the host's own resident peak " << mib(r.hostPeakResident) << " MiB)";
  for (size_t i = 0; i < r.atWatchedRoute.size(); ++i)
    std::cout << "; at " << c.watchedRoute.toStdString() << " #" << i + 1 << ": " << mib(r.atWatchedRoute[i]) << " MiB";
  std::cout << std::endl;
  EXPECT_FALSE(r.killed) << "over " << mib(kLimitBytes) << " MiB: killed, as the system would";
  EXPECT_FALSE(r.timedOut);
  // The script's waits are what the person sees; a wait that fails ends the host with an error.
  EXPECT_EQ(r.exitCode, 0) << r.out.right(4000).toStdString() << r.err.right(4000).toStdString();
  const std::vector<sim::RecordedRequest> requests = backend->requests();
  for (const FaultAt& f : c.faults)
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(),
                            [&f](const sim::RecordedRequest& q) { return q.target.find(f.path) != std::string::npos; }))
        << "the script never reached " << f.path;
  // Pages whose address carries the token: nothing of theirs ever reaches another origin.
  for (const sim::RecordedRequest& q : backend->outsideRequests())
    ADD_FAILURE() << "reached the other origin: " << q.method << ' ' << q.target;
  if (!c.handedToHost.isEmpty()) {
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&c](const QString& line) {
      return QJsonDocument::fromJson(line.toUtf8()).object().value("type") == QLatin1String("capture_result") &&
             line.contains(c.handedToHost);
    })) << "no capture result holds " << c.handedToHost.toStdString() << "\n" << r.out.right(4000).toStdString();
  }
}

const QString kFacePhoto = QStringLiteral(EKYC_FIXTURES_DIR "/astronaut.png");

INSTANTIATE_TEST_SUITE_P(
    Cases, HostUnderMemoryLimit,
    ::testing::Values(
        MemoryCase{"endless_contract_page", "contract_endless.jsonl", {{"contract", sim::Fault::Endless}},
                   {"--camera", "none"}, {}, {}},
        // Each page also sends its address to another origin, from a timer and its unload handlers.
        MemoryCase{"contract_indexeddb_without_end", "contract_stores.jsonl",
                   {{"contract", sim::Fault::IndexedDbWithoutEnd}}, {"--camera", "none"}, {}, {}},
        MemoryCase{"contract_blobs_without_end", "contract_stores_back.jsonl", {{"contract", sim::Fault::BlobsWithoutEnd}},
                   {"--camera", "none"}, {}, {}},
        MemoryCase{"contract_dialogs", "contract_back_and_agree.jsonl",
                   {{"contract", sim::Fault::PageDialogs}, {"contract-auth", sim::Fault::AuthChallenge}},
                   {"--camera", "none"}, {}, {}},
        MemoryCase{"contract_sending_at_teardown", "contract_back_and_agree.jsonl",
                   {{"contract", sim::Fault::LeakyTeardown}}, {"--camera", "none"}, {}, {}},
        MemoryCase{"face_video_three_times", "face_video_thrice.jsonl", {}, {"--face-photo", kFacePhoto},
                   QStringLiteral("/step_four_point_one"), {}}),
    [](const auto& info) { return info.param.name; });

// Answers without end that only a transport bounding every answer lives through: a body under an
// authentication status, header lines that never end, a compressed body that never ends. Each
// endpoint is reached as a person would reach it, one fault a case.
struct FaultyEndpoint {
  const char* name;
  std::string path;
  const char* script;
  std::vector<const char*> faults;
  // Answers faulted: once where the script then tries again and goes on, else every one.
  int times;
  QStringList arguments;
  QString handedToHost;
};

std::vector<MemoryCase> faultCases(const std::vector<FaultyEndpoint>& endpoints) {
  std::vector<MemoryCase> cases;
  for (const FaultyEndpoint& e : endpoints)
    for (const char* fault : e.faults)
      cases.push_back(MemoryCase{std::string(e.name) + "_" + fault, e.script,
                                 {{e.path, sim::faultFromName(fault).value(), e.times}}, e.arguments, {},
                                 e.handedToHost});
  return cases;
}

const std::vector<const char*> kAuthentication{"endless401", "endless407"};
// The Dravik client's own answer for a transfer that failed.
const QString kDravikFailure = QStringLiteral(R"("statusMessage":"Something went wrong")");

INSTANTIATE_TEST_SUITE_P(
    Faults, HostUnderMemoryLimit,
    ::testing::ValuesIn(faultCases({
        {"pid_front", "user-api/lead-auth/private/api/pid/front", "card_front_upload.jsonl",
         {"endless401", "endless407", "gzipbomb"}, 1, {}, {}},
        {"get_lead", "user-api/lead-auth/private/api/get-lead", "lead_data_four_one.jsonl", kAuthentication, 1,
         {"--camera", "none"}, {}},
        {"lead_info", "user-api/lead-auth/private/api/leadInfo", "lead_data_four_two.jsonl", kAuthentication, 1,
         {"--camera", "none"}, {}},
        {"step_four_submit", "user-api/lead-auth/private/api/stepFourSubmit", "step_four_two_submit.jsonl",
         kAuthentication, 1, {"--camera", "none"}, {}},
        {"card_images", "user-api/lead-auth/public/api/card/images", "card_pictures.jsonl", kAuthentication, -1,
         {"--camera", "none"}, {}},
        {"dravik_card_front", "rest/v1/services/parse?parseType=LegalIdFront", "dravik_card_front.jsonl",
         {"endless401", "endless407", "gzipbomb"}, 1, {"--back-card", "front", "--capture-reply", "false"},
         kDravikFailure},
    })),
    [](const auto& info) { return info.param.name; });

// Each records a face video first: a ctest entry of their own.
INSTANTIATE_TEST_SUITE_P(
    FaceVideoFaults, HostUnderMemoryLimit,
    ::testing::ValuesIn(faultCases({
        {"dravik_face_video", "rest/v1/services/parse?parseType=RegisterFaceId", "dravik_face_video.jsonl",
         {"endless401", "endless407", "endlessheader", "dripheaders", "gzipbomb"}, 1,
         {"--front-face", "liveness", "--face-photo", kFacePhoto, "--capture-reply", "false"}, kDravikFailure},
    })),
    [](const auto& info) { return info.param.name; });

}  // namespace
