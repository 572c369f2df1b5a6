// Speed of the on-device checks on one core, against what the core can do, measured in the same
// run: its fp32 multiply-add peak, with the widest multiply-add of the vector target the kernels
// take, for the models (each inference as a multiple of its limit, multiply-adds x 2 / peak), and
// the time the core takes to read a frame's bytes once and write the picture's once, for the
// frame conversion. Run pinned to one core: taskset -c 3 vision_bench; --target avx2 (any target
// this processor runs, or portable) takes that target instead of the best;
// --cache-kb 256 plans the bands of rows for a core of that cache; with --steps it prints
// where the time of one face detection goes, step by step, each against its own limit.
//
// The probes are compiled once per target, like the kernels they measure.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "bench/vision_bench.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>
#include <hwy/cache_control.h>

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

// Reads `in` once and writes `out` once, whole vectors, as fast as this core streams: the floor
// of a conversion of those bytes. With `bypass`, whole lines go straight to memory, as the
// conversion writes a turned picture.
uint32_t stream(const uint8_t* const* in, const size_t* inBytes, size_t inputs, uint8_t* out, size_t outBytes,
                bool bypass) {
  const hn::ScalableTag<uint8_t> d;
  using V = hn::Vec<decltype(d)>;
  const size_t n = hn::Lanes(d);
  V sum = hn::Zero(d);
  for (size_t k = 0; k < inputs; ++k) {
    V a = hn::Zero(d), b = hn::Zero(d);
    size_t i = 0;
    for (; i + 2 * n <= inBytes[k]; i += 2 * n) {
      a = hn::Xor(a, hn::LoadU(d, in[k] + i));
      b = hn::Xor(b, hn::LoadU(d, in[k] + i + n));
    }
    for (; i + n <= inBytes[k]; i += n) a = hn::Xor(a, hn::LoadU(d, in[k] + i));
    sum = hn::Xor(sum, hn::Xor(a, b));
  }
  const V value = hn::Add(sum, hn::Set(d, 1));
  size_t i = 0;
  if (bypass) {
    for (; i + n <= outBytes; i += n) hn::Stream(value, d, out + i);  // `out` starts on a line
    hwy::FlushStream();
  } else {
    for (; i + n <= outBytes; i += n) hn::Store(value, d, out + i);
  }
  return hn::GetLane(value);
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
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <time.h>
#include <vector>

#include "ai_service/card_liveness.h"
#include "ai_service/detector.h"
#include "ai_service/face_liveness.h"
#include "ai_service/model_source.h"
#include "platform/base/target_platform.h"
#include "runtime/cpu_features.h"
#include "runtime/graph.h"
#include "runtime/model_reader.h"
#include "runtime/row_bands.h"
#include "utils/image_utils.h"

namespace vision_bench {
HWY_EXPORT(probe);
HWY_EXPORT(stream);
}  // namespace vision_bench

using namespace vision;

namespace {

// Options of every interpreter made here: --cache-kb N plans the bands for a core with N KB of
// level-2 cache instead of this one's.
nnrt::InterpreterOptions planned;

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
  nnrt::Interpreter* interpreter = ModelSource::createInterpreter(path, planned, &error);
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

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The middle of the values (the mean of the two middle ones for an even count); 0 for none.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  const size_t mid = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid), values.end());
  if (values.size() % 2) return values[mid];
  return (values[mid] + *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid))) / 2;
}

// A measured piece of work beside the floor it is held against, measured right before or after
// it, pair by pair: a slow phase of the machine (a virtual machine's neighbours, a busy cache)
// moves both, so the median of the ratios of the pairs moves far less than the times themselves.
class PairedRatios {
 public:
  void add(Clock::duration work, Clock::duration floor) {
    work_.push_back(seconds(work));
    floor_.push_back(seconds(floor));
    ratio_.push_back(seconds(work) / seconds(floor));
  }
  double workMs() const { return median(work_) * 1e3; }
  double floorMs() const { return median(floor_) * 1e3; }
  double ratio() const { return median(ratio_); }

