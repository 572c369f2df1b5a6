#include "host_options.h"

#include <QCommandLineParser>

namespace {

const QStringList kPlatforms = {QStringLiteral("ios"), QStringLiteral("android"), QStringLiteral("other")};
const QStringList kCameras = {QStringLiteral("sim"), QStringLiteral("none"), QStringLiteral("one"),
                              QStringLiteral("fail"), QStringLiteral("qt")};
const QStringList kReplies = {QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("error"),
                              QStringLiteral("none")};

struct Parser {
  QCommandLineParser parser;
  QCommandLineOption config{QStringLiteral("config"), QStringLiteral("Configuration message sent at start (JSON file)."), QStringLiteral("FILE")};
  QCommandLineOption settings{QStringLiteral("settings"), QStringLiteral("Module settings file (base URLs, logo)."), QStringLiteral("FILE")};
  QCommandLineOption backend{QStringLiteral("backend"), QStringLiteral("Base URL of the onboarding and Dravik back end."), QStringLiteral("URL")};
  QCommandLineOption platform{QStringLiteral("platform"), QStringLiteral("Phone platform: ios, android or other."), QStringLiteral("NAME")};
  QCommandLineOption camera{QStringLiteral("camera"), QStringLiteral("Camera service: sim, none, one, fail or qt."), QStringLiteral("MODE"), QStringLiteral("sim")};
  QCommandLineOption backPicture{QStringLiteral("back-picture"), QStringLiteral("Picture the simulated back camera shows (repeatable)."), QStringLiteral("FILE")};
  QCommandLineOption frontPicture{QStringLiteral("front-picture"), QStringLiteral("Picture the simulated front camera shows (repeatable)."), QStringLiteral("FILE")};
  QCommandLineOption closeReply{QStringLiteral("close-reply"), QStringLiteral("Reply to close and close_capture: true, false, error or none."), QStringLiteral("REPLY"), QStringLiteral("true")};
  QCommandLineOption offscreen{QStringLiteral("offscreen"), QStringLiteral("Run without a display.")};
  QCommandLineOption qtPlatform{QStringLiteral("qt-platform"), QStringLiteral("Qt's display plugin, as Qt's own -platform option (e.g. vnc, offscreen)."), QStringLiteral("PLUGIN")};
  QCommandLineOption script{QStringLiteral("script"), QStringLiteral("Run the commands of FILE ('-': stdin), one JSON object a line."), QStringLiteral("FILE")};
  QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")};

  Parser() {
    parser.setApplicationDescription(QStringLiteral("Desktop host of the eKYC onboarding module."));
    parser.addOptions({config, settings, backend, platform, camera, backPicture, frontPicture, closeReply, offscreen, qtPlatform, script, help});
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
  o.platform = p.parser.value(p.platform).toLower();
  o.camera = p.parser.value(p.camera);
  o.backPictures = p.parser.values(p.backPicture);
  o.frontPictures = p.parser.values(p.frontPicture);
  o.closeReply = p.parser.value(p.closeReply);
  o.offscreen = p.parser.isSet(p.offscreen);
  o.qtPlatform = p.parser.value(p.qtPlatform);
  o.script = p.parser.value(p.script);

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
