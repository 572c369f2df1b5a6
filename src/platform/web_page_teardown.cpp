#include "platform/web_page_teardown.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <algorithm>
#include <vector>

#include <csignal>

#include "platform/base/log.h"

namespace {

// What the renderer sent before it ended is read after the engine saw it end; measured here
// it had all arrived by then, this is a margin.
constexpr int kAfterEndMs = 250;
// A renderer sent SIGKILL has always ended within a second here; one that has not by this
// time is ended again.
constexpr int kEndAgainMs = 5000;

class TakenDown;

std::vector<TakenDown*>& takenDown() {
  static std::vector<TakenDown*> all;
  return all;
}

// One page on its way out, with its profile.
class TakenDown : public QObject {
 public:
  TakenDown(QWebEnginePage* page, QWebEngineProfile* profile) : page_(page), profile_(profile) {
    takenDown().push_back(this);
    connect(page, &QWebEnginePage::renderProcessTerminated, this, [this] { afterEnd(); });
    if (!endRenderer()) afterEnd();
    auto* again = new QTimer(this);
    connect(again, &QTimer::timeout, this, [this] {
      if (!endRenderer()) afterEnd();
    });
    again->start(kEndAgainMs);
  }
  ~TakenDown() override {
    auto& all = takenDown();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    // The page must go before its profile.
    delete page_;
    delete profile_;
  }

 private:
  // Ends the page's process now, without letting any more of its script run; false when it has
  // none (it never started one, or it has ended already).
  bool endRenderer() {
    const qint64 pid = page_->renderProcessPid();
    return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
  }
  void afterEnd() {
    if (ending_) return;
    ending_ = true;
    QTimer::singleShot(kAfterEndMs, Qt::PreciseTimer, this, [this] { delete this; });
  }

  QWebEnginePage* page_;
  QWebEngineProfile* profile_;
  bool ending_ = false;
};

// A run that ends before a page's process did: the page and profile go before the engine does.
void takeDownAtExit() {
  while (!takenDown().empty()) delete takenDown().back();
}

}  // namespace

namespace WebPageTeardown {

void takeDown(QWebEnginePage* page, QWebEngineProfile* profile) {
  static const bool atExit = [] {
    // Post routines run in the reverse order of their adding: ours before the engine's own.
    qAddPostRoutine(takeDownAtExit);
    return true;
  }();
  (void)atExit;
  Log::write(QStringLiteral("Web view: page taken down"));
  new TakenDown(page, profile);
}

int pending() { return static_cast<int>(takenDown().size()); }

}  // namespace WebPageTeardown
