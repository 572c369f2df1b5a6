#include <QCoreApplication>
#include <QFile>
#include <cstdio>

#include "platform/capture_files.h"

// A run of its own for the clean-up test: writes a picture into the capture directory as the
// screens do, prints the directory, waits until its input closes (the parent looks meanwhile)
// and returns from main.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString file = CaptureFiles::path(QStringLiteral("front.jpg"));
  QFile f(file);
  if (file.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write("x") != 1) return 2;
  f.close();
  std::printf("%s\n", QFile::encodeName(CaptureFiles::directory()).constData());
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  return 0;
}
