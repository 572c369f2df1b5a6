#include "platform/termination_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The handler may run on any thread at any moment: it only notes the signal and writes one
// byte into the pipe; the event loop reads it on the UI thread.
int wakeFds[2] = {-1, -1};
std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free, "used from a signal handler");

extern "C" void onTerminationSignal(int signo) {
  if (caught.exchange(signo) != 0) {
    std::signal(signo, SIG_DFL);
    std::raise(signo);
    return;
  }
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(wakeFds[1], &byte, 1);
  errno = saved;
}

}  // namespace

namespace TerminationSignals {

bool quitEventLoop() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  if (wakeFds[0] >= 0) return true;
  if (::pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  auto* notifier = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, app);
  QObject::connect(notifier, &QSocketNotifier::activated, app, [notifier] {
    char bytes[16];
    while (::read(wakeFds[0], bytes, sizeof bytes) > 0) {
    }
    notifier->setEnabled(false);
    QCoreApplication::exit(128 + caught.load());
  });
  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

}  // namespace TerminationSignals
