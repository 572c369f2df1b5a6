// ekyc-vision detect PICTURE | classify face|card PICTURE  [--models DIR] [--time N]
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>

#include "ai_service/card_liveness.h"
#include "ai_service/detector.h"
#include "ai_service/face_liveness.h"
#include "ai_service/model_source.h"
#include "card_validation/card_validation.h"
#include "face_validation/face_validation.h"
#include "utils/image_utils.h"
#include "utils/validation_classes.h"

using namespace vision;

namespace {

int fail(const QString& message) {
  std::fprintf(stderr, "ekyc-vision: %s\n", qPrintable(message));
  return 1;
}

void print(const QJsonObject& o) {
  std::printf("%s\n", QJsonDocument(o).toJson(QJsonDocument::Indented).constData());
}

QJsonObject toJson(const Detection& d) {
  QJsonArray landmarks;
  for (const Landmark& l : d.landmarks) landmarks.append(QJsonObject{{"x", l.x}, {"y", l.y}});
  return QJsonObject{{"score", d.score},
                     {"box", QJsonObject{{"xMin", d.xMin}, {"yMin", d.yMin}, {"width", d.width}, {"height", d.height}}},
                     {"landmarks", landmarks}};
}

// Runs `once` n times and returns the median in milliseconds.
template <typename F>
double medianMs(int n, F once) {
  std::vector<double> ms;
  for (int i = 0; i < n; ++i) {
    QElapsedTimer t;
    t.start();
    once();
    ms.push_back(t.nsecsElapsed() / 1e6);
  }
  std::sort(ms.begin(), ms.end());
  const size_t mid = ms.size() / 2;
  return ms.size() % 2 ? ms[mid] : (ms[mid - 1] + ms[mid]) / 2;  // an even count has two middles
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QGuiApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Runs the on-device face detector and classifiers on a picture."));
  parser.addHelpOption();
  parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("detect PICTURE | classify face|card PICTURE"));
  QCommandLineOption models(QStringLiteral("models"), QStringLiteral("Read model files from DIR."), QStringLiteral("DIR"));
  QCommandLineOption times(QStringLiteral("time"), QStringLiteral("Repeat N times and print the median time."),
                           QStringLiteral("N"));
  parser.addOption(models);
  parser.addOption(times);
  parser.process(app);

  const QStringList args = parser.positionalArguments();
  if (parser.isSet(models)) ModelSource::setDirectory(parser.value(models));
  int repeat = 0;
  if (parser.isSet(times)) {
    bool ok = false;
    repeat = parser.value(times).toInt(&ok);
    if (!ok || repeat < 1) return fail(QStringLiteral("--time needs a positive count"));
  }

  const bool detect = args.size() == 2 && args[0] == QLatin1String("detect");
  const bool classify = args.size() == 3 && args[0] == QLatin1String("classify") &&
                        (args[1] == QLatin1String("face") || args[1] == QLatin1String("card"));
  if (!detect && !classify) {
    parser.showHelp(2);
  }
  QImageReader reader(args.last());
  reader.setAutoTransform(true);
  const QImage picture = ImageUtils::toRgba(reader.read());
  if (picture.isNull()) return fail(QStringLiteral("cannot read picture %1: %2").arg(args.last(), reader.errorString()));

  const QString modelPath = detect ? Detector::kModelPath
                            : args[1] == QLatin1String("face") ? FaceLiveness::kModelPath
                                                               : CardLiveness::kModelPath;
  QString error;
  nnrt::Interpreter* interpreter = ModelSource::createInterpreter(modelPath, nnrt::InterpreterOptions{}, &error);
  if (!interpreter) return fail(QStringLiteral("Error while creating interpreter: ") + error);

  QJsonObject out;
  if (detect) {
    Detector detector(interpreter);
    std::optional<std::vector<Detection>> found = detector.predict(picture, &error);
    if (!found) return fail(error);
    QJsonArray list;
    for (const Detection& d : *found) list.append(toJson(d));
    out = QJsonObject{{"picture", args.last()},
                      {"width", picture.width()},
                      {"height", picture.height()},
                      {"detections", list}};
    if (repeat) out.insert("medianMs", medianMs(repeat, [&] { detector.predict(picture); }));
  } else {
    const bool face = args[1] == QLatin1String("face");
    std::optional<std::vector<float>> scores;
    std::function<void()> once;
    std::unique_ptr<FaceLiveness> faceModel;
    std::unique_ptr<CardLiveness> cardModel;
    if (face) {
      faceModel = std::make_unique<FaceLiveness>(interpreter);
      scores = faceModel->predict(picture, &error);
      once = [&] { faceModel->predict(picture); };
    } else {
      // The card classifier takes no interpreter: let its own load finish.
      cardModel = std::make_unique<CardLiveness>();
      QCoreApplication::processEvents();
      scores = cardModel->predict(picture, &error);
      once = [&] { cardModel->predict(picture); };
    }
    if (!scores) return fail(error.isEmpty() ? QStringLiteral("no scores") : error);
    QJsonArray list;
    for (float s : *scores) list.append(double(s));
    const int best = FaceValidation::maxIndex(*scores);
    QString winner;
    if (face) {
      winner = best < kFaceClassifierOutputs ? FaceValidationClassExt::name(FaceValidationClass(best))
                                             : QStringLiteral("NO_FACE");
    } else {
      const auto c = CardValidationClassExt::fromModelIndex(best);
      winner = c ? CardValidationClassExt::name(*c) : QString();
    }
    out = QJsonObject{{"picture", args.last()}, {"model", args[1]}, {"scores", list}, {"index", best}, {"class", winner}};
    if (repeat) out.insert("medianMs", medianMs(repeat, once));
  }
  print(out);
  return 0;
}
