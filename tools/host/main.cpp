// ekyc-host: shows the module in a phone-sized window and plays the embedding app.
#include <QApplication>
#include <QFile>
#include <QSslCertificate>
#include <QVBoxLayout>
#include <QWidget>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdio>
#include <memory>

#include "apis/api_helper.h"
#include "desktop_host.h"
#include "host_options.h"
#include "json_lines.h"
#include "main.h"
#include "platform/base/module_clock.h"
#include "platform/base/settings.h"
#include "platform/base/target_platform.h"
#include "platform/camera_service.h"
#include "platform/navigator.h"
#include "platform/qt_camera_service.h"
#include "platform/termination_signals.h"
#include "platform/window_closer.h"
#include "script_runner.h"
#include "sim_camera_options.h"
#include "sim_camera_service.h"
#include "stall_watch.h"

namespace {

constexpr int kWindowWidth = 390;
constexpr int kWindowHeight = 844;

int usageError(const QString& message) {
  std::fprintf(stderr, "ekyc-host: %s\n%s", qPrintable(message), qPrintable(HostOptions::helpText()));
  return 2;
}

std::unique_ptr<CameraService> makeCameraService(const HostOptions& options, QString* error) {
  if (options.camera == QLatin1String("qt")) return std::make_unique<QtCameraService>();
  auto sim = std::make_unique<SimCameraService>(*SimCameraService::parseMode(options.camera));
  if (auto r = sim->setPictureFiles(CameraLensDirection::Back, options.backPictures); !r) {
    *error = r.error();
    return nullptr;
  }
  if (auto r = sim->setPictureFiles(CameraLensDirection::Front, options.frontPictures); !r) {
    *error = r.error();
    return nullptr;
  }
  const SimCameraChoice choice{options.backCards, options.frontFaces, options.facePhoto, options.cameraFaults};
  if (const QString e = applySimCameraChoice(*sim, choice); !e.isEmpty()) {
    *error = e;
    return nullptr;
  }
  return sim;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // glibc gives each thread that allocates an arena of its own and keeps what was freed there:
  // every face video (its checks' workers, the camera's encoder) left 10 to 15 MB behind that
  // way, a phone's allocator none. Two arenas hold the host to what it uses.
  mallopt(M_ARENA_MAX, 2);
#endif
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  auto parsed = HostOptions::parse(arguments);
  if (!parsed) return usageError(parsed.error());
  const HostOptions options = parsed.value();
  if (options.help) {
    std::fputs(qPrintable(HostOptions::helpText()), stdout);
    return 0;
  }

  // Both must be in place before anything reads them.
  if (!options.qtPlatform.isEmpty()) qputenv("QT_QPA_PLATFORM", options.qtPlatform.toLocal8Bit());
  if (!options.settingsFile.isEmpty()) qputenv("EKYC_SETTINGS_FILE", QFile::encodeName(options.settingsFile));

  // The embedded web pages (contract, card gift): Chromium refuses its sandbox to root.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

  // In place before the module starts a timer, and alive until after the last one.
  ScaledClock clock(options.clockScale);
  if (options.clockScale != 1.0) ModuleClock::setCurrent(&clock);

  // Qt reads its own options from the command line and takes "--platform NAME" for its display
  // plugin (aborting on "ios"); it gets none of ours, the plugin only through --qt-platform.
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  QApplication::setApplicationName(QStringLiteral("ekyc-host"));
  // Stopped from outside, the host still ends by returning from main: the capture directory
  // goes at exit.
  TerminationSignals::quitEventLoop();
  // A script goes on after the module asked to close its window (it then waits for a new
  // configuration message, as inside the phone app); without one, closing ends the host.
  QApplication::setQuitOnLastWindowClosed(options.script.isEmpty());

  if (!options.platform.isEmpty()) PlatformQuery::setCurrent(PlatformQuery::parse(options.platform));
  if (!options.backendUrl.isEmpty()) {
    ModuleSettings settings = ModuleSettings::current();
    settings.devBaseUrl = settings.pilotBaseUrl = settings.prodBaseUrl = options.backendUrl;
    // The simulated back end also serves the banner logo.
    settings.defaultLogoUrl = options.backendUrl + QStringLiteral("static/logo.png");
    ModuleSettings::setCurrent(settings);
  }

  if (!options.caFile.isEmpty()) {
    const QList<QSslCertificate> cas = QSslCertificate::fromPath(options.caFile);
    if (cas.isEmpty()) return usageError(QStringLiteral("No certificate in ") + options.caFile);
    ApiHelper::setExtraCaCertificates(cas);
  }

  QString error;
  std::unique_ptr<CameraService> cameras = makeCameraService(options, &error);
  if (!cameras) return usageError(error);
  CameraService::setInstance(cameras.get());

  QString initialConfig;
  DesktopHost host;
  host.setDravikUrlOverride(options.backendUrl);
  host.setReply(QStringLiteral("close"), {}, DesktopHost::Reply::fromName(options.closeReply));
  if (!options.captureReply.isEmpty())
    host.setReply(QStringLiteral("close"), QStringLiteral("close_capture"), DesktopHost::Reply::fromName(options.captureReply));
  DesktopHost::DravikSettings dravik;
  // The simulated back end serves the Dravik endpoints as well.
  dravik.dravikUrl = options.dravikUrl.value_or(options.backendUrl.isEmpty() ? ModuleSettings::current().devBaseUrl
                                                                              : options.backendUrl);
  if (options.dravikTokenKey) dravik.dravikTokenKey = options.dravikTokenKey;
  if (options.dravikXCsrfToken) dravik.dravikXCsrfToken = options.dravikXCsrfToken;
  host.setDravikSettings(dravik);
  if (!options.configFile.isEmpty()) {
    QFile file(options.configFile);
    if (!file.open(QIODevice::ReadOnly))
      return usageError(QStringLiteral("cannot read ") + options.configFile + QStringLiteral(": ") + file.errorString());
    initialConfig = host.configFromFileText(QString::fromUtf8(file.readAll()));
  }

  QWidget window;
  window.setObjectName(QStringLiteral("EKycHostWindow"));
  window.setWindowTitle(QStringLiteral("eKYC host"));
  window.setFixedSize(kWindowWidth, kWindowHeight);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  QObject::connect(&WindowCloser::instance(), &WindowCloser::closeRequested, &window, [&] {
    JsonLines::Json line;
    line["type"] = "close_window";
    JsonLines::print(line);
    if (options.script.isEmpty()) window.close();
  });

  ScriptRunner* runner = nullptr;
  std::unique_ptr<StallWatch> stalls;
  if (options.stallReportMs)
    stalls = std::make_unique<StallWatch>(*options.stallReportMs, [&runner] {
      JsonLines::Json where = JsonLines::Json::object();
      if (!runner) return where;
      where["line"] = runner->currentLine();
      where["cmd"] = JsonLines::utf8(runner->currentCommand());
      return where;
    });
  auto startScript = [&] {
    if (options.script.isEmpty()) return;
    QString scriptError;
    if (!runner->start(options.script, &scriptError)) {
      std::fprintf(stderr, "ekyc-host: %s\n", qPrintable(scriptError));
      QCoreApplication::exit(2);
    }
  };

  bool ready = false;
  ekycMain([&](QWidget* root) {
    if (ready || !root) return;
    ready = true;
    layout->addWidget(root);
    window.show();
    Navigator* navigator = Navigator::of(root);
    if (!navigator) navigator = root->findChild<Navigator*>();
    host.watchRoutes(navigator);
    runner = new ScriptRunner(&host, &window, navigator, &app);
    runner->setAuditScreenshots(options.audit);
    runner->setClockScale(options.clockScale);
    if (auto* sim = dynamic_cast<SimCameraService*>(cameras.get()))
      runner->addCommand(QStringLiteral("camera"), [sim, photo = options.facePhoto](const JsonLines::Json& command) {
        SimCameraChoice choice;
        const QString error = SimCameraChoice::fromCommand(command, photo, &choice);
        return error.isEmpty() ? applySimCameraChoice(*sim, choice) : error;
      });
    QObject::connect(runner, &ScriptRunner::finished, &app, [](int code) { QCoreApplication::exit(code); });
    if (initialConfig.isEmpty()) {
      startScript();
    } else {
      host.sendConfig(initialConfig, [&](bool) { startScript(); });
    }
  });

  const int code = app.exec();
  if (stalls) {
    JsonLines::print(stalls->longestLine());
    JsonLines::print(stalls->busiestLine());
  }
  JsonLines::flush();
  CameraService::setInstance(nullptr);
  ModuleClock::setCurrent(nullptr);
  return code;
}
