// Speed of the on-device checks, one core: face detection, one whole analysed frame, card classification.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include "ai_service/card_liveness.h"
#include "ai_service/detector.h"
#include "ai_service/face_liveness.h"
#include "ai_service/model_source.h"
#include "platform/base/target_platform.h"
#include "runtime/model_reader.h"
#include "utils/image_utils.h"

using namespace vision;

namespace {

nnrt::Interpreter* interpreterFor(const QString& path, benchmark::State& state) {
  QString error;
  nnrt::Interpreter* interpreter = ModelSource::createInterpreter(path, nnrt::InterpreterOptions{}, &error);
  if (!interpreter) state.SkipWithError(qPrintable(QStringLiteral("Error while creating interpreter: ") + error));
  return interpreter;
}

QImage astronaut() {
  return ImageUtils::toRgba(QImage(QStringLiteral(EKYC_FIXTURES_DIR "/astronaut.png")));
}

// A 1280 x 720 YUV 4:2:0 frame (interleaved chroma) holding the astronaut, as a camera would send it.
CameraFrame yuvFrame() {
  const QImage src = ImageUtils::resizeNearest(astronaut(), QSize(1280, 720));
  CameraFrame f;
  f.format = ImageFormatGroup::Yuv420;
  f.width = 1280;
  f.height = 720;
  QByteArray y(1280 * 720, 0), uv(640 * 360 * 2, 0);
  for (int r = 0; r < 720; ++r)
    for (int c = 0; c < 1280; ++c) {
      const QColor p = src.pixelColor(c, r);
      y[r * 1280 + c] = char(qBound(0, int(0.299 * p.red() + 0.587 * p.green() + 0.114 * p.blue()), 255));
      if (r % 2 == 0 && c % 2 == 0) {
        uv[(r / 2) * 1280 + c] = char(qBound(0, int(128 - 0.169 * p.red() - 0.331 * p.green() + 0.5 * p.blue()), 255));
        uv[(r / 2) * 1280 + c + 1] = char(qBound(0, int(128 + 0.5 * p.red() - 0.419 * p.green() - 0.081 * p.blue()), 255));
      }
    }
  f.planes = {CameraPlane{y, 1280, 1, {}, {}}, CameraPlane{uv.left(uv.size() - 1), 1280, 2, {}, {}},
              CameraPlane{uv.mid(1), 1280, 2, {}, {}}};
  return f;
}

// Multiply-adds of the convolutions of a model (they are nearly all of its arithmetic).
double multiplyAdds(const QString& path) {
  std::vector<uint8_t> bytes;
  QString error;
  if (!ModelSource::readModel(path, &bytes, &error)) return 0;
  nnrt::ModelDef model;
  std::string reason;
  if (!nnrt::readModel(bytes.data(), bytes.size(), &model, &reason)) return 0;
  auto elements = [](const std::vector<int32_t>& shape) {
    double n = 1;
    for (int32_t d : shape) n *= d;
    return n;
  };
  constexpr int kConv2d = 3, kDepthwiseConv2d = 4;
  double macs = 0;
  for (const nnrt::OperatorDef& op : model.operators) {
    if (op.inputs.size() < 2 || op.outputs.empty()) continue;
    const auto& filter = model.tensors[op.inputs[1]].shape;  // [cout, kh, kw, cin] or [1, kh, kw, c]
    const double out = elements(model.tensors[op.outputs[0]].shape);
    if (op.builtinCode == kConv2d && filter.size() == 4) macs += out * filter[1] * filter[2] * filter[3];
    if (op.builtinCode == kDepthwiseConv2d && filter.size() == 4) macs += out * filter[1] * filter[2];
  }
  return macs;
}

void FaceDetection256(benchmark::State& state) {
  nnrt::Interpreter* interpreter = interpreterFor(Detector::kModelPath, state);
  if (!interpreter) return;
  Detector detector(interpreter);
  const QImage picture = ImageUtils::resizeNearest(astronaut(), QSize(256, 256));
  for (auto _ : state) benchmark::DoNotOptimize(detector.predict(picture));
  state.counters["MMAC"] = multiplyAdds(Detector::kModelPath) / 1e6;
}

void WholeFrameAnalysis1280x720(benchmark::State& state) {
  nnrt::Interpreter* detectorModel = interpreterFor(Detector::kModelPath, state);
  if (!detectorModel) return;
  QString error;
  nnrt::Interpreter* faceModel = ModelSource::createInterpreter(FaceLiveness::kModelPath, {}, &error);
  if (!faceModel) state.SetLabel("without occlusion classifier (model absent)");
  PlatformQuery::setCurrent(TargetPlatform::Android);
  SdkConfig config;
  config.screenSize = QSizeF(390, 844);
  config.maskView = {45, 200, 300, 400};
  config.camera.sensorOrientation = 90;
  const CameraFrame frame = yuvFrame();
  Detector detector(detectorModel);
  std::optional<FaceLiveness> classifier;
  if (faceModel) classifier.emplace(faceModel);
  for (auto _ : state) {
    const QImage picture = *ImageUtils::convertAndOrient(frame, config.camera);  // as the detection worker does
    auto inFrame = detector.predict(picture);
    const QImage crop = ImageUtils::cropImage(picture, config);
    auto inWindow = detector.predict(crop);
    benchmark::DoNotOptimize(inFrame);
    if (classifier) benchmark::DoNotOptimize(classifier->predict(crop));
    benchmark::DoNotOptimize(inWindow);
  }
}

void FrameConversionAndRotation1280x720(benchmark::State& state) {
  const CameraFrame frame = yuvFrame();
  CameraDescription camera;
  camera.sensorOrientation = 90;
  PlatformQuery::setCurrent(TargetPlatform::Android);
  for (auto _ : state)
    benchmark::DoNotOptimize(ImageUtils::convertAndOrient(frame, camera));
}

void CardClassification(benchmark::State& state) {
  CardLiveness classifier;
  QCoreApplication::processEvents();  // its model loads on the event loop
  if (!classifier.interpreter()) {
    state.SkipWithError("card model not available");
    return;
  }
  const QImage card = ImageUtils::resizeNearest(astronaut(), QSize(640, 400));
  for (auto _ : state) benchmark::DoNotOptimize(classifier.predict(card));
}

}  // namespace

BENCHMARK(FaceDetection256)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(WholeFrameAnalysis1280x720)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(FrameConversionAndRotation1280x720)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(CardClassification)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
