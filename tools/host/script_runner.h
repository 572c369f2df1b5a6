#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>
#include <thread>

#include "json_lines.h"

class DesktopHost;
class Navigator;

// Runs the host's script: one JSON command a line, each finished before the next starts.
// A failing command prints a "script_error" line and ends the host with code 1; the end of
// the script or "quit" ends it with 0.
class ScriptRunner : public QObject {
  Q_OBJECT
 public:
  ScriptRunner(DesktopHost* host, QWidget* window, Navigator* navigator, QObject* parent = nullptr);
  ~ScriptRunner() override;

  // A file, or "-" for stdin (read line by line as it arrives).
  bool start(const QString& source, QString* error);
  // Lines to run, then the end of the script (tests and callers with a script in hand).
  void startWithLines(const QStringList& lines);

  // A command the host program adds (the simulated camera's "camera"); the handler returns
  // "" when done, else the error.
  using ExtraCommand = std::function<QString(const JsonLines::Json& command)>;
  void addCommand(const QString& name, ExtraCommand handler);

  // Each screenshot also checks what the window shows (ScreenAudit): a finding fails the script.
  void setAuditScreenshots(bool on) { auditScreenshots_ = on; }
  // How many times faster the module's clock runs than the wall clock. A wait lasts until both
  // its timeout_ms of the wall clock and of the module's clock have passed: what it waits for
  // is the module's timers and real work (drawing, face checks, encoding, the network) together,
  // so a faster module never shortens the time left for the work.
  void setClockScale(double scale) { clockScale_ = scale > 0 ? scale : 1.0; }
  int waitLimitMs(int timeoutMs) const;

  // The command running now: its line in the script (0 before the first) and its "cmd".
  int currentLine() const { return currentLine_; }
  const QString& currentCommand() const { return currentCmd_; }

 signals:
  void finished(int exitCode);

 private:
  void addLine(const QString& line);
  void endOfInput();
  void runNext();
  void run(const JsonLines::Json& command);
  void succeed();
  void fail(const QString& error);
  // Taps the widget as a person would; a tap that something covering it takes is reported.
  void tap(const QString& name, QWidget* widget);
  void waitFor(std::function<bool()> condition, int timeoutMs, const QString& what);
  void stopWaiting();

  DesktopHost* host_;
  QPointer<QWidget> window_;
  QPointer<Navigator> navigator_;
  std::deque<std::pair<int, QString>> pending_;
  int lineCount_ = 0;
  int currentLine_ = 0;
  QString currentCmd_;
  bool busy_ = false;
  bool auditScreenshots_ = false;
  double clockScale_ = 1.0;
  bool inputEnded_ = false;
  bool done_ = false;
  QTimer poll_;
  QTimer deadline_;
  std::function<bool()> condition_;
  QString waitingFor_;
  std::thread reader_;
  QHash<QString, ExtraCommand> extraCommands_;
};
