#include "host_options.h"

#include <QCommandLineParser>

namespace {

const QStringList kPlatforms = {QStringLiteral("ios"), QStringLiteral("android"), QStringLiteral("other")};
const QStringList kCameras = {QStringLiteral("sim"), QStringLiteral("none"), QStringLiteral("one"),
                              QStringLiteral("fail"), QStringLiteral("qt")};
// Beyond this a second of the module's time is under a millisecond of a timer.
constexpr double kMaxClockScale = 1000;
const QStringList kReplies = {QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("error"),
                              QStringLiteral("none")};

struct Parser {
  QCommandLineParser parser;
  QCommandLineOption config{QStringLiteral("config"), QStringLiteral("Configuration message sent at start (JSON file)."), QStringLiteral("FILE")};
  QCommandLineOption settings{QStringLiteral("settings"), QStringLiteral("Module settings file (base URLs, logo)."), QStringLiteral("FILE")};
  QCommandLineOption backend{QStringLiteral("backend"), QStringLiteral("Base URL of the onboarding and Dravik back end."), QStringLiteral("URL")};
  QCommandLineOption caFile{QStringLiteral("ca-file"), QStringLiteral("CA certificates (PEM) the back-end clients trust besides the system's, for a test back end behind TLS."), QStringLiteral("FILE")};
  QCommandLineOption platform{QStringLiteral("platform"), QStringLiteral("Phone platform: ios, android or other."), QStringLiteral("NAME")};
  QCommandLineOption camera{QStringLiteral("camera"), QStringLiteral("Camera service: sim, none, one, fail or qt."), QStringLiteral("MODE"), QStringLiteral("sim")};
  QCommandLineOption backPicture{QStringLiteral("back-picture"), QStringLiteral("Picture the simulated back camera shows (repeatable)."), QStringLiteral("FILE")};
  QCommandLineOption frontPicture{QStringLiteral("front-picture"), QStringLiteral("Picture the simulated front camera shows (repeatable)."), QStringLiteral("FILE")};
  QCommandLineOption backCard{QStringLiteral("back-card"), QStringLiteral("Drawn card picture the simulated back camera shows (repeatable): front, back, chip-front, chip-back, old-front, passport, hand, cut, glare, glare-back, none."), QStringLiteral("KIND")};
  QCommandLineOption frontFace{QStringLiteral("front-face"), QStringLiteral("Face picture the simulated front camera shows, made from --face-photo (repeatable): liveness, centre, left, right, small, two, mask, hand, sunglasses, cover, none."), QStringLiteral("KIND")};
  QCommandLineOption facePhoto{QStringLiteral("face-photo"), QStringLiteral("Photograph of a face for --front-face and the script command camera."), QStringLiteral("FILE")};
  QCommandLineOption cameraFault{QStringLiteral("camera-fault"), QStringLiteral("Operation of the simulated cameras that fails (repeatable): init, still, record, nofile."), QStringLiteral("KIND")};
  QCommandLineOption closeReply{QStringLiteral("close-reply"), QStringLiteral("Reply to close and close_capture: true, false, error or none."), QStringLiteral("REPLY"), QStringLiteral("true")};
  QCommandLineOption captureReply{QStringLiteral("capture-reply"), QStringLiteral("Reply to close_capture: any text (true, false, ...), error or none; default: the close reply."), QStringLiteral("REPLY")};
  QCommandLineOption dravikUrl{QStringLiteral("dravik-url"), QStringLiteral("Dravik base URL the host answers the settings request with (default: the back end)."), QStringLiteral("URL")};
  QCommandLineOption dravikTokenKey{QStringLiteral("dravik-token-key"), QStringLiteral("Dravik token key of the settings answer (default: the simulated back end's)."), QStringLiteral("TEXT")};
  QCommandLineOption dravikXCsrfToken{QStringLiteral("dravik-xcsrf-token"), QStringLiteral("Dravik CSRF token of the settings answer (default: the simulated back end's)."), QStringLiteral("TEXT")};
  QCommandLineOption offscreen{QStringLiteral("offscreen"), QStringLiteral("Run without a display.")};
  QCommandLineOption qtPlatform{QStringLiteral("qt-platform"), QStringLiteral("Qt's display plugin, as Qt's own -platform option (e.g. vnc, offscreen)."), QStringLiteral("PLUGIN")};
  QCommandLineOption script{QStringLiteral("script"), QStringLiteral("Run the commands of FILE ('-': stdin), one JSON object a line."), QStringLiteral("FILE")};
  QCommandLineOption stallReport{QStringLiteral("stall-report"), QStringLiteral("Print each stall of the event loop longer than MS milliseconds as it ends, and the longest one at exit."), QStringLiteral("MS")};
  QCommandLineOption clockScale{QStringLiteral("clock-scale"), QStringLiteral("Run the module's timers (countdowns, recording, delays, throttles, toasts) N times faster; network limits and the script's waits keep the wall clock."), QStringLiteral("N"), QStringLiteral("1")};
  QCommandLineOption audit{QStringLiteral("audit"), QStringLiteral("Each script screenshot also checks the window: no text with a bidi control, no label rendering markup with a picture, no label, button or field outside the window; a finding fails the script.")};
  QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")};

