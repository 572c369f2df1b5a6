#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

#include <sys/resource.h>

#include "apis/api_dravik_helper.h"
#include "apis/api_helper.h"
#include "apis/api_network.h"
#include "apis/network_picture.h"
#include "apis/step_four_api.h"
#include "helpers/app_config.h"
#include "platform/base/log.h"
#include "platform/base/settings.h"

// A process of its own for the memory tests: calls the back-end clients named on the command
// line, one after the other, against BASE_URL (whose server answers without end), optionally
// under an address-space limit, and prints one line per call, tab-separated: its name, how it
// ended, the resident memory at its start and its peak during it in kB, and its milliseconds.
//
//   endless_answer_child [--limit-mb N] [--busy-ms N] [--ca PEM] BASE_URL CALL...
namespace {

qint64 statusKb(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
  return -1;
}

// The peak of the resident set starts again from the current size.
void resetPeak() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

QString describe(const Result<HttpAnswer>& result) {
  if (!result.ok()) return QStringLiteral("failed: ") + result.error();
  return QStringLiteral("answer %1: ").arg(result->statusCode) + QString::fromUtf8(result->body.left(60));
}

template <class Model>
std::function<void(Result<Model>)> modelDone(std::function<void(QString)> finish) {
  return [finish](Result<Model> result) {
    finish(result.ok() ? QStringLiteral("read") : QStringLiteral("failed: ") + result.error());
  };
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  int busyMs = 0;
  QString caFile;  // a test CA the server's certificate is signed by
  while (args.size() >= 2 && args.first().startsWith(QLatin1String("--"))) {
    if (args.first() == QLatin1String("--limit-mb")) {
      const rlim_t bytes = static_cast<rlim_t>(args.at(1).toLongLong()) * 1024 * 1024;
      const rlimit limit{bytes, bytes};
      if (setrlimit(RLIMIT_AS, &limit) != 0) return 4;
    } else if (args.first() == QLatin1String("--busy-ms")) {
      busyMs = args.at(1).toInt();
    } else if (args.first() == QLatin1String("--ca")) {
      caFile = args.at(1);
    } else {
      return 2;
    }
    args = args.mid(2);
  }
  if (args.size() < 2) return 2;
  QApplication app(argc, argv);
  Log::setSink([](const QString&) {});
  if (!caFile.isEmpty()) ApiHelper::setExtraCaCertificates(QSslCertificate::fromPath(caFile));
  const QString base = args.takeFirst();
  ModuleSettings settings = ModuleSettings::defaults();
  settings.devBaseUrl = settings.pilotBaseUrl = settings.prodBaseUrl = base;
  ModuleSettings::setCurrent(settings);
  AppConfig::Values config;
  config.dravikUrl = base;
  config.dravikTokenKey = QStringLiteral("sim-token-key");
  config.dravikXCsrfToken = QStringLiteral("sim-csrf-token");
  AppConfig::instance().setConfig(config);

  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("upload.bin"));
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly) || out.write(QByteArray(4096, 'j')) != 4096) return 3;
  out.close();
  QWidget screen;

  using Finish = std::function<void(QString)>;
  const std::map<QString, std::function<void(Finish)>> calls = {
      {QStringLiteral("register"),
       [&](Finish f) {
         ApiHelper().post(&screen, QStringLiteral("user-api/lead-auth/public/api/register"), QStringLiteral("{}"),
                          [f](Result<HttpAnswer> r) { f(describe(r)); });
       }},
      {QStringLiteral("daoInfo"),
       [&](Finish f) { StepFourApi(&screen).getDAO(QStringLiteral("DAO001"), modelDone<DAOResponseModel>(f)); }},
      {QStringLiteral("province"),
       [&](Finish f) { StepFourApi(&screen).getProvinceHasBranch(modelDone<ProvinceResponseModel>(f)); }},
      {QStringLiteral("cardInfo"),
       [&](Finish f) { StepFourApi(&screen).getListCards(modelDone<CardInfoResponseModel>(f)); }},
      {QStringLiteral("front"),
       [&](Finish f) {
         ApiHelper().upload(&screen, QStringLiteral("user-api/lead-auth/private/api/pid/front"), file,
                            QStringLiteral("front"), [f](Result<HttpAnswer> r) { f(describe(r)); });
       }},
      {QStringLiteral("video"),
       [&](Finish f) { ApiHelper().uploadVideo(file, [f](Result<HttpAnswer> r) { f(describe(r)); }); }},
      {QStringLiteral("dravikFront"),
       [&](Finish f) {
         ApiDravikHelper().upload(&screen, ApiDravikHelper::cardFrontPath(), file, QStringLiteral("front"),
                                  [f](Result<HttpAnswer> r) { f(describe(r)); });
       }},
      {QStringLiteral("dravikSelfie"),
       [&](Finish f) {
         ApiDravikHelper().uploadImageLivenessCard(&screen, file, [f](Result<HttpAnswer> r) { f(describe(r)); });
       }},
      {QStringLiteral("dravikVideo"),
       [&](Finish f) {
         ApiDravikHelper().uploadVideo(ApiDravikHelper::faceVideoPath(), file,
                                       [f](Result<HttpAnswer> r) { f(describe(r)); });
       }},
      {QStringLiteral("picture"),
       [&](Finish f) {
         // A picture that cannot be had calls nothing: it has ended once no transfer is left.
         NetworkPicture::fetch(base + QStringLiteral("card/images?fileName=front.png"),
                               NetworkPicture::Redirects::Refused, &screen, [f](const QPixmap&) { f(QStringLiteral("read")); });
         auto* poll = new QTimer(&screen);
         QObject::connect(poll, &QTimer::timeout, poll, [poll, f] {
           if (!ApiNetwork::inFlight().empty()) return;
           poll->deleteLater();
           f(QStringLiteral("dropped"));
         });
         poll->start(5);
       }},
  };

  for (const QString& name : args) {
    const auto call = calls.find(name);
    if (call == calls.end()) return 2;
    resetPeak();
    const qint64 startKb = statusKb("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    bool ended = false;
    QString outcome;
    call->second([&](QString text) {
      if (ended) return;
      ended = true;
      outcome = std::move(text);
    });
    // The UI thread busy for a while as the answer begins to arrive, as a screen is while it
    // lays itself out or judges a picture: the network thread goes on meanwhile.
    if (busyMs > 0)
      QTimer::singleShot(20, &app, [busyMs] {
        QElapsedTimer busy;
        busy.start();
        while (busy.elapsed() < busyMs) {
        }
      });
    while (!ended) app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    std::printf("%s\t%s\t%lld\t%lld\t%lld\n", qPrintable(name), qPrintable(outcome.left(120)), startKb,
                statusKb("VmHWM:"), static_cast<long long>(clock.elapsed()));
    std::fflush(stdout);
  }
  return 0;
}