 private:
  std::vector<double> work_, floor_, ratio_;
};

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
std::unique_ptr<nnrt::Interpreter> plannedInterpreter(const QString& path, bool portable, benchmark::State& state,
                                                      nnrt::InterpreterOptions options = planned) {
  std::vector<uint8_t> bytes;
  QString error;
  std::string reason;
  std::unique_ptr<nnrt::Interpreter> interpreter;
  {
    // --target portable holds for the fast-path benchmarks too.
    const nnrt::PortableScope paths(portable || nnrt::portableOnly());
    if (ModelSource::readModel(path, &bytes, &error)) interpreter = nnrt::Interpreter::create(bytes, options, &reason);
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

// Inference alone (input copied in, the model run), with the fast paths or their portable twins,
// against the limit of its multiply-adds: the same operations of the target's widest
// multiply-add, timed beside each run (first every other time): x_limit is the median of the
// pairs' ratios, inference_ms and limit_ms the medians of each.
void inference(benchmark::State& state, const QString& path, bool portable) {
  const std::unique_ptr<nnrt::Interpreter> interpreter = plannedInterpreter(path, portable, state);
  if (!interpreter) return;
  const std::vector<float> input = variedInput(*interpreter);
  const double macs = multiplyAdds(path);
  const long rounds = std::max(1L, std::lround(macs * 2 / probe(1)));
  PairedRatios pairs;
  bool limitFirst = true;
  for (auto _ : state) {
    Clock::duration running{}, probing{};
    double flops = 0;
    for (int half = 0; half < 2; ++half) {
      const auto start = Clock::now();
      if ((half == 0) == limitFirst) {
        flops = probe(rounds);
        probing = Clock::now() - start;
      } else {
        runOnce(*interpreter, input);
        running = Clock::now() - start;
      }
    }
    pairs.add(running, Clock::duration(seconds(probing) * macs * 2 / flops));
    limitFirst = !limitFirst;
  }
  state.counters["MMAC"] = macs / 1e6;
  state.counters["inference_ms"] = pairs.workMs();
  state.counters["limit_ms"] = pairs.floorMs();
  state.counters["x_limit"] = pairs.ratio();
  state.SetLabel(portable || nnrt::portableOnly() ? "engine alone" : nnrt::targetName(nnrt::activeTarget()));
}

// Two interpreters of the detector run by run on the same input and core, each first every other
// time (the second of a pair runs a little slower): counters A_ms and B_ms (medians), and x_B,
// the median of the pairs' A / B.
void interleaved(benchmark::State& state, nnrt::Interpreter* a, nnrt::Interpreter* b, const std::string& aName,
                 const std::string& bName) {
  if (!a || !b) return;
  const std::vector<float> input = variedInput(*a);
  PairedRatios pairs;
  bool aFirst = true;
  for (auto _ : state) {
    nnrt::Interpreter* first = aFirst ? a : b;
    nnrt::Interpreter* second = aFirst ? b : a;
    const auto t0 = Clock::now();
    runOnce(*first, input);
    const auto t1 = Clock::now();
    runOnce(*second, input);
    const auto t2 = Clock::now();
    if (aFirst) pairs.add(t1 - t0, t2 - t1);
    else pairs.add(t2 - t1, t1 - t0);
    aFirst = !aFirst;
  }
  state.counters[aName + "_ms"] = pairs.workMs();
  state.counters[bName + "_ms"] = pairs.floorMs();
  state.counters["x_" + bName] = pairs.ratio();
  state.SetLabel(nnrt::targetName(nnrt::activeTarget()));
}

// The detector with the fast paths against the engine alone (the stock runtime's own kernels):
// x_engine = fast / engine.
void FaceDetectionAgainstEngine(benchmark::State& state) {
  const std::unique_ptr<nnrt::Interpreter> fast = plannedInterpreter(Detector::kModelPath, false, state);
  const std::unique_ptr<nnrt::Interpreter> engine = plannedInterpreter(Detector::kModelPath, true, state);
  interleaved(state, fast.get(), engine.get(), "fast", "engine");
}

// The hand steps on planes in passes over bands of rows against each over its whole tensor:
// x_whole = passes / whole steps.
void FaceDetectionPassesAgainstWholeSteps(benchmark::State& state) {
  const std::unique_ptr<nnrt::Interpreter> passes = plannedInterpreter(Detector::kModelPath, false, state);
  nnrt::InterpreterOptions wholeSteps = planned;
  wholeSteps.fuseSteps = false;
  const std::unique_ptr<nnrt::Interpreter> whole = plannedInterpreter(Detector::kModelPath, false, state, wholeSteps);
  interleaved(state, passes.get(), whole.get(), "passes", "whole");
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
  nnrt::Interpreter* faceModel = ModelSource::createInterpreter(FaceLiveness::kModelPath, planned, &error);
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
  state.counters["rest_ms"] = whole - detect;
  state.counters["rest_share"] = (whole - detect) / (detect / 2);  // of one detection
}

// Reading every byte of the frame's planes once and writing a picture's bytes once, the faster of
// ordinary stores and stores that bypass the caches: the floor of the conversion, on this core.
class FrameStream {
 public:
  explicit FrameStream(const CameraFrame& frame) : out_(static_cast<size_t>(frame.width) * frame.height * 4 + 64) {
    for (const CameraPlane& p : frame.planes) {
      in_.push_back(reinterpret_cast<const uint8_t*>(p.bytes.constData()));
      sizes_.push_back(static_cast<size_t>(p.bytes.size()));
    }
  }
  Clock::duration run() {
    uint8_t* out = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(out_.data()) + 63) & ~uintptr_t{63});
    Clock::duration best = Clock::duration::max();
    for (const bool bypass : {false, true}) {
      const auto start = Clock::now();
      benchmark::DoNotOptimize(HWY_DYNAMIC_DISPATCH(vision_bench::stream)(in_.data(), sizes_.data(), in_.size(), out,
                                                                          out_.size() - 64, bypass));
      best = std::min(best, Clock::now() - start);
    }
    return best;
  }
  double megabytes() const {
    size_t bytes = out_.size() - 64;
    for (size_t s : sizes_) bytes += s;
    return static_cast<double>(bytes) / 1e6;
  }

 private:
  std::vector<const uint8_t*> in_;
  std::vector<size_t> sizes_;
  std::vector<uint8_t> out_;
};