  Parser() {
    parser.setApplicationDescription(QStringLiteral("Desktop host of the eKYC onboarding module."));
    parser.addOptions({config, settings, backend, caFile, platform, camera, backPicture, frontPicture, backCard, frontFace, facePhoto,
                       cameraFault, closeReply, captureReply, dravikUrl, dravikTokenKey, dravikXCsrfToken, offscreen, qtPlatform, script,
                       stallReport, clockScale, audit, help});
  }
};

}  // namespace

Result<HostOptions> HostOptions::parse(const QStringList& arguments) {
  using R = Result<HostOptions>;
  Parser p;
  if (!p.parser.parse(arguments)) return R::failure(p.parser.errorText());
  if (!p.parser.positionalArguments().isEmpty())
    return R::failure(QStringLiteral("Unexpected argument: ") + p.parser.positionalArguments().first());

  HostOptions o;
  o.help = p.parser.isSet(p.help);
  o.configFile = p.parser.value(p.config);
  o.settingsFile = p.parser.value(p.settings);
  o.backendUrl = p.parser.value(p.backend);
  o.caFile = p.parser.value(p.caFile);
  o.platform = p.parser.value(p.platform).toLower();
  o.camera = p.parser.value(p.camera);
  o.backPictures = p.parser.values(p.backPicture);
  o.frontPictures = p.parser.values(p.frontPicture);
  o.backCards = p.parser.values(p.backCard);
  o.frontFaces = p.parser.values(p.frontFace);
  o.facePhoto = p.parser.value(p.facePhoto);
  o.cameraFaults = p.parser.values(p.cameraFault);
  o.closeReply = p.parser.value(p.closeReply);
  o.captureReply = p.parser.value(p.captureReply);
  if (p.parser.isSet(p.dravikUrl)) o.dravikUrl = p.parser.value(p.dravikUrl);
  if (p.parser.isSet(p.dravikTokenKey)) o.dravikTokenKey = p.parser.value(p.dravikTokenKey);
  if (p.parser.isSet(p.dravikXCsrfToken)) o.dravikXCsrfToken = p.parser.value(p.dravikXCsrfToken);
  o.offscreen = p.parser.isSet(p.offscreen);
  o.qtPlatform = p.parser.value(p.qtPlatform);
  o.script = p.parser.value(p.script);
  o.audit = p.parser.isSet(p.audit);
  if (p.parser.isSet(p.stallReport)) {
    bool ok = false;
    const int ms = p.parser.value(p.stallReport).toInt(&ok);
    if (!ok || ms < 0) return R::failure(QStringLiteral("--stall-report takes a number of milliseconds"));
    o.stallReportMs = ms;
  }

  {
    bool ok = false;
    o.clockScale = p.parser.value(p.clockScale).toDouble(&ok);
    if (!ok || !(o.clockScale > 0) || o.clockScale > kMaxClockScale)
      return R::failure(QStringLiteral("--clock-scale takes a number above 0, at most ") + QString::number(kMaxClockScale));
  }

  if (!o.platform.isEmpty() && !kPlatforms.contains(o.platform))
    return R::failure(QStringLiteral("--platform must be ios, android or other"));
  if (o.offscreen && !o.qtPlatform.isEmpty() && o.qtPlatform != QLatin1String("offscreen"))
    return R::failure(QStringLiteral("--offscreen and --qt-platform ") + o.qtPlatform + QStringLiteral(" contradict each other"));
  if (o.offscreen) o.qtPlatform = QStringLiteral("offscreen");
  if (!kCameras.contains(o.camera)) return R::failure(QStringLiteral("--camera must be sim, none, one, fail or qt"));
  if (!kReplies.contains(o.closeReply))
    return R::failure(QStringLiteral("--close-reply must be true, false, error or none"));
  // The module joins base URL and path as they are; its paths have no leading "/".
  if (!o.backendUrl.isEmpty() && !o.backendUrl.endsWith(QLatin1Char('/'))) o.backendUrl += QLatin1Char('/');
  return o;
}

QString HostOptions::helpText() { return Parser().parser.helpText(); }
