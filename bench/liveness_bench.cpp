// Figures of the face video on the simulated camera at 30 frames a second: how many frames the
// face checks analyse per second, and the longest time the UI thread is kept from its event
// loop (a stall the preview and the countdown would show), while waiting, counting down and
// recording. Not a micro-benchmark: the whole screen runs on the real clock, as in the app.
//
//   liveness_bench [--visits N] [--photo FILE]     prints one JSON line per window and visit
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "apis/step_one_api.h"
#include "backend_sim/backend_sim.h"
#include "face_validation/face_validation.h"
#include "helpers/app_data.h"
#include "helpers/navigator_helper.h"
#include "main.h"
#include "platform/base/settings.h"
#include "platform/camera_service.h"
#include "platform/method_channel.h"
#include "platform/navigator.h"
#include "platform/state_registry.h"
#include "sim_camera/face_pictures.h"
#include "sim_camera/sim_camera_controller.h"
#include "sim_camera/sim_camera_service.h"
#include "step_three/ekyc_step_three_liveness.h"
#include "step_three/ekyc_step_three_liveness_notifier.h"
#include "step_three/screen_camera.h"

namespace {

// Runs the real liveness screen against a simulated back end and camera, and measures it from
// inside its own event loop. For each visit, main opens the screen and starts a timer on the UI
// thread; each beat reads the notifier's phase, picks the window the moment belongs to, and stores
// the time since the previous beat. A blocked event loop makes a beat late, so a long gap is a
// stall. The two windows are printed once the visit reaches its end phase, and the screen is
// popped before the next visit.
constexpr int kHeartbeatMs = 2;

// One stretch of the visit: the gaps between heartbeats and the analysed frames.
struct Window {
  explicit Window(QString n) : name(std::move(n)) {}
  QString name;
  // Both are read from the visit's own clock, so they count from the moment after the screen was
  // pushed.
  qint64 startMs = 0, endMs = 0;
  std::vector<double> gapsMs;
  int analysed = 0;
  int delivered = 0;

