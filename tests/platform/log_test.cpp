/*
 * Checks what a log entry looks like once written: control characters turn into visible escapes,
 * so a line break inside an entry can't pass for a new entry, while the lines of a block are
 * joined by real breaks. Two tests compare the entries held by a capture object. The last one
 * removes the sink, points the process's stderr at a temporary file and compares the bytes that
 * arrive there.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <unistd.h>

#include "platform/base/log.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"

namespace {

TEST(Log, ControlCharactersAreWrittenEscaped) {
  const struct {
    QString entry;
    QString written;
  } cases[] = {
      {QStringLiteral("plain Nguyễn {\"a\":\"\\\"\"}"), QStringLiteral("plain Nguyễn {\"a\":\"\\\"\"}")},
      {QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"), QStringLiteral("a\\u0000b")},
      {QStringLiteral("line\r\nforged: entry"), QStringLiteral("line\\r\\nforged: entry")},
      {QStringLiteral("tab\there"), QStringLiteral("tab\\there")},
      {QStringLiteral("\x1b[31mred\x7f"), QStringLiteral("\\u001b[31mred\\u007f")},
      {QStringLiteral("next") + QChar(0x85) + QStringLiteral("line"), QStringLiteral("next\\u0085line")},
  };
  LogCapture log;
  for (const auto& c : cases) Log::write(c.entry);
  QStringList expected;
  for (const auto& c : cases) expected.append(c.written);
  EXPECT_EQ(log.entries(), expected);
}

TEST(Log, ABlockKeepsOnlyItsOwnLineBreaks) {
  LogCapture log;
  // The breaks between the list's elements stay real, but the one inside the third element comes
  // out as a backslash and an n. Four elements therefore give one entry with three real breaks,
  // and the blank last element is kept.
  Log::writeLines({QStringLiteral("BLOCK"), QStringLiteral("    a = x") + QChar(u'\0') + QStringLiteral("y;"), QStringLiteral("    b = 1\n    c = 2;"),
                   QStringLiteral("    ")});
  EXPECT_EQ(log.entries(), QStringList{QStringLiteral("BLOCK\n    a = x\\u0000y;\n    b = 1\\n    c = 2;\n    ")});
}

// Without a sink the entry goes to stderr whole: nothing after a NUL is lost.
TEST(Log, StderrReceivesEveryEntryWhole) {
  QTemporaryDir dir;
  const QString path = dir.filePath("stderr.txt");
  const Log::Sink previous = Log::setSink({});
  // Empties the stdio buffer first, so that earlier output goes to the old target and not into the
  // file.
  std::fflush(stderr);
  // Keeps a second descriptor for the old stderr, because dup2 below closes what STDERR_FILENO
  // refers to.
  const int saved = ::dup(STDERR_FILENO);
  FILE* file = std::fopen(QFile::encodeName(path).constData(), "w");
  ASSERT_NE(file, nullptr);
  ::dup2(::fileno(file), STDERR_FILENO);
  Log::write(QStringLiteral("first a") + QChar(u'\0') + QStringLiteral("b tail"));
  Log::writeLines({QStringLiteral("SECOND"), QStringLiteral("    v = ") + QChar(u'\0') + QStringLiteral(";"), QStringLiteral("    last;")});
  // Buffered text must reach the file before the descriptor is pointed back.
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::fclose(file);
  Log::setSink(previous);

  QFile written(path);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), QByteArray("first a\\u0000b tail\nSECOND\n    v = \\u0000;\n    last;\n"));
}

}  // namespace
