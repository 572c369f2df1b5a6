#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "platform/capture_files.h"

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

// A process that used the directory and exits normally leaves neither it nor its files behind.
TEST(CaptureFiles, ANormalExitRemovesTheDirectoryWithItsFiles) {
  QTemporaryDir parent;
  ASSERT_TRUE(parent.isValid());
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("EKYC_CAPTURE_PARENT"), parent.path());
  child.setProcessEnvironment(env);
  child.start(QStringLiteral(CAPTURE_FILES_CHILD), {});
  ASSERT_TRUE(child.waitForStarted(30000)) << child.errorString().toStdString();
  while (!child.canReadLine() && child.waitForReadyRead(30000)) {
  }
  const QString dir = QString::fromLocal8Bit(child.readLine()).trimmed();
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
  EXPECT_TRUE(QDir(parent.path() + QStringLiteral("/ekyc-module"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                  .isEmpty())
      << "no other run directory left";
}

}  // namespace
