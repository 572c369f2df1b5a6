#include <gtest/gtest.h>

#include <random>

#include "runtime/graph.h"
#include "runtime/model_reader.h"
#include "runtime_test_support.h"

// Random graphs, then randomly rewired: whatever the loader accepts must run and give what the
// reference gives; everything else is refused with a reason. The engine aborts the process on
// graph shapes it does not expect, so an abort here is a shape the graph check let through.
namespace nnrt {
namespace {

namespace f = format;
using Shape = std::vector<int32_t>;

const Shape kPicture{1, 4, 4, 2};

// A chain of operators over [1,4,4,2] tensors, each reading earlier ones, with every kind of
// step boundary the interpreter knows (engine runs, hand operators, hand residual blocks).
ModelDef randomGraph(std::mt19937& rng) {
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  ModelBuilder b;
  std::vector<int> data{b.addInput("x", kPicture)};
  if (pick(3) == 0) data.push_back(b.addInput("y", kPicture));
  OpParams unit;
  unit.strideH = unit.strideW = 1;
  const size_t operators = 1 + pick(6);
  for (size_t i = 0; i < operators; ++i) {
    const int a = data[pick(data.size())];
    const int c = data[pick(data.size())];
    int t = -1;
    switch (pick(9)) {
      case 0: t = b.addOperator(f::kRelu, {a}, kPicture); break;
      case 1: t = b.addOperator(f::kAdd, {a, c}, kPicture); break;
      case 2: t = b.addOperator(f::kMul, {a, c}, kPicture); break;
      case 3:
        t = b.addOperator(f::kConv2D, {a, b.addConstant("w", {2, 1, 1, 2}, {0.5f, -1, 1, 0.25f})}, kPicture, unit);
        break;
      case 4:
        t = b.addOperator(f::kDepthwiseConv2D, {a, b.addConstant("w", {1, 3, 3, 2}, randomValues(18, rng), true)},
                          kPicture, unit);
        break;
      case 5: {  // a hand step between engine runs
        OpParams p;
        p.axis = 3;
        const int joined = b.addOperator(f::kConcatenation, {a, c}, {1, 4, 4, 4}, p);
        t = b.addOperator(f::kConv2D, {joined, b.addConstant("w", {2, 1, 1, 4}, randomValues(8, rng))}, kPicture, unit);
        break;
      }
      case 6: {  // a residual block, which may run by hand
        const int d = b.addOperator(f::kDepthwiseConv2D, {a, b.addConstant("wd", {1, 3, 3, 2}, randomValues(18, rng))},
                                    kPicture, unit);
        const int p = b.addOperator(f::kConv2D, {d, b.addConstant("wp", {2, 1, 1, 2}, randomValues(4, rng))}, kPicture,
                                    unit);
        t = b.addOperator(f::kRelu, {b.addOperator(f::kAdd, {a, p}, kPicture)}, kPicture);
        break;
      }
      case 7: {
        OpParams p;
        p.keepDims = true;
        const int mean = b.addOperator(f::kMean, {a, b.addIntConstant("axes", {1}, {3})}, {1, 4, 4, 1}, p);
        t = b.addOperator(f::kAdd, {c, mean}, kPicture);
        break;
      }
      default: {
        OpParams p;
        p.beta = pick(2) ? 1.0f : 0.5f;
        t = b.addOperator(f::kSoftmax, {a}, kPicture, p);
        break;
      }
    }
    data.push_back(t);
  }
  ModelDef m = b.model();
  // Every result that nothing reads is an output, and so is now and then one that is read.
  std::vector<bool> read(m.tensors.size(), false);
  for (const OperatorDef& op : m.operators)
    for (int32_t t : op.inputs) read[static_cast<size_t>(t)] = true;
  for (int t : data)
    if (!read[static_cast<size_t>(t)] && t >= static_cast<int>(m.inputs.size())) m.outputs.push_back(t);
  if (pick(3) == 0) m.outputs.push_back(data[pick(data.size())]);
  // Rewiring: any tensor as an operator's input or output, or as a further model input or output.
  for (size_t i = pick(4); i > 0; --i) {
    OperatorDef& op = m.operators[pick(m.operators.size())];
    const int t = static_cast<int>(pick(m.tensors.size()));
    switch (pick(4)) {
      case 0: op.inputs[pick(op.inputs.size())] = t; break;
      case 1: op.outputs[0] = t; break;
      case 2: m.inputs.push_back(t); break;
      default: m.outputs.push_back(t); break;
    }
  }
  if (pick(4) == 0) std::swap(m.operators[pick(m.operators.size())], m.operators[pick(m.operators.size())]);
  return m;
}

// Loads and runs `m`; when it loads, its outputs must be the reference's.
bool loadsAndMatches(const ModelDef& m, std::mt19937& rng, const std::string& label) {
  const std::vector<uint8_t> bytes = writeModel(m);
  std::string error;
  if (!Interpreter::create(bytes, {}, &error)) {
    EXPECT_FALSE(error.empty()) << label;
    return false;
  }
  std::vector<std::vector<float>> inputs;
  std::vector<reference::Tensor> refInputs;
  for (int32_t t : m.inputs) {
    const Shape& shape = m.tensors[static_cast<size_t>(t)].shape;
    inputs.push_back(randomValues(elementCount(shape), rng));
    refInputs.push_back({shape, inputs.back()});
  }
  const RuntimeRun got = runRuntime(bytes, inputs);
  EXPECT_TRUE(got.ok) << label << ": " << got.error;
  if (!got.ok) return true;
  const std::vector<reference::Tensor> expected = reference::run(m, refInputs);
  EXPECT_EQ(got.outputs.size(), expected.size()) << label;
  for (size_t i = 0; i < std::min(got.outputs.size(), expected.size()); ++i)
    expectClose(got.outputs[i], expected[i].values, label + " output " + std::to_string(i), 1e-3);
  return true;
}

TEST(GraphFuzz, RewiredGraphsRunCorrectlyOrAreRefused) {
  std::mt19937 rng(2024);
  int accepted = 0;
  const int graphs = scaledCount(20000);
  for (int i = 0; i < graphs && !HasFailure(); ++i)
    accepted += loadsAndMatches(randomGraph(rng), rng, "graph " + std::to_string(i));
  // Both sides are exercised: most wirings are sound, many are not.
  EXPECT_GT(accepted, graphs / 10);
  EXPECT_LT(accepted, graphs);
}

// Shapes the fuzzing found, one each, with the reason given.
TEST(GraphFuzz, GraphShapesTheEngineCannotTakeAreRefused) {
  auto chain = [] {
    ModelBuilder b;
    const int x = b.addInput("x", kPicture);
    const int r = b.addOperator(f::kRelu, {x}, kPicture, {}, "r");
    b.markOutput(b.addOperator(f::kRelu6, {r}, kPicture, {}, "s"));
    return b.model();
  };
  struct Case {
    const char* name;
    void (*damage)(ModelDef&);
    const char* reason;
  };
  const Case cases[] = {
      {"output is the input", [](ModelDef& m) { m.outputs = {0}; }, "is also a model input"},
      {"input among the outputs", [](ModelDef& m) { m.outputs.push_back(0); }, "is also a model input"},
      {"result nobody reads", [](ModelDef& m) { m.outputs = {1}; }, "which nothing reads"},
      {"operator writes its own input", [](ModelDef& m) { m.operators[1].outputs = {1}; }, "already holds a value"},
      {"tensor written twice", [](ModelDef& m) { m.operators[1].outputs = {1}; m.operators[1].inputs = {0}; },
       "already holds a value"},
      {"cycle", [](ModelDef& m) { m.operators[0].inputs = {2}; }, "before any operator has computed it"},
      {"output never written", [](ModelDef& m) { m.operators.pop_back(); m.outputs = {1, 2}; }, "never computed"},
      {"computed tensor fed back as input", [](ModelDef& m) { m.inputs.push_back(2); }, "already holds a value"},
  };
  for (const Case& c : cases) {
    ModelDef m = chain();
    c.damage(m);
    std::string error;
    EXPECT_FALSE(Interpreter::create(writeModel(m), {}, &error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": got \"" << error << "\"";
  }
}

}  // namespace
}  // namespace nnrt
