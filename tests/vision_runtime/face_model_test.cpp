/*
 * Runs the face model from disk through the interpreter and checks its shapes, its numbers and its
 * step labels. The expected numbers come from a reference executor, from the portable kernels and
 * from runs under other options. Each test reads the file and builds what it needs afresh. A test
 * that drives the interpreter itself goes through create, allocateTensors, writing the input,
 * invoke and copying the outputs, in that order; the comparisons across options go through
 * runRuntime.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "runtime/cpu_features.h"
#include "runtime/graph.h"
#include "runtime/interpreter.h"
#include "runtime/model_reader.h"
#include "runtime_test_support.h"
#include "support/simd_targets.h"
#include "runtime/tflite_format.h"

namespace nnrt {
namespace {

TEST(FaceModel, LoadsWithTheDocumentedInputAndOutputs) {
  const std::vector<uint8_t> bytes = readFile(faceModelPath());
  ASSERT_FALSE(bytes.empty()) << faceModelPath();
  std::string error;
  auto interpreter = Interpreter::create(bytes, {}, &error);
  ASSERT_TRUE(interpreter) << error;
  ASSERT_TRUE(interpreter->allocateTensors(&error)) << error;
  ASSERT_EQ(interpreter->inputCount(), 1);
  ASSERT_EQ(interpreter->outputCount(), 2);
  EXPECT_EQ(interpreter->input(0).dims, (std::vector<int>{1, 256, 256, 3}));
  EXPECT_EQ(interpreter->input(0).type, TensorType::Float32);
  EXPECT_EQ(interpreter->input(0).byteSize, 256u * 256 * 3 * 4);
  EXPECT_EQ(interpreter->output(0).dims, (std::vector<int>{1, 896, 16}));
  EXPECT_EQ(interpreter->output(1).dims, (std::vector<int>{1, 896, 1}));
}

TEST(FaceModel, GivesFiniteDeterministicOutputs) {
  std::string error;
  auto interpreter = Interpreter::create(readFile(faceModelPath()), {}, &error);
  ASSERT_TRUE(interpreter) << error;
  ASSERT_TRUE(interpreter->allocateTensors(&error)) << error;
  std::vector<float> input(256 * 256 * 3);
  // A fixed pattern from -1 to about 0.992: the remainder lies in 0 to 254, so i = 1 gives 7919 %
  // 255 = 14 and 14 / 127.5 - 1 = -0.89.
  for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<float>((i * 7919) % 255) / 127.5f - 1.0f;
  // The input is copied in again on each call, and the 14336 box values and 896 scores come back
  // as one vector, so one comparison covers both outputs.
  auto run = [&] {
    std::vector<float> boxes(896 * 16), scores(896);
    EXPECT_TRUE(interpreter->copyToInput(0, input.data(), input.size() * 4, &error)) << error;
    EXPECT_TRUE(interpreter->invoke(&error)) << error;
    EXPECT_TRUE(interpreter->copyFromOutput(0, boxes.data(), boxes.size() * 4, &error)) << error;
    EXPECT_TRUE(interpreter->copyFromOutput(1, scores.data(), scores.size() * 4, &error)) << error;
    boxes.insert(boxes.end(), scores.begin(), scores.end());
    return boxes;
  };
  const std::vector<float> first = run();
  // NaN is unequal to itself, so without this check a NaN would show up below as a difference
  // between two runs.
  for (float v : first) ASSERT_TRUE(std::isfinite(v));
  EXPECT_EQ(run(), first);
}

TEST(FaceModel, MatchesTheReferenceExecutor) {
  const std::vector<uint8_t> bytes = readFile(faceModelPath());
  ModelDef model;
  std::string error;
  ASSERT_TRUE(readModel(bytes.data(), bytes.size(), &model, &error)) << error;
  std::mt19937 rng(21);
  const std::vector<float> input = randomValues(256 * 256 * 3, rng);
  const auto expected = reference::run(model, {{{1, 256, 256, 3}, input}});
  ASSERT_EQ(expected.size(), 2u);
  // The portable twins of the hand kernels, forced in the same process, and the hand kernels of
  // every target give the same outputs.
  RuntimeRun portable;
  {
    // The scope lasts to the closing brace, so the runs under forEachTarget below are outside it.
    const PortableScope portableOnly(true);
    portable = runRuntime(bytes, {input});
  }
  ASSERT_TRUE(portable.ok) << portable.error;
  expectClose(portable.outputs[0], expected[0].values, "portable regressors");
  expectClose(portable.outputs[1], expected[1].values, "portable scores");
  testing::forEachTarget([&] {
    const RuntimeRun got = runRuntime(bytes, {input});
    ASSERT_TRUE(got.ok) << got.error;
    expectClose(got.outputs[0], expected[0].values, "regressors");
    expectClose(got.outputs[1], expected[1].values, "scores");
    // Two results can each be within tolerance of the reference and still lie up to twice that
    // apart, so the distance to the portable run is checked directly.
    expectClose(got.outputs[0], portable.outputs[0], "regressors against the portable twins");
    expectClose(got.outputs[1], portable.outputs[1], "scores against the portable twins");
    // The same row kernels run in passes over bands of rows or each over its whole tensor.
    const RuntimeRun whole = runRuntime(bytes, {input}, {.fuseSteps = false});
    ASSERT_TRUE(whole.ok) << whole.error;
    // Exact equality, unlike expectClose above: working in bands may change the order of the work
    // but not a single value.
    EXPECT_EQ(got.outputs, whole.outputs) << "passes against whole steps";
    const RuntimeRun narrow = runRuntime(bytes, {input}, {.cacheBytes = 256 << 10});
    ASSERT_TRUE(narrow.ok) << narrow.error;
    EXPECT_EQ(narrow.outputs, whole.outputs) << "bands for a core of 256 KB against whole steps";
  });
}

// Writing the input in place gives what copying it gives; a profiled run names every step.
TEST(FaceModel, InputInPlaceAndStepProfile) {
  const std::vector<uint8_t> bytes = readFile(faceModelPath());
  std::mt19937 rng(22);
  const std::vector<float> input = randomValues(256 * 256 * 3, rng);
  const RuntimeRun copied = runRuntime(bytes, {input});
  ASSERT_TRUE(copied.ok) << copied.error;
  InterpreterOptions options;
  options.profileSteps = true;
  // The row counts in the labels expected below go with this size, so changing one means checking
  // the other.
  options.cacheBytes = 1 << 20;  // the bands of a core of 1 MB, whatever this one has
  std::string error;
  auto interpreter = Interpreter::create(bytes, options, &error);
  ASSERT_TRUE(interpreter && interpreter->allocateTensors(&error)) << error;
  // The model has one input, so index 1 is out of range and gives null.
  EXPECT_EQ(interpreter->inputData(1), nullptr);
  float* in = interpreter->inputData(0);
  ASSERT_NE(in, nullptr);
  std::copy(input.begin(), input.end(), in);
  ASSERT_TRUE(interpreter->invoke(&error)) << error;
  std::vector<float> scores(896);
  ASSERT_TRUE(interpreter->copyFromOutput(1, scores.data(), scores.size() * 4, &error)) << error;
  // The two runs differ in cacheBytes and profiling as well as in how the input arrives, and the
  // scores must still be equal, with no tolerance.
  EXPECT_EQ(scores, copied.outputs[1]);

  const std::vector<StepTime> steps = interpreter->stepTimes();
  ASSERT_FALSE(steps.empty());
  // Without the hand kernels the whole network is one engine run; with them the first convolution
  // and the blocks of the two largest stages run in passes over bands of rows.
  const std::string first = fastPathsAllowed() ? "in bands of "
                                             : "CONV_2D 24 x 128 x 128, RELU 24 x 128 x 128, DEPTHWISE_CONV_2D";
  // rfind from position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(steps.front().label.rfind(first, 0), 0u) << steps.front().label;
  EXPECT_EQ(steps.back().label, "CONCATENATION by hand");
  if (fastPathsAllowed()) {
    EXPECT_EQ(steps.front().label,
              "in bands of 2 rows by hand: convolution 5x5 to 24 x 128 x 128, 7 x residual block 24 x 128 x 128, "
              "halving block 24 to 24 x 64 x 64, on planes, to planes");
    EXPECT_EQ(steps[1].label, "in bands of 10 rows by hand: 7 x residual block 24 x 64 x 64, on planes, to pixels");
  }
  // One step may cover many operators, so the sum shows that grouping neither loses nor double
  // counts work: it must equal the graph's own total, tested below.
  uint64_t multiplyAdds = 0;
  for (const StepTime& s : steps) {
    EXPECT_GE(s.microseconds, 0.0) << s.label;
    multiplyAdds += s.multiplyAdds;
  }
  EXPECT_EQ(multiplyAdds, 188749824u);
  EXPECT_TRUE(Interpreter::create(bytes, {}, &error)->stepTimes().empty());
}

TEST(FaceModel, WeightsAreFloat16AndItsSizeIsKnown) {
  const std::vector<uint8_t> bytes = readFile(faceModelPath());
  ModelDef model;
  Graph graph;
  std::string error;
  ASSERT_TRUE(readModel(bytes.data(), bytes.size(), &model, &error)) << error;
  ASSERT_TRUE(buildGraph(model, &graph, &error)) << error;
  size_t dequantize = 0;
  for (const OperatorDef& op : model.operators) dequantize += op.builtinCode == format::kDequantize;
  // The graph must have fewer nodes than the model has operators by exactly the number of
  // DEQUANTIZE operators: 3 operators with one DEQUANTIZE among them would leave 2 nodes.
  EXPECT_EQ(dequantize, model.operators.size() - graph.nodes.size());
  EXPECT_GT(dequantize, 100u);
  EXPECT_EQ(graph.multiplyAdds, 188749824u);
}

}  // namespace
}  // namespace nnrt
