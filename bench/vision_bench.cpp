// Speed of the on-device checks on one core, against what the core can do: its fp32 multiply-add
// peak is measured first, with the widest multiply-add of the vector target the kernels take, and
// each model's inference is reported as a multiple of its limit (multiply-adds x 2 / peak). Run
// pinned to one core: taskset -c 3 vision_bench; --target avx2 (any target this processor runs,
// avx512-highway, or portable) takes that target instead of the best; with --steps it prints
// where the time of one face detection goes, step by step.
//
// The probe is compiled once per target, like the kernels it measures.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "bench/vision_bench.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace vision_bench {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Independent sums that hide the latency of the multiply-add units: two units of four cycles
// need eight, and all but a few of the registers (16 on AVX2, 32 elsewhere) keep them.
constexpr int kSums = HWY_TARGET == HWY_AVX2 ? 12 : 24;

// Floating-point operations done by `rounds` rounds of this target's widest multiply-add.
double probe(long rounds) {
  const hn::ScalableTag<float> d;
  using V = hn::Vec<decltype(d)>;
  V acc[kSums];
  for (int i = 0; i < kSums; ++i) acc[i] = hn::Set(d, static_cast<float>(i));
  const V a = hn::Set(d, 0.999999f), b = hn::Set(d, 1e-7f);
  for (long r = 0; r < rounds; ++r) {
#pragma GCC unroll 24
    for (int i = 0; i < kSums; ++i) acc[i] = hn::MulAdd(acc[i], a, b);
  }
  float sink = 0;
  for (int i = 0; i < kSums; ++i) sink += hn::GetLane(hn::SumOfLanes(d, acc[i]));
  static volatile float kept [[maybe_unused]];
  kept = sink;  // the sums are used
  return static_cast<double>(rounds) * kSums * static_cast<double>(hn::Lanes(d)) * 2;
}

}  // namespace HWY_NAMESPACE
}  // namespace vision_bench
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <time.h>

#include "ai_service/card_liveness.h"
#include "ai_service/detector.h"
#include "ai_service/face_liveness.h"
#include "ai_service/model_source.h"
#include "platform/base/target_platform.h"
#include "runtime/cpu_features.h"
#include "runtime/simd_kernels.h"
#include "runtime/graph.h"
#include "runtime/model_reader.h"
#include "utils/image_utils.h"

namespace vision_bench {
HWY_EXPORT(probe);
}  // namespace vision_bench

using namespace vision;

namespace {

// The thread's processor time: on a core shared with other work, only our own time counts.
struct Clock {
  using duration = std::chrono::duration<double>;
  using time_point = std::chrono::time_point<Clock, duration>;
  static time_point now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return time_point(duration(static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9));
  }
};

// Floating-point operations done by `rounds` of the widest multiply-add of the target in use.
double probe(long rounds) { return HWY_DYNAMIC_DISPATCH(vision_bench::probe)(rounds); }

