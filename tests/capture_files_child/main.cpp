#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <cstdio>

#include <unistd.h>

#include "platform/capture_files.h"
#include "platform/termination_signals.h"

// A run of its own for the clean-up tests: writes the two card pictures into the capture
// directory as the screens do, prints the directory and runs its event loop until its input
// closes (the parent looks meanwhile, or ends it by a signal).
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (!TerminationSignals::quitEventLoop()) return 3;
  for (const char* name : {"front.jpg", "back.jpg"}) {
    const QString file = CaptureFiles::path(QLatin1String(name));
    QFile f(file);
    if (file.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write("x") != 1) return 2;
  }
  std::printf("%s\n", QFile::encodeName(CaptureFiles::directory()).constData());
  std::fflush(stdout);
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&input] {
    char buffer[256];
    if (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) return;
    input.setEnabled(false);
    QCoreApplication::quit();
  });
  return app.exec();
}