  QJsonObject toJson(int visit) const {
    std::vector<double> gaps = gapsMs;
    std::sort(gaps.begin(), gaps.end());
    // A window from 1500 to 5500 ms lasts 4.0 seconds; with 60 frames analysed it reports 15 per
    // second. A window never entered has length 0 and reports a rate of 0 instead of dividing by
    // it.
    const double seconds = (endMs - startMs) / 1000.0;
    const double maxGap = gaps.empty() ? 0 : gaps.back();
    // The gaps are sorted, so this indexes the 99th percentile: of 1000 gaps it takes index 990,
    // leaving nine larger ones.
    const double p99 = gaps.empty() ? 0 : gaps[std::min(gaps.size() - 1, size_t(gaps.size() * 0.99))];
    return QJsonObject{{"visit", visit},
                       {"window", name},
                       {"seconds", seconds},
                       {"frames_delivered", delivered},
                       {"frames_analysed", analysed},
                       {"analysed_per_second", seconds > 0 ? analysed / seconds : 0},
                       {"longest_stall_ms", std::max(0.0, maxGap - kHeartbeatMs)},
                       {"p99_gap_ms", p99}};
  }
};

void print(const QJsonObject& line) {
  std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin while QApplication is constructed, so this must come first. A
  // platform already set in the environment is kept.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  QCommandLineParser parser;
  QCommandLineOption visitsOption(QStringLiteral("visits"), QStringLiteral("Visits of the screen."), QStringLiteral("N"), QStringLiteral("3"));
  QCommandLineOption photoOption(QStringLiteral("photo"), QStringLiteral("Photograph of a face."), QStringLiteral("FILE"),
                                 QStringLiteral(EKYC_FIXTURES_DIR "/astronaut.png"));
  parser.addOptions({visitsOption, photoOption});
  parser.addHelpOption();
  parser.process(app);
  // Text that is not a number converts to 0, so it gives one visit, as do 0 and negative values.
  const int visits = qMax(1, parser.value(visitsOption).toInt());

  sim::Options options;
  options.printOtp = false;
  sim::BackendSim backend(options);
  if (!backend.start()) return 1;
  ModuleSettings settings = ModuleSettings::defaults();
  // All three environments point at the simulator, so whichever one the config selects stays on
  // this machine.
  settings.devBaseUrl = settings.pilotBaseUrl = settings.prodBaseUrl = QString::fromStdString(backend.baseUrl());
  settings.defaultLogoUrl = QString();
  ModuleSettings::setCurrent(settings);

  const SimFacePictures::FacePhoto photo = SimFacePictures::FacePhoto::load(parser.value(photoOption));
  if (photo.isNull()) {
    std::fprintf(stderr, "liveness_bench: cannot read %s\n", qPrintable(parser.value(photoOption)));
    return 1;
  }
  SimCameraService cameras;
  cameras.setFrameIntervalMs(33);  // 30 frames a second
  cameras.setPictures(CameraLensDirection::Front, SimFacePictures::livenessSequence(photo));
  // The instance is a local of main, so it has to be unset before main returns.
  CameraService::setInstance(&cameras);

  std::unique_ptr<QWidget> root;
  ekycMain([&](QWidget* r) { root.reset(r); });
  while (!root) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  root->resize(390, 844);
  root->show();
  HostChannels::callFromHost(QStringLiteral("config"), QStringLiteral("set_config"),
                             QStringLiteral(R"({"env":"dev","screen_id":"/step_three_liveeness_instruction"})"));
  // A bearer token for the video upload at the end of each visit (a customer who has one at once).
  bool registered = false;
  // The answer arrives through the event loop. The flag is set on failure too, so the wait below
  // ends either way.
  StepOneApi(nullptr).stepOneSubmit(QStringLiteral("0912345677"), QStringLiteral("001092012343"), QString(), QString(),
                                    QString(), [&](Result<StepOneResponseModel> r) {
                                      if (r.ok()) AppData::instance().setValue(QStringLiteral("JWT"), r->data.jwt);
                                      registered = true;
                                    });
  while (!registered) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  auto& phase = lookupState<EKycStepThreeLivenessNotifier>();

  for (int visit = 1; visit <= visits; ++visit) {
    Navigator* nav = Navigator::root();
    NavigatorHelper::pushNamed(nav->currentPage(), QStringLiteral("/step_three_liveness"));
    // The pointer turns null if the page is destroyed, which the heartbeat and the frame counter
    // check before they use it.
    QPointer<EKycStepThreeLiveness> screen = qobject_cast<EKycStepThreeLiveness*>(nav->currentPage());
    if (!screen) return 1;

    QElapsedTimer clock;
    clock.start();
    Window waiting(QStringLiteral("waiting_and_countdown"));
    Window recording(QStringLiteral("recording"));
    Window* current = nullptr;
    qint64 last = clock.elapsed();
    bool wasDetecting = false;
    int ticksAtStart = 0;
    // Frames the controller has delivered so far; a window's own count is the difference between
    // two readings.
    auto ticks = [&] {
      auto* c = screen ? qobject_cast<SimCameraController*>(screen->camera()->controller()) : nullptr;
      return c ? c->deliveredFrames() : 0;
    };
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed() / 1000;  // microseconds
      const int p = phase.captureButtonState();
      // Moving among phases 1, 5 and 6 stays in one window; a phase outside both windows records
      // nothing.
      Window* w = (p == 1 || p == 5 || p == 6) ? &waiting : p == 2 ? &recording : nullptr;
      // The gap that spans a change of window is stored in neither, since it belongs partly to
      // each.
      if (w != current) {
        if (current) {
          current->endMs = now / 1000;
          current->delivered = ticks() - ticksAtStart;
        }
        if (w) w->startMs = now / 1000;
        ticksAtStart = ticks();
        current = w;
      } else if (current) {
        current->gapsMs.push_back((now - last) / 1000.0);
      }
      last = now;
      if (screen && screen->faceValidation()) {
        const bool detecting = screen->faceValidation()->isDetecting();
        // An analysis counts when one beat finds the detector busy and the next finds it idle:
        // busy, busy, idle is one frame.
        if (wasDetecting && !detecting && current) ++current->analysed;
        wasDetecting = detecting;
      }
    });
    heartbeat.start(kHeartbeatMs);

    QElapsedTimer deadline;
    deadline.start();
    // A revisit shows the last visit's phase until its reset.
    while (phase.captureButtonState() != 1 && deadline.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    while (phase.captureButtonState() != 3 && phase.captureButtonState() != 0 && deadline.elapsed() < 60000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (current) current->endMs = clock.elapsed();
    // Stopped before the results are printed, so the event rounds after the pop add no more beats
    // to them.
    heartbeat.stop();
    print(waiting.toJson(visit));
    print(recording.toJson(visit));
    if (phase.captureButtonState() != 3) {
      std::fprintf(stderr, "liveness_bench: visit %d ended in phase %d\n", visit, phase.captureButtonState());
      return 1;
    }
    // Back to the instruction for the next visit.
    NavigatorHelper::popUntil(nav->currentPage(), QStringLiteral("/step_three_liveeness_instruction"));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  }
  // The widgets go first, while the camera service and the back end they use still exist.
  root.reset();
  CameraService::setInstance(nullptr);
  backend.stop();
  return 0;
}