// The best of several probes, in floating-point operations per second; measured once per run.
double peakFlops() {
  static const double peak = [] {
    double best = 0;
    for (int i = 0; i < 7; ++i) {
      const auto start = Clock::now();
      const double flops = probe(4'000'000);
      best = std::max(best, flops / std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
  }();
  return peak;
}

nnrt::Interpreter* interpreterFor(const QString& path, benchmark::State& state) {
  QString error;
  nnrt::Interpreter* interpreter = ModelSource::createInterpreter(path, nnrt::InterpreterOptions{}, &error);
  if (!interpreter) state.SkipWithError(qPrintable(QStringLiteral("Error while creating interpreter: ") + error));
  return interpreter;
}

// Multiply-adds of a model's convolutions and fully connected layers, as the graph counts them.
double multiplyAdds(const QString& path) {
  std::vector<uint8_t> bytes;
  QString error;
  if (!ModelSource::readModel(path, &bytes, &error)) return 0;
  nnrt::ModelDef model;
  nnrt::Graph graph;
  std::string reason;
  if (!nnrt::readModel(bytes.data(), bytes.size(), &model, &reason) || !nnrt::buildGraph(model, &graph, &reason))
    return 0;
  return static_cast<double>(graph.multiplyAdds);
}

// Reports the time per iteration of the loop just run as a multiple of the model's limit.
void reportAgainstLimit(benchmark::State& state, const QString& path, Clock::duration elapsed) {
  const double macs = multiplyAdds(path);
  const double limit = macs * 2 / peakFlops();
  const double perRun = std::chrono::duration<double>(elapsed).count() / static_cast<double>(state.iterations());
  state.counters["MMAC"] = macs / 1e6;
  state.counters["limit_ms"] = limit * 1e3;
  state.counters["x_limit"] = perRun / limit;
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

void PeakFp32OneCore(benchmark::State& state) {
  double flops = 0;
  for (auto _ : state) flops += probe(1'000'000);
  state.counters["GFLOPS"] = benchmark::Counter(flops / 1e9, benchmark::Counter::kIsRate);
  state.counters["best_GFLOPS"] = peakFlops() / 1e9;
}

// An interpreter of the model planned with the fast paths or with their portable twins; null
// (the benchmark skipped) when the model cannot be had.
std::unique_ptr<nnrt::Interpreter> plannedInterpreter(const QString& path, bool portable, benchmark::State& state) {
  std::vector<uint8_t> bytes;
  QString error;
  std::string reason;
  std::unique_ptr<nnrt::Interpreter> interpreter;
  {
    const nnrt::PortableScope paths(portable);
    if (ModelSource::readModel(path, &bytes, &error)) interpreter = nnrt::Interpreter::create(bytes, {}, &reason);
  }
  if (!interpreter || !interpreter->allocateTensors(&reason)) {
    state.SkipWithError(("model not available: " + error.toStdString() + reason).c_str());
    return nullptr;
  }
  return interpreter;
}

// A varied input in -1..1: a constant one decays into denormal numbers, which are slow.
std::vector<float> variedInput(const nnrt::Interpreter& interpreter) {
  std::vector<float> input(interpreter.input(0).byteSize / 4);
  for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<float>((i * 7919) % 255) / 127.5f - 1.0f;
  return input;
}

void runOnce(nnrt::Interpreter& interpreter, const std::vector<float>& input) {
  interpreter.copyToInput(0, input.data(), input.size() * 4, nullptr);
  benchmark::DoNotOptimize(interpreter.invoke(nullptr));
}

// Inference alone (input copied in, the model run), with the fast paths or their portable twins.
void inference(benchmark::State& state, const QString& path, bool portable) {
  const std::unique_ptr<nnrt::Interpreter> interpreter = plannedInterpreter(path, portable, state);
  if (!interpreter) return;
  const std::vector<float> input = variedInput(*interpreter);
  const auto start = Clock::now();
  for (auto _ : state) runOnce(*interpreter, input);
  reportAgainstLimit(state, path, Clock::now() - start);
  state.SetLabel(portable ? "engine alone" : nnrt::targetName(nnrt::activeTarget()));
}

// The detector with the fast paths against the engine alone (the stock runtime's own kernels),
// interleaved run by run on the same input and core: x_engine = fast / engine.
void FaceDetectionAgainstEngine(benchmark::State& state) {
  const std::unique_ptr<nnrt::Interpreter> fast = plannedInterpreter(Detector::kModelPath, false, state);
  const std::unique_ptr<nnrt::Interpreter> engine = plannedInterpreter(Detector::kModelPath, true, state);
  if (!fast || !engine) return;
  const std::vector<float> input = variedInput(*fast);
  Clock::duration fastTime{}, engineTime{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    runOnce(*fast, input);
    const auto t1 = Clock::now();
    runOnce(*engine, input);
    fastTime += t1 - t0;
    engineTime += Clock::now() - t1;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["fast_ms"] = std::chrono::duration<double, std::milli>(fastTime).count() / runs;
  state.counters["engine_ms"] = std::chrono::duration<double, std::milli>(engineTime).count() / runs;
  state.counters["x_engine"] = std::chrono::duration<double>(fastTime).count() / std::chrono::duration<double>(engineTime).count();
  state.SetLabel(nnrt::targetName(nnrt::activeTarget()));
}

void FaceDetectionInference(benchmark::State& state) { inference(state, Detector::kModelPath, false); }
void FaceDetectionInferencePortable(benchmark::State& state) { inference(state, Detector::kModelPath, true); }
void FaceOcclusionInference(benchmark::State& state) { inference(state, FaceLiveness::kModelPath, false); }
void CardClassifierInference(benchmark::State& state) { inference(state, CardLiveness::kModelPath, false); }

// One detection as the worker runs it: sampling, inference, decoding and suppression.
void FaceDetection256(benchmark::State& state) {
  nnrt::Interpreter* interpreter = interpreterFor(Detector::kModelPath, state);
  if (!interpreter) return;
  Detector detector(interpreter);
  const QImage picture = ImageUtils::resizeNearest(astronaut(), QSize(256, 256));
  for (auto _ : state) benchmark::DoNotOptimize(detector.predict(picture));
}

// Everything the detection worker and the classifier do for one analysed frame; its two
// detections are timed on their own too, for the margin the rest takes.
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
  Clock::duration detections{};
  const auto start = Clock::now();
  for (auto _ : state) {
    const QImage picture = *ImageUtils::convertAndOrient(frame, config.camera);  // as the detection worker does
    const auto before = Clock::now();
    auto inFrame = detector.predict(picture);
    detections += Clock::now() - before;
    const QImage crop = ImageUtils::cropImage(picture, config);
    const auto beforeWindow = Clock::now();
    auto inWindow = detector.predict(crop);
    detections += Clock::now() - beforeWindow;
    benchmark::DoNotOptimize(inFrame);
    if (classifier) benchmark::DoNotOptimize(classifier->predict(crop));
    benchmark::DoNotOptimize(inWindow);
  }
  const double iterations = static_cast<double>(state.iterations());
  const double whole = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / iterations;
  const double detect = std::chrono::duration<double, std::milli>(detections).count() / iterations;
  state.counters["detections_ms"] = detect;
  state.counters["rest_ms"] = whole - detect;  // the goal: at most 1 ms
}

void conversion(benchmark::State& state, bool portable) {
  const CameraFrame frame = yuvFrame();
  CameraDescription camera;
  camera.sensorOrientation = 90;
  PlatformQuery::setCurrent(TargetPlatform::Android);
  const nnrt::PortableScope paths(portable);
  for (auto _ : state) benchmark::DoNotOptimize(ImageUtils::convertAndOrient(frame, camera));
}

void FrameConversionAndRotation1280x720(benchmark::State& state) { conversion(state, false); }
void FrameConversionAndRotation1280x720Portable(benchmark::State& state) { conversion(state, true); }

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

// Where the time of one face detection goes: the mean time of each step of the run and its share.
int printStepProfile() {
  std::vector<uint8_t> bytes;
  QString error;
  std::string reason;
  nnrt::InterpreterOptions options;
  options.profileSteps = true;
  std::unique_ptr<nnrt::Interpreter> interpreter;
  if (ModelSource::readModel(Detector::kModelPath, &bytes, &error))
    interpreter = nnrt::Interpreter::create(bytes, options, &reason);
  if (!interpreter || !interpreter->allocateTensors(&reason)) {
    std::fprintf(stderr, "face model not available: %s%s\n", qPrintable(error), reason.c_str());
    return 1;
  }
  std::vector<float> input(interpreter->input(0).byteSize / 4);
  for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<float>((i * 7919) % 255) / 127.5f - 1.0f;
  for (int i = 0; i < 300; ++i) {
    interpreter->copyToInput(0, input.data(), input.size() * 4, nullptr);
    interpreter->invoke(nullptr);
  }
  double total = 0;
  for (const nnrt::StepTime& s : interpreter->stepTimes()) total += s.microseconds;
  std::printf("one-core fp32 peak %.1f GFLOP/s; face detection %.3f ms, %.2f x its limit\n", peakFlops() / 1e9,
              total / 1e3, total * 1e-6 / (multiplyAdds(Detector::kModelPath) * 2 / peakFlops()));
  std::printf("%8s %6s  %s\n", "us", "share", "step");
  for (const nnrt::StepTime& s : interpreter->stepTimes())
    std::printf("%8.1f %5.1f%%  %s\n", s.microseconds, 100 * s.microseconds / total, s.label.c_str());
  return 0;
}

}  // namespace

#define VISION_BENCHMARK(name) \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)

VISION_BENCHMARK(PeakFp32OneCore);
VISION_BENCHMARK(FaceDetectionInference);
VISION_BENCHMARK(FaceDetectionInferencePortable);
VISION_BENCHMARK(FaceDetectionAgainstEngine);
VISION_BENCHMARK(FaceDetection256);
VISION_BENCHMARK(WholeFrameAnalysis1280x720);
VISION_BENCHMARK(FrameConversionAndRotation1280x720);
VISION_BENCHMARK(FrameConversionAndRotation1280x720Portable);
VISION_BENCHMARK(FaceOcclusionInference);
VISION_BENCHMARK(CardClassifierInference);
VISION_BENCHMARK(CardClassification);

namespace {

// Takes "--target NAME" (or "--target=NAME") out of the arguments: the target to take, "" for
// the best one.
std::string takeTargetArgument(int& argc, char** argv) {
  std::string name;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--target" && i + 1 < argc) name = argv[++i];
    else if (arg.rfind("--target=", 0) == 0) name = arg.substr(9);
    else argv[kept++] = argv[i];
  }
  argc = kept;
  return name;
}

// The processor's name as the system gives it.
std::string processorName() {
  std::FILE* f = std::fopen("/proc/cpuinfo", "r");
  if (!f) return "unknown processor";
  char line[512];
  std::string name = "unknown processor";
  while (std::fgets(line, sizeof line, f)) {
    const std::string l = line;
    if (l.rfind("model name", 0) == 0 && l.find(':') != std::string::npos) {
      name = l.substr(l.find(':') + 2);
      if (!name.empty() && name.back() == '\n') name.pop_back();
      break;
    }
  }
  std::fclose(f);
  return name;
}

// Chooses the target: "portable" for the portable twins, "avx512-highway" for AVX-512 with the
// one source's build of the blocks; false when this processor cannot run it.
bool chooseTarget(const std::string& name) {
  if (name.empty()) return true;
  if (name == "portable") {
    nnrt::setPortableOnly(true);
    return true;
  }
  const bool highway = name == "avx512-highway";
  const std::optional<nnrt::SimdTarget> target = nnrt::findTarget(highway ? "avx512" : name);
  if (target && nnrt::useTarget(*target)) {
    if (highway) nnrt::setAvx512Highway(true);
    return true;
  }
  std::string runnable;
  for (nnrt::SimdTarget t : nnrt::runnableTargets())
    runnable += " " + nnrt::targetName(t) + (nnrt::targetName(t) == "avx512" ? " avx512-highway" : "");
  std::fprintf(stderr, "vision_bench: no target \"%s\" on this processor; it runs:%s portable\n", name.c_str(),
               runnable.c_str());
  return false;
}

// The target in use, its vector width, which blocks run on AVX-512, and the processor.
std::string describeTarget() {
  const nnrt::SimdTarget active = nnrt::activeTarget();
  std::string d = nnrt::targetName(active) + " (" + std::to_string(nnrt::targetLanes(active)) + " floats a vector";
  if (nnrt::targetName(active) == "avx512")
    d += nnrt::avx512Highway() ? ", blocks from the one source" : ", blocks written for AVX-512";
  return d + "), " + processorName();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::string target = takeTargetArgument(argc, argv);
  QGuiApplication app(argc, argv);
  if (!chooseTarget(target)) return 2;
  const std::string described = describeTarget();
  std::printf("vision_bench: target %s\n", described.c_str());
  if (argc > 1 && std::string(argv[1]) == "--steps") return printStepProfile();
  benchmark::AddCustomContext("target", described);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

#endif  // HWY_ONCE
