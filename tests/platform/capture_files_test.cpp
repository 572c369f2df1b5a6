#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/capture_files.h"
#include "support/qt_printers.h"

namespace {

TEST(CaptureFiles, PrivateDirectoryOutsideTheSharedTemporaryDirectory) {
  CaptureFiles::removeDirectory();
  const QString dir = CaptureFiles::directory();
  ASSERT_FALSE(dir.isEmpty());
  EXPECT_FALSE(dir.startsWith(QDir::tempPath() + QLatin1Char('/'))) << dir.toStdString();
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  struct stat parent {};
  ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(dir).absolutePath()).constData(), &parent), 0);
  EXPECT_EQ(parent.st_mode & 0777, 0700u);
  EXPECT_EQ(CaptureFiles::directory(), dir) << "one directory for the whole run";
}

TEST(CaptureFiles, FixedNamesStayInsideAndOddNamesAreRefused) {
  const QString dir = CaptureFiles::directory();
  EXPECT_EQ(CaptureFiles::path(QStringLiteral("front.jpg")), dir + QStringLiteral("/front.jpg"));
  for (const char* bad : {"", ".", "..", "../x.jpg", "a/b.jpg", "/etc/passwd", "a\\b"})
    EXPECT_TRUE(CaptureFiles::path(QString::fromLatin1(bad)).isEmpty()) << bad;
  EXPECT_NE(CaptureFiles::uniquePath(QStringLiteral("CAP"), QStringLiteral(".jpg")),
            CaptureFiles::uniquePath(QStringLiteral("CAP"), QStringLiteral(".jpg")));
}

TEST(CaptureFiles, RemovalTakesTheFilesAndTheNextUseStartsAgain) {
  const QString file = CaptureFiles::path(QStringLiteral("front.jpg"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x");
  f.close();
  const QString dir = CaptureFiles::directory();
  CaptureFiles::removeDirectory();
  EXPECT_FALSE(QFileInfo::exists(dir));
  const QString again = CaptureFiles::directory();
  EXPECT_FALSE(again.isEmpty());
  EXPECT_TRUE(QFileInfo(again).isDir());
}

// Starts the child run with its capture directories under `parent`; the directory it printed.
QString startChild(QProcess& child, const QString& parent) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("EKYC_CAPTURE_PARENT"), parent);
  child.setProcessEnvironment(env);
  child.start(QStringLiteral(CAPTURE_FILES_CHILD), {});
  if (!child.waitForStarted(30000)) {
    ADD_FAILURE() << child.errorString().toStdString();
    return QString();
  }
  while (!child.canReadLine() && child.waitForReadyRead(30000)) {
  }
  return QString::fromLocal8Bit(child.readLine()).trimmed();
}