// The conversion and, run by run beside it, the stream of its bytes: x_stream is the median of
// the pairs' conversion / stream, conversion_ms and stream_ms the medians of each.
void conversion(benchmark::State& state, bool portable) {
  const CameraFrame frame = yuvFrame();
  CameraDescription camera;
  camera.sensorOrientation = 90;
  PlatformQuery::setCurrent(TargetPlatform::Android);
  const nnrt::PortableScope paths(portable || nnrt::portableOnly());
  FrameStream stream(frame);
  PairedRatios pairs;
  for (auto _ : state) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(ImageUtils::convertAndOrient(frame, camera));
    const Clock::duration converting = Clock::now() - start;
    pairs.add(converting, stream.run());
  }
  state.counters["conversion_ms"] = pairs.workMs();
  state.counters["stream_ms"] = pairs.floorMs();
  state.counters["stream_MB"] = stream.megabytes();
  state.counters["x_stream"] = pairs.ratio();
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

// Where the time of one face detection goes: the mean time of each step of the run, its share and
// its multiple of its own limit; with `whole`, each hand step over its whole tensor, not in passes.
int printStepProfile(bool whole) {
  std::vector<uint8_t> bytes;
  QString error;
  std::string reason;
  nnrt::InterpreterOptions options = planned;
  options.profileSteps = true;
  options.fuseSteps = !whole;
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
  std::printf("%8s %6s %8s  %s\n", "us", "share", "x_limit", "step");
  for (const nnrt::StepTime& s : interpreter->stepTimes()) {
    const double limit = static_cast<double>(s.multiplyAdds) * 2 / peakFlops() * 1e6;
    char ratio[16] = "-";
    if (limit > 0) std::snprintf(ratio, sizeof ratio, "%.2f", s.microseconds / limit);
    std::printf("%8.1f %5.1f%% %8s  %s\n", s.microseconds, 100 * s.microseconds / total, ratio, s.label.c_str());
  }
  return 0;
}

}  // namespace

