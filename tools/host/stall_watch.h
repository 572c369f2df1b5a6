#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

#include "json_lines.h"

// How long the UI thread went without turning its event loop: a timer due every few
// milliseconds notes how late each of its turns comes (a person's taps wait as long), and how
// much of that time the thread itself was working (the rest it waited for a processor, when the
// machine is busy with other work).
class StallWatch : public QObject {
  Q_OBJECT
 public:
  static constexpr int kTickMs = 5;

  // Each stall longer than `reportAboveMs` is printed at once as a "stall" line carrying the
  // members `where` gives (the script line running then).
  StallWatch(int reportAboveMs, std::function<JsonLines::Json()> where, QObject* parent = nullptr);

  // {"type":"longest_stall","ms":N,"cpu_ms":C, ...where}: the stall that lasted longest.
  JsonLines::Json longestLine() const;
  // {"type":"busiest_stall","ms":N,"cpu_ms":C, ...where}: the stall in which the UI thread
  // worked longest.
  JsonLines::Json busiestLine() const;

 private:
  struct Stall {
    int ms = 0;
    int cpuMs = 0;
    JsonLines::Json where = JsonLines::Json::object();
  };
  void onTick();
  static JsonLines::Json line(const char* type, const Stall& stall);

  int reportAboveMs_;
  std::function<JsonLines::Json()> where_;
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 lastMs_ = 0;
  qint64 lastCpuUs_ = 0;
  Stall longest_;
  Stall busiest_;
};