QStringList entries(const QString& dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The directory removed by someone else mid-run (a cleaner, the person): the next write makes
// it again, private as before, and every later write works.
TEST(CaptureFiles, ADirectoryRemovedFromOutsideIsMadeAgainByTheNextWrite) {
  const Result<QString> first = CaptureFiles::writeWhole(CaptureFiles::path(QStringLiteral("front.jpg")), "front");
  ASSERT_TRUE(first.ok());
  const QString dir = QFileInfo(first.value()).absolutePath();
  ASSERT_TRUE(QDir(dir).removeRecursively());
  for (const char* name : {"front.jpg", "back.jpg"}) {
    const Result<QString> again = CaptureFiles::writeWhole(CaptureFiles::path(QString::fromLatin1(name)), name);
    ASSERT_TRUE(again.ok()) << again.error().toStdString();
    EXPECT_TRUE(QFileInfo(again.value()).isFile()) << name;
  }
  const QString made = CaptureFiles::directory();
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(made).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(entries(made), QStringList({QStringLiteral("back.jpg"), QStringLiteral("front.jpg")}));
}

// A process that used the directory and exits normally leaves neither it nor its files behind.
TEST(CaptureFiles, ANormalExitRemovesTheDirectoryWithItsFiles) {
  QTemporaryDir parent;
  ASSERT_TRUE(parent.isValid());
  QProcess child;
  const QString dir = startChild(child, parent.path());
  EXPECT_TRUE(dir.startsWith(parent.path() + QStringLiteral("/ekyc-module/run-"))) << dir.toStdString();
  struct stat st {};
  EXPECT_EQ(::stat(QFile::encodeName(dir).constData(), &st), 0) << "there while the child runs";
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/front.jpg")).isFile());

  child.closeWriteChannel();
  ASSERT_TRUE(child.waitForFinished(30000));
  ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
  ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
  EXPECT_FALSE(QFileInfo::exists(dir));
  EXPECT_TRUE(entries(parent.path() + QStringLiteral("/ekyc-module")).isEmpty()) << "no other run directory left";
}

struct StopSignal {
  const char* name;
  int signal;
};

void PrintTo(const StopSignal& s, std::ostream* os) { *os << s.name; }

class CaptureFilesOnSignal : public ::testing::TestWithParam<StopSignal> {};

// Stopped mid-capture, the run still takes its card pictures with it.
TEST_P(CaptureFilesOnSignal, TheDirectoryGoesWithThePictures) {
  QTemporaryDir parent;
  ASSERT_TRUE(parent.isValid());
  QProcess child;
  const QString dir = startChild(child, parent.path());
  ASSERT_TRUE(QFileInfo(dir + QStringLiteral("/front.jpg")).isFile());
  ASSERT_TRUE(QFileInfo(dir + QStringLiteral("/back.jpg")).isFile());

  ASSERT_EQ(::kill(static_cast<pid_t>(child.processId()), GetParam().signal), 0);
  ASSERT_TRUE(child.waitForFinished(30000));
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "ended by the signal itself";
  EXPECT_EQ(child.exitCode(), 128 + GetParam().signal) << child.readAllStandardError().toStdString();
  EXPECT_FALSE(QFileInfo::exists(dir));
  EXPECT_TRUE(entries(parent.path() + QStringLiteral("/ekyc-module")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Signals, CaptureFilesOnSignal,
                         ::testing::Values(StopSignal{"SIGTERM", SIGTERM}, StopSignal{"SIGINT", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

// A run ended beyond any handler (killed, crashed, power cut) leaves its directory; the next
// run removes it, but keeps the directory of a run still going and whatever is not a run
// directory of ours.
TEST(CaptureFiles, TheNextRunRemovesWhatEndedRunsLeftAndNothingElse) {
  QTemporaryDir parent;
  ASSERT_TRUE(parent.isValid());
  const QString home = parent.path() + QStringLiteral("/ekyc-module");
  QProcess live;
  const QString liveDir = startChild(live, parent.path());
  QProcess dead;
  const QString deadDir = startChild(dead, parent.path());
  dead.kill();
  ASSERT_TRUE(dead.waitForFinished(30000));
  ASSERT_TRUE(QFileInfo(deadDir + QStringLiteral("/front.jpg")).isFile()) << "a killed run cannot clean up";

  // Not ours to remove: a name off our pattern, a plain file, a link to elsewhere, and (when
  // the test may hand it over) a directory of another user.
  // Names one character short of a run's and one too long, as directories of ours.
  QStringList others = {QStringLiteral("run-abc"), QStringLiteral("run-abcde"), QStringLiteral("run-abcdefg"),
                        QStringLiteral("run-Plain1"), QStringLiteral("run-Linked")};
  for (const char* name : {"run-abc", "run-abcde", "run-abcdefg"}) ASSERT_TRUE(QDir(home).mkdir(QString::fromLatin1(name)));
  QFile plain(home + QStringLiteral("/run-Plain1"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  ASSERT_TRUE(QDir(parent.path()).mkdir(QStringLiteral("elsewhere")));
  QFile elsewhere(parent.path() + QStringLiteral("/elsewhere/front.jpg"));
  ASSERT_TRUE(elsewhere.open(QIODevice::WriteOnly));
  elsewhere.close();
  ASSERT_TRUE(QFile::link(parent.path() + QStringLiteral("/elsewhere"), home + QStringLiteral("/run-Linked")));
  if (::geteuid() == 0) {
    const QByteArray foreign = QFile::encodeName(home + QStringLiteral("/run-Other1"));
    ASSERT_EQ(::mkdir(foreign.constData(), 0700), 0);
    ASSERT_EQ(::chown(foreign.constData(), 65534, 65534), 0);
    others << QStringLiteral("run-Other1");
  }

  QProcess next;
  const QString nextDir = startChild(next, parent.path());
  EXPECT_FALSE(QFileInfo::exists(deadDir));
  EXPECT_TRUE(QFileInfo(liveDir + QStringLiteral("/front.jpg")).isFile()) << "a run still going keeps its pictures";
  EXPECT_TRUE(QFileInfo(nextDir + QStringLiteral("/front.jpg")).isFile());
  EXPECT_TRUE(QFileInfo(parent.path() + QStringLiteral("/elsewhere/front.jpg")).isFile());
  for (const QString& other : others)
    EXPECT_TRUE(QFileInfo::exists(home + QLatin1Char('/') + other)) << other.toStdString();

  for (QProcess* child : {&live, &next}) {
    child->closeWriteChannel();
    ASSERT_TRUE(child->waitForFinished(30000));
  }
  others.sort();
  EXPECT_EQ(entries(home), others);
}

// The writers of the capture files in a run whose files cannot grow past 64 KiB, as on a full
// disk: every picture and video too large fails, leaves nothing half-written, and an earlier
// whole front picture stays as it was.
TEST(CaptureFiles, AWriteThatFailsLeavesNothingCutAndTheEarlierFileWhole) {
#ifndef CAPTURE_WRITE_CHILD
  GTEST_SKIP() << "built without the simulated camera";
#else
  QTemporaryDir parent;
  ASSERT_TRUE(parent.isValid());
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("EKYC_CAPTURE_PARENT"), parent.path());
  child.setProcessEnvironment(env);
  child.start(QStringLiteral(CAPTURE_WRITE_CHILD), {QStringLiteral("65536")});
  ASSERT_TRUE(child.waitForFinished(60000));
  ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
  ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
  const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  const bool video = !lines.contains(QStringLiteral("video unavailable"));  // a build without FFmpeg
  EXPECT_EQ(lines, QStringList({
                       QStringLiteral("small ok"),
                       QStringLiteral("back failed"),
                       QStringLiteral("front failed"),
                       QStringLiteral("still failed"),
                       video ? QStringLiteral("video failed") : QStringLiteral("video unavailable"),
                       QStringLiteral("files front.jpg small.bin"),
                       QStringLiteral("front.jpg earlier"),
                   }));
#endif
}

// A recording nobody names any more goes; one that a result names stays; nothing outside the
// capture directory is ever removed.
TEST(CaptureFiles, DisposableFilesGoUnlessKeptAndOnlyInsideTheDirectory) {
  auto make = [](const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("video");
  };
  const QString dropped = CaptureFiles::uniquePath(QStringLiteral("REC"), QStringLiteral(".mp4"));
  const QString kept = CaptureFiles::uniquePath(QStringLiteral("REC"), QStringLiteral(".mp4"));
  make(dropped);
  make(kept);
  {
    auto handed = std::make_shared<CaptureFiles::DisposableFile>(dropped);
    auto copy = handed;
    handed.reset();
    EXPECT_TRUE(QFileInfo::exists(dropped)) << "still held";
  }
  EXPECT_FALSE(QFileInfo::exists(dropped));
  CaptureFiles::DisposableFile(kept).keep();
  EXPECT_TRUE(QFileInfo::exists(kept));

  QTemporaryDir elsewhere;
  const QString outside = elsewhere.filePath(QStringLiteral("REC_1.mp4"));
  make(outside);
  { CaptureFiles::DisposableFile outsider(outside); }
  CaptureFiles::removeFile(CaptureFiles::directory());
  EXPECT_TRUE(QFileInfo::exists(outside));
  EXPECT_TRUE(QFileInfo(CaptureFiles::directory()).isDir());
}

}  // namespace