#define VISION_BENCHMARK(name) \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)

VISION_BENCHMARK(PeakFp32OneCore);
VISION_BENCHMARK(FaceDetectionInference);
VISION_BENCHMARK(FaceDetectionInferencePortable);
VISION_BENCHMARK(FaceDetectionAgainstEngine);
VISION_BENCHMARK(FaceDetectionPassesAgainstWholeSteps);
VISION_BENCHMARK(FaceDetection256);
VISION_BENCHMARK(WholeFrameAnalysis1280x720);
VISION_BENCHMARK(FrameConversionAndRotation1280x720);
VISION_BENCHMARK(FrameConversionAndRotation1280x720Portable);
VISION_BENCHMARK(FaceOcclusionInference);
VISION_BENCHMARK(CardClassifierInference);
VISION_BENCHMARK(CardClassification);

namespace {

// Takes "--NAME VALUE" (or "--NAME=VALUE") out of the arguments; "" when absent.
std::string takeArgument(const std::string& option, int& argc, char** argv) {
  std::string value;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == option && i + 1 < argc) value = argv[++i];
    else if (arg.rfind(option + "=", 0) == 0) value = arg.substr(option.size() + 1);
    else argv[kept++] = argv[i];
  }
  argc = kept;
  return value;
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

// Chooses the target: one this processor runs, or "portable" for the portable twins; false when
// this processor cannot run it.
bool chooseTarget(const std::string& name) {
  if (name.empty()) return true;
  if (name == "portable") {
    nnrt::setPortableOnly(true);
    return true;
  }
  const std::optional<nnrt::SimdTarget> target = nnrt::findTarget(name);
  if (target && nnrt::useTarget(*target)) return true;
  std::string runnable;
  for (nnrt::SimdTarget t : nnrt::runnableTargets())
    runnable += " " + nnrt::targetName(t);
  std::fprintf(stderr, "vision_bench: no target \"%s\" on this processor; it runs:%s portable\n", name.c_str(),
               runnable.c_str());
  return false;
}

// The target in use, its vector width, the processor and the level-2 cache the bands are made for.
std::string describeTarget() {
  const nnrt::SimdTarget active = nnrt::activeTarget();
  const size_t cache = planned.cacheBytes ? planned.cacheBytes : nnrt::levelTwoCacheBytes();
  std::string d = nnrt::targetName(active) + " (" + std::to_string(nnrt::targetLanes(active)) + " floats a vector";
  return d + "), " + processorName() + ", bands for " + std::to_string(cache / 1024) + " KB of L2" +
         (planned.cacheBytes ? " (asked for)" : "");
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::string target = takeArgument("--target", argc, argv);
  const std::string cacheKb = takeArgument("--cache-kb", argc, argv);
  planned.cacheBytes = static_cast<size_t>(std::atoll(cacheKb.c_str())) * 1024;
  QGuiApplication app(argc, argv);
  if (!chooseTarget(target)) return 2;
  const std::string described = describeTarget();
  std::printf("vision_bench: target %s\n", described.c_str());
  if (argc > 1 && std::string(argv[1]) == "--steps") return printStepProfile(argc > 2 && std::string(argv[2]) == "whole");
  benchmark::AddCustomContext("target", described);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

#endif  // HWY_ONCE
