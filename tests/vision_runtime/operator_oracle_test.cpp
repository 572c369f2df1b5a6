#include <gtest/gtest.h>

#include <algorithm>

#include "runtime/cpu_features.h"
#include "runtime_test_support.h"
#include "support/simd_targets.h"

// Each supported operator on small random models with odd sizes, compared with the reference.
namespace nnrt {
namespace {

namespace f = format;
using testing::forEachTarget;
using Shape = std::vector<int32_t>;

int8_t kSame = f::kPaddingSame, kValid = f::kPaddingValid;

int addOp(ModelBuilder& b, int32_t code, const std::vector<int>& inputs, const OpParams& p,
          const std::vector<std::vector<int32_t>>& ints = {}) {
  std::vector<Shape> shapes;
  for (int t : inputs) shapes.push_back(b.model().tensors[static_cast<size_t>(t)].shape);
  return b.addOperator(code, inputs, reference::outputShape(code, p, shapes, ints), p);
}

struct ConvCase {
  const char* name;
  int h, w, inC, outC, kh, kw, stride, dilation;
  int8_t padding;
  int8_t activation;
  bool bias;
  bool float16;
  int groups;
};

TEST(OperatorOracle, Conv2D) {
  const ConvCase cases[] = {
      {"3x3 same", 7, 9, 3, 5, 3, 3, 1, 1, kSame, f::kActNone, true, false, 1},
      {"3x3 same stride 2 odd", 9, 7, 4, 6, 3, 3, 2, 1, kSame, f::kActRelu, true, false, 1},
      {"5x5 valid stride 2", 13, 11, 3, 8, 5, 5, 2, 1, kValid, f::kActNone, true, false, 1},
      {"1x1 pointwise", 6, 5, 17, 9, 1, 1, 1, 1, kValid, f::kActRelu6, true, true, 1},
      {"2x2 same even kernel", 6, 7, 3, 4, 2, 2, 1, 1, kSame, f::kActReluN1To1, false, false, 1},
      {"3x2 stride 3 no bias", 10, 8, 2, 3, 3, 2, 3, 1, kSame, f::kActNone, false, false, 1},
      {"dilation 2", 11, 10, 3, 4, 3, 3, 1, 2, kSame, f::kActNone, true, false, 1},
      {"dilation 2 valid", 11, 10, 3, 4, 3, 3, 1, 2, kValid, f::kActRelu, true, true, 1},
      {"grouped", 6, 6, 8, 6, 3, 3, 1, 1, kSame, f::kActNone, true, false, 2},
      {"kernel as large as input", 5, 5, 2, 3, 5, 5, 1, 1, kValid, f::kActNone, true, false, 1},
  };
  uint32_t seed = 10;
  for (const ConvCase& c : cases) {
    std::mt19937 rng(seed++);
    ModelBuilder b;
    const int x = b.addInput("x", {1, c.h, c.w, c.inC});
    const int filterC = c.inC / c.groups;
    const int w = b.addConstant("w", {c.outC, c.kh, c.kw, filterC},
                                randomValues(static_cast<size_t>(c.outC * c.kh * c.kw * filterC), rng), c.float16);
    std::vector<int> inputs{x, w};
    if (c.bias) inputs.push_back(b.addConstant("b", {c.outC}, randomValues(static_cast<size_t>(c.outC), rng), c.float16));
    OpParams p;
    p.padding = c.padding;
    p.strideH = p.strideW = c.stride;
    p.dilationH = p.dilationW = c.dilation;
    p.activation = c.activation;
    b.markOutput(addOp(b, f::kConv2D, inputs, p));
    // Few input channels and a window larger than a pixel: the hand convolution on pixels.
    forEachTarget([&] { expectMatchesReference(b, c.name, seed); });
  }
}

struct DepthwiseCase {
  const char* name;
  int h, w, c, multiplier, kh, kw, strideH, strideW, dilation;
  int8_t padding;
  int8_t activation;
};

TEST(OperatorOracle, DepthwiseConv2D) {
  const DepthwiseCase cases[] = {
      {"3x3 same", 9, 7, 5, 1, 3, 3, 1, 1, 1, kSame, f::kActNone},
      {"5x5 same stride 2", 11, 13, 6, 1, 5, 5, 2, 2, 1, kSame, f::kActRelu},
      {"multiplier 2", 7, 7, 3, 2, 3, 3, 1, 1, 1, kSame, f::kActRelu6},
      {"multiplier 3 valid", 8, 9, 2, 3, 3, 3, 1, 1, 1, kValid, f::kActNone},
      {"unequal strides", 10, 9, 4, 1, 3, 3, 2, 1, 1, kSame, f::kActReluN1To1},
      {"dilation 2", 9, 9, 3, 1, 3, 3, 1, 1, 2, kSame, f::kActNone},
      {"single channel 1x1 input", 1, 1, 1, 4, 3, 3, 1, 1, 1, kSame, f::kActNone},
  };
  uint32_t seed = 100;
  for (const DepthwiseCase& c : cases) {
    std::mt19937 rng(seed++);
    ModelBuilder b;
    const int x = b.addInput("x", {1, c.h, c.w, c.c});
    const int outC = c.c * c.multiplier;
    const int w = b.addConstant("w", {1, c.kh, c.kw, outC}, randomValues(static_cast<size_t>(c.kh * c.kw * outC), rng));
    const int bias = b.addConstant("b", {outC}, randomValues(static_cast<size_t>(outC), rng));
    OpParams p;
    p.padding = c.padding;
    p.strideH = c.strideH;
    p.strideW = c.strideW;
    p.dilationH = p.dilationW = c.dilation;
    p.depthMultiplier = c.multiplier;
    p.activation = c.activation;
    b.markOutput(addOp(b, f::kDepthwiseConv2D, {x, w, bias}, p));
    expectMatchesReference(b, c.name, seed);
  }
}

struct PoolCase {
  const char* name;
  int32_t code;
  int h, w, c, fh, fw, sh, sw;
  int8_t padding;
  int8_t activation;
};

TEST(OperatorOracle, Pooling) {
  const PoolCase cases[] = {
      {"max 2x2 stride 2", f::kMaxPool2D, 8, 8, 3, 2, 2, 2, 2, kValid, f::kActNone},
      {"max 3x3 same odd", f::kMaxPool2D, 7, 9, 4, 3, 3, 2, 2, kSame, f::kActRelu},
      {"max 2x2 same odd input", f::kMaxPool2D, 7, 5, 2, 2, 2, 2, 2, kSame, f::kActNone},
      {"average 3x3 same excludes padding", f::kAveragePool2D, 7, 6, 3, 3, 3, 1, 1, kSame, f::kActNone},
      {"average 2x3 valid stride 2", f::kAveragePool2D, 9, 11, 5, 2, 3, 2, 2, kValid, f::kActRelu6},
      {"average whole picture", f::kAveragePool2D, 6, 10, 3, 6, 10, 1, 1, kValid, f::kActNone},
      {"average bands", f::kAveragePool2D, 12, 8, 3, 3, 8, 3, 8, kValid, f::kActNone},
      {"1x1 pooling is identity", f::kMaxPool2D, 5, 5, 2, 1, 1, 1, 1, kValid, f::kActReluN1To1},
  };
  uint32_t seed = 200;
  for (const PoolCase& c : cases) {
    ModelBuilder b;
    const int x = b.addInput("x", {1, c.h, c.w, c.c});
    OpParams p;
    p.padding = c.padding;
    p.filterH = c.fh;
    p.filterW = c.fw;
    p.strideH = c.sh;
    p.strideW = c.sw;
    p.activation = c.activation;
    b.markOutput(addOp(b, c.code, {x}, p));
    expectMatchesReference(b, c.name, seed++);
  }
}

struct BinaryCase {
  const char* name;
  int32_t code;
  Shape a, b;
  bool constantB;
  int8_t activation;
};

TEST(OperatorOracle, AddAndMul) {
  const BinaryCase cases[] = {
      {"add same shape", f::kAdd, {1, 5, 7, 3}, {1, 5, 7, 3}, false, f::kActNone},
      {"add relu", f::kAdd, {1, 4, 3, 6}, {1, 4, 3, 6}, false, f::kActRelu},
      {"add channel broadcast constant", f::kAdd, {1, 3, 5, 4}, {4}, true, f::kActRelu6},
      {"mul same shape", f::kMul, {2, 3, 5}, {2, 3, 5}, false, f::kActNone},
      {"mul broadcast rows", f::kMul, {1, 4, 1, 3}, {1, 1, 5, 3}, false, f::kActReluN1To1},
      {"mul by constant scalar", f::kMul, {1, 3, 3, 2}, {1}, true, f::kActNone},
  };
  uint32_t seed = 300;
  for (const BinaryCase& c : cases) {
    std::mt19937 rng(seed++);
    ModelBuilder b;
    const int x = b.addInput("a", c.a);
    const int y = c.constantB ? b.addConstant("b", c.b, randomValues(elementCount(c.b), rng)) : b.addInput("b", c.b);
    OpParams p;
    p.activation = c.activation;
    b.markOutput(addOp(b, c.code, {x, y}, p));
    expectMatchesReference(b, c.name, seed);
  }
}

TEST(OperatorOracle, Activations) {
  const std::pair<int32_t, Shape> cases[] = {
      {f::kRelu, {1, 5, 3, 7}},     {f::kRelu6, {2, 9}},        {f::kReluN1To1, {1, 3, 3, 5}},
      {f::kLogistic, {1, 7, 5, 3}}, {f::kHardSwish, {1, 4, 4, 9}}, {f::kLogistic, {13}},
  };
  uint32_t seed = 400;
  for (const auto& [code, shape] : cases) {
    ModelBuilder b;
    const int x = b.addInput("x", shape);
    b.markOutput(addOp(b, code, {x}, {}));
    // Inputs span -3..3, so relu6 and hard-swish see both their bends.
    expectMatchesReference(b, f::builtinOpName(code), seed++);
  }
}

struct MeanCase {
  const char* name;
  Shape shape;
  std::vector<int32_t> axes;
  bool keepDims;
};

TEST(OperatorOracle, Mean) {
  const MeanCase cases[] = {
      {"height and width kept", {1, 7, 9, 3}, {1, 2}, true},
      {"height and width dropped", {2, 5, 6, 4}, {2, 1}, false},
      {"channels", {1, 3, 4, 5}, {3}, true},
      {"negative axis", {1, 3, 4, 5}, {-1, 1}, false},
      {"rank 2", {6, 7}, {0}, false},
  };
  for (const MeanCase& c : cases) {
    ModelBuilder b;
    const int x = b.addInput("x", c.shape);
    const int axes = b.addIntConstant("axes", {static_cast<int32_t>(c.axes.size())}, c.axes);
    OpParams p;
    p.keepDims = c.keepDims;
    b.markOutput(addOp(b, f::kMean, {x, axes}, p, {{}, c.axes}));
    expectMatchesReference(b, c.name);
  }
}

TEST(OperatorOracle, PadReshapeConcatenation) {
  {
    ModelBuilder b;
    const int x = b.addInput("x", {1, 5, 4, 3});
    const std::vector<int32_t> pads{0, 0, 1, 2, 0, 3, 0, 5};
    const int padding = b.addIntConstant("pads", {4, 2}, pads);
    b.markOutput(addOp(b, f::kPad, {x, padding}, {}, {{}, pads}));
    expectMatchesReference(b, "pad spatial and channels");
  }
  {
    ModelBuilder b;
    const int x = b.addInput("x", {1, 4, 6, 3});
    OpParams p;
    p.newShape = {1, 24, 3};
    const int shape = b.addIntConstant("shape", {3}, p.newShape);
    b.markOutput(b.addOperator(f::kReshape, {x, shape}, {1, 24, 3}, p));
    expectMatchesReference(b, "reshape");
  }
  const std::tuple<const char*, std::vector<Shape>, int, int8_t> concatCases[] = {
      {"axis 1 of rank 3", {{1, 5, 4}, {1, 3, 4}}, 1, f::kActNone},
      {"channels of three", {{1, 3, 3, 2}, {1, 3, 3, 5}, {1, 3, 3, 1}}, 3, f::kActRelu},
      {"negative axis", {{2, 3}, {2, 4}}, -1, f::kActNone},
      {"outer axis", {{2, 3}, {1, 3}}, 0, f::kActRelu6},
  };
  for (const auto& [name, shapes, axis, act] : concatCases) {
    ModelBuilder b;
    std::vector<int> inputs;
    for (const Shape& s : shapes) inputs.push_back(b.addInput("x", s));
    OpParams p;
    p.axis = axis;
    p.activation = act;
    b.markOutput(addOp(b, f::kConcatenation, inputs, p));
    expectMatchesReference(b, name);
  }
}

struct FullyConnectedCase {
  const char* name;
  Shape input;
  int units;
  bool keepNumDims, bias;
  int8_t activation;
};

TEST(OperatorOracle, FullyConnectedAndSoftmax) {
  const FullyConnectedCase cases[] = {
      {"vector", {1, 12}, 5, false, true, f::kActNone},
      {"flattens an image", {1, 2, 1, 6}, 26, false, true, f::kActRelu},
      {"batch of rows", {3, 7}, 4, false, false, f::kActRelu6},
      {"keeps dimensions", {2, 3, 5}, 4, true, true, f::kActNone},
  };
  uint32_t seed = 500;
  for (const FullyConnectedCase& c : cases) {
    std::mt19937 rng(seed++);
    ModelBuilder b;
    const int x = b.addInput("x", c.input);
    // Without keep_num_dims the first dimension is the batch and the rest is flattened.
    const int inDepth =
        c.keepNumDims ? c.input.back() : static_cast<int>(elementCount(c.input) / static_cast<size_t>(c.input[0]));
    const int w = b.addConstant("w", {c.units, inDepth}, randomValues(static_cast<size_t>(c.units * inDepth), rng));
    std::vector<int> inputs{x, w};
    if (c.bias) inputs.push_back(b.addConstant("b", {c.units}, randomValues(static_cast<size_t>(c.units), rng)));
    OpParams p;
    p.keepNumDims = c.keepNumDims;
    p.activation = c.activation;
    b.markOutput(addOp(b, f::kFullyConnected, inputs, p));
    expectMatchesReference(b, c.name, seed);
  }
  const std::tuple<const char*, Shape, float> softmaxCases[] = {
      {"beta 1", {1, 26}, 1.0f}, {"rows", {4, 5}, 1.0f}, {"beta 0.5 by hand", {2, 7}, 0.5f}, {"rank 4", {1, 2, 3, 5}, 1.0f}};
  for (const auto& [name, shape, beta] : softmaxCases) {
    ModelBuilder b;
    const int x = b.addInput("x", shape);
    OpParams p;
    p.beta = beta;
    b.markOutput(addOp(b, f::kSoftmax, {x}, p));
    expectMatchesReference(b, name);
  }
}

struct ResizeCase {
  const char* name;
  int h, w, c, outH, outW;
  bool alignCorners, halfPixel;
};

TEST(OperatorOracle, ResizeBilinear) {
  const ResizeCase cases[] = {
      {"upscale legacy", 4, 5, 3, 9, 7, false, false},
      {"upscale half pixel", 4, 5, 3, 9, 7, false, true},
      {"upscale align corners", 4, 5, 2, 8, 11, true, false},
      {"downscale half pixel", 9, 8, 3, 4, 3, false, true},
      {"downscale legacy", 9, 8, 3, 4, 3, false, false},
  };
  for (const ResizeCase& c : cases) {
    ModelBuilder b;
    const int x = b.addInput("x", {1, c.h, c.w, c.c});
    const int size = b.addIntConstant("size", {2}, {c.outH, c.outW});
    OpParams p;
    p.alignCorners = c.alignCorners;
    p.halfPixelCenters = c.halfPixel;
    b.markOutput(addOp(b, f::kResizeBilinear, {x, size}, p, {{}, {c.outH, c.outW}}));
    expectMatchesReference(b, c.name);
  }
}

// Several operators in a row, with float16 weights and a concatenation in the middle, so that
// the graph runs as engine steps with a hand step between them.
TEST(OperatorOracle, ChainAcrossSeveralSteps) {
  std::mt19937 rng(600);
  ModelBuilder b;
  const int x = b.addInput("x", {1, 11, 9, 3});
  OpParams conv;
  conv.padding = kSame;
  conv.strideH = conv.strideW = 2;
  conv.activation = f::kActRelu;
  const int w1 = b.addConstant("w1", {8, 3, 3, 3}, randomValues(8 * 27, rng), true);
  const int b1 = b.addConstant("b1", {8}, randomValues(8, rng), true);
  const int c1 = addOp(b, f::kConv2D, {x, w1, b1}, conv);
  OpParams dw;
  dw.padding = kSame;
  dw.strideH = dw.strideW = 1;
  dw.depthMultiplier = 1;
  const int wd = b.addConstant("wd", {1, 3, 3, 8}, randomValues(72, rng), true);
  const int d1 = addOp(b, f::kDepthwiseConv2D, {c1, wd}, dw);
  const int sum = addOp(b, f::kAdd, {c1, d1}, {});
  const int r = addOp(b, f::kRelu6, {sum}, {});
  OpParams cat;
  cat.axis = 3;
  const int joined = addOp(b, f::kConcatenation, {r, c1}, cat);
  OpParams pool;
  pool.padding = kSame;
  pool.filterH = pool.filterW = 2;
  pool.strideH = pool.strideW = 2;
  const int pooled = addOp(b, f::kMaxPool2D, {joined}, pool);
  const int axes = b.addIntConstant("axes", {2}, {1, 2});
  OpParams mean;
  mean.keepDims = false;
  const int m = addOp(b, f::kMean, {pooled, axes}, mean, {{}, {1, 2}});
  const int wf = b.addConstant("wf", {5, 16}, randomValues(80, rng), true);
  const int fc = addOp(b, f::kFullyConnected, {m, wf}, {});
  OpParams sm;
  sm.beta = 1.0f;
  b.markOutput(addOp(b, f::kSoftmax, {fc}, sm));
  b.markOutput(pooled);  // an intermediate tensor may be an output too
  expectMatchesReference(b, "chain");
}

TEST(OperatorOracle, MoreThreadsGiveTheSameResult) {
  std::mt19937 rng(700);
  ModelBuilder b;
  const int x = b.addInput("x", {1, 32, 32, 8});
  OpParams conv;
  conv.padding = kSame;
  conv.strideH = conv.strideW = 1;
  const int w = b.addConstant("w", {16, 3, 3, 8}, randomValues(16 * 72, rng));
  b.markOutput(addOp(b, f::kConv2D, {x, w}, conv));
  const std::vector<float> input = randomValues(32 * 32 * 8, rng);
  const RuntimeRun one = runRuntime(b.bytes(), {input});
  const RuntimeRun four = runRuntime(b.bytes(), {input}, {.numThreads = 4});
  ASSERT_TRUE(one.ok && four.ok) << one.error << four.error;
  expectClose(four.outputs[0], one.outputs[0], "four threads", 1e-5);
}

}  // namespace
}  // namespace nnrt

namespace nnrt {
namespace {

struct ResidualCase {
  const char* name;
  int batch, h, w, c;
  int8_t addActivation;
  int32_t trailing;  // activation operator after the addition, 0 for none
  bool swapAddInputs;
  bool bias;
  bool float16;
  bool shareIntermediate;  // the depthwise result is also a model output
};

// Depthwise 3x3, pointwise convolution and a residual addition in a row: every channel count,
// size and variant gives what the reference gives.
TEST(OperatorOracle, ResidualBlock) {
  const ResidualCase cases[] = {
      {"24 channels relu", 1, 12, 13, 24, f::kActNone, f::kRelu, false, true, true, false},
      {"1 channel", 1, 5, 4, 1, f::kActNone, f::kRelu, false, true, false, false},
      {"16 channels swapped", 1, 7, 9, 16, f::kActNone, f::kRelu, true, true, false, false},
      {"48 channels relu6", 1, 6, 19, 48, f::kActNone, f::kRelu6, false, false, false, false},
      {"96 channels", 1, 4, 11, 96, f::kActNone, f::kRelu, false, true, true, false},
      {"40 channels fused act", 1, 3, 3, 40, f::kActReluN1To1, 0, false, true, false, false},
      {"128 channels", 1, 2, 5, 128, f::kActNone, 0, false, true, false, false},
      {"130 channels", 1, 3, 4, 130, f::kActNone, f::kRelu, false, true, false, false},
      {"one pixel", 1, 1, 1, 24, f::kActNone, f::kRelu, false, true, false, false},
      {"one row", 1, 1, 17, 8, f::kActNone, f::kRelu, false, true, false, false},
      {"one column", 1, 9, 1, 8, f::kActNone, f::kRelu, false, true, false, false},
      {"batch of two", 2, 5, 6, 24, f::kActNone, f::kRelu, false, true, false, false},
      {"add act then relu", 1, 5, 6, 24, f::kActRelu6, f::kRelu, false, true, false, false},
      {"shared intermediate", 1, 6, 7, 24, f::kActNone, f::kRelu, false, true, false, true},
  };
  uint32_t seed = 800;
  for (const ResidualCase& c : cases) {
    std::mt19937 rng(seed++);
    ModelBuilder b;
    const int x = b.addInput("x", {c.batch, c.h, c.w, c.c});
    OpParams dw;
    dw.padding = kSame;
    dw.strideH = dw.strideW = 1;
    dw.depthMultiplier = 1;
    std::vector<int> dwInputs{x, b.addConstant("wd", {1, 3, 3, c.c}, randomValues(9 * c.c, rng), c.float16)};
    if (c.bias) dwInputs.push_back(b.addConstant("bd", {c.c}, randomValues(c.c, rng), c.float16));
    const int d = addOp(b, f::kDepthwiseConv2D, dwInputs, dw);
    OpParams pw;
    pw.padding = kValid;
    pw.strideH = pw.strideW = 1;
    std::vector<int> pwInputs{d, b.addConstant("wp", {c.c, 1, 1, c.c}, randomValues(c.c * c.c, rng), c.float16)};
    if (c.bias) pwInputs.push_back(b.addConstant("bp", {c.c}, randomValues(c.c, rng), c.float16));
    const int p = addOp(b, f::kConv2D, pwInputs, pw);
    OpParams add;
    add.activation = c.addActivation;
    int out = addOp(b, f::kAdd, c.swapAddInputs ? std::vector<int>{p, x} : std::vector<int>{x, p}, add);
    if (c.trailing) out = addOp(b, c.trailing, {out}, {});
    b.markOutput(out);
    if (c.shareIntermediate) b.markOutput(d);
    forEachTarget([&] { expectMatchesReference(b, c.name, seed); });
  }
}

// The steps of one run of the model, with their labels; none when it does not run. Unless
// `options` say otherwise, every hand step runs on its own, not in a pass over bands of rows.
std::vector<StepTime> profiledSteps(ModelBuilder& b, InterpreterOptions options = {.fuseSteps = false}) {
  options.profileSteps = true;
  std::string error;
  auto interpreter = Interpreter::create(b.bytes(), options, &error);
  const bool ran = interpreter && interpreter->allocateTensors(&error) && interpreter->invoke(&error);
  EXPECT_TRUE(ran) << error;
  return ran ? interpreter->stepTimes() : std::vector<StepTime>{};
}

// clamp(x + conv1x1(depthwise3x3(x))) with random float16 weights, as the detector writes it.
int addResidualBlock(ModelBuilder& b, int x, int channels, std::mt19937& rng, int8_t addActivation = f::kActNone,
                     int32_t trailing = f::kRelu) {
  OpParams dw;
  dw.padding = kSame;
  dw.strideH = dw.strideW = 1;
  dw.depthMultiplier = 1;
  OpParams pw;
  pw.padding = kValid;
  pw.strideH = pw.strideW = 1;
  OpParams add;
  add.activation = addActivation;
  const int c = channels;
  const int d = addOp(b, f::kDepthwiseConv2D,
                      {x, b.addConstant("wd", {1, 3, 3, c}, randomValues(9 * c, rng), true),
                       b.addConstant("bd", {c}, randomValues(c, rng), true)},
                      dw);
  const int p = addOp(b, f::kConv2D,
                      {d, b.addConstant("wp", {c, 1, 1, c}, randomValues(c * c, rng, -0.3f, 0.3f), true),
                       b.addConstant("bp", {c}, randomValues(c, rng), true)},
                      pw);
  const int y = addOp(b, f::kAdd, {x, p}, add);
  return trailing ? addOp(b, trailing, {y}, {}) : y;
}

// Two blocks back to back, then one whose input also feeds another operator.
TEST(OperatorOracle, ResidualBlocksInARow) {
  std::mt19937 rng(900);
  ModelBuilder b;
  int x = b.addInput("x", {1, 10, 12, 24});
  for (int k = 0; k < 3; ++k) x = addResidualBlock(b, x, 24, rng);
  OpParams pool;
  pool.padding = kValid;
  pool.filterH = pool.filterW = 2;
  pool.strideH = pool.strideW = 2;
  b.markOutput(addOp(b, f::kMaxPool2D, {x}, pool));
  b.markOutput(x);
  forEachTarget([&] { expectMatchesReference(b, "blocks in a row"); });
}

// Where the hand kernels run, `blocks` steps run on planes and `handOffs` give planes on.
void expectPlaneSteps(ModelBuilder& b, const char* name, int blocks, int handOffs) {
  int onPlanes = 0, givers = 0;
  for (const StepTime& t : profiledSteps(b)) {
    onPlanes += t.label.find("on planes") != std::string::npos;
    givers += t.label.find("to planes") != std::string::npos;
  }
  EXPECT_EQ(onPlanes, fastPathsAllowed() ? blocks : 0) << name;
  EXPECT_EQ(givers, fastPathsAllowed() ? handOffs : 0) << name;
}

struct PlaneRunCase {
  const char* name;
  int batch, h, w, c, blocks;
  int8_t addActivation;
  int32_t trailing;  // activation operator after each addition, 0 for none
  int sharedBlock;   // this block's result also feeds a pooling that is a model output; -1 for none
  int handOffs;      // blocks expected to give their result to the next one as planes
};

// Runs of blocks whose channels leave lanes idle go on channel planes: odd widths, widths that
// are no multiple of 16, one to three rows, every activation, one block or several, and a block
// whose result has another reader, which must hand it over as pixels.
TEST(OperatorOracle, ResidualBlocksOnPlanes) {
  const PlaneRunCase cases[] = {
      {"one block", 1, 9, 37, 24, 1, f::kActNone, f::kRelu, -1, 0},
      {"three blocks, width 16", 1, 5, 16, 24, 3, f::kActNone, f::kRelu, -1, 2},
      {"width 33, relu6", 1, 4, 33, 24, 2, f::kActNone, f::kRelu6, -1, 1},
      {"one row", 1, 1, 21, 24, 2, f::kActNone, f::kRelu, -1, 1},
      {"two rows, fused relu_n1_to_1", 1, 2, 40, 24, 3, f::kActReluN1To1, 0, -1, 2},
      {"three rows, no activation", 1, 3, 7, 24, 2, f::kActNone, 0, -1, 1},
      {"one column", 1, 6, 1, 24, 2, f::kActNone, f::kReluN1To1, -1, 1},
      {"width 64, 8 channels", 1, 4, 64, 8, 3, f::kActNone, f::kRelu, -1, 2},
      {"5 channels", 1, 5, 19, 5, 2, f::kActRelu, 0, -1, 1},
      {"40 channels, width 17", 1, 3, 17, 40, 2, f::kActNone, f::kRelu6, -1, 1},
      {"batch of two", 2, 4, 18, 24, 3, f::kActNone, f::kRelu, -1, 2},
      {"middle result shared", 1, 6, 20, 24, 3, f::kActNone, f::kRelu, 1, 1},
      {"last result shared", 1, 6, 20, 24, 2, f::kActNone, f::kRelu, 1, 1},
  };
  uint32_t seed = 1200;
  for (const PlaneRunCase& c : cases) {
    std::mt19937 rng(seed++);
    ModelBuilder b;
    int x = b.addInput("x", {c.batch, c.h, c.w, c.c});
    OpParams pool;
    pool.padding = kSame;
    pool.filterH = pool.filterW = 2;
    pool.strideH = pool.strideW = 1;
    for (int k = 0; k < c.blocks; ++k) {
      x = addResidualBlock(b, x, c.c, rng, c.addActivation, c.trailing);
      if (k == c.sharedBlock) b.markOutput(addOp(b, f::kMaxPool2D, {x}, pool));
    }
    b.markOutput(x);
    forEachTarget([&] {
      expectMatchesReference(b, c.name, seed);
      expectPlaneSteps(b, c.name, c.blocks, c.handOffs);
    });
  }
}

struct LeadConvCase {
  const char* name;
  int batch, h, w, inC, kernel, stride;
  int8_t padding;
  int8_t activation;
  bool shared;   // the convolution's result is also a model output
  int handOffs;  // steps expected to give their result to the next one as planes
};

// A convolution of the picture that feeds a run of blocks writes channel planes itself: odd
// sizes, padding on every side, strides 1 and 2, a stride it cannot split (3), and a result
// with another reader, which must stay pixels.
TEST(OperatorOracle, ConvolutionIntoBlocksOnPlanes) {
  const LeadConvCase cases[] = {
      {"5x5 stride 2, 3 channels", 1, 12, 40, 3, 5, 2, kSame, f::kActNone, false, 2},
      {"odd picture", 1, 9, 33, 3, 5, 2, kSame, f::kActRelu, false, 2},
      {"3x3 stride 1, 4 channels", 1, 5, 18, 4, 3, 1, kSame, f::kActRelu6, false, 2},
      {"7x7 stride 2 valid", 1, 15, 37, 2, 7, 2, kValid, f::kActNone, false, 2},
      {"7x7 stride 1, one channel", 1, 6, 21, 1, 7, 1, kSame, f::kActNone, false, 2},
      {"one column", 1, 7, 2, 3, 5, 2, kSame, f::kActNone, false, 2},
      {"batch of two", 2, 8, 35, 3, 5, 2, kSame, f::kActNone, false, 2},
      {"stride 3", 1, 9, 30, 3, 5, 3, kSame, f::kActNone, false, 1},
      {"result shared", 1, 8, 20, 3, 5, 2, kSame, f::kActNone, true, 1},
  };
  uint32_t seed = 1300;
  for (const LeadConvCase& c : cases) {
    std::mt19937 rng(seed++);
    ModelBuilder b;
    const int x = b.addInput("x", {c.batch, c.h, c.w, c.inC});
    OpParams p;
    p.padding = c.padding;
    p.strideH = p.strideW = c.stride;
    p.activation = c.activation;
    const int k = c.kernel, taps = k * k * c.inC;
    int y = addOp(b, f::kConv2D,
                  {x, b.addConstant("w", {24, k, k, c.inC}, randomValues(static_cast<size_t>(24 * taps), rng), true),
                   b.addConstant("b", {24}, randomValues(24, rng), true)},
                  p);
    // As the detector writes it: the activation as an operator of its own.
    if (c.activation == f::kActNone) y = addOp(b, f::kRelu, {y}, {});
    if (c.shared) b.markOutput(y);
    for (int block = 0; block < 2; ++block) y = addResidualBlock(b, y, 24, rng);
    b.markOutput(y);
    forEachTarget([&] {
      expectMatchesReference(b, c.name, seed);
      expectPlaneSteps(b, c.name, 2, c.handOffs);
    });
  }
}

struct HalvingCase {
  const char* name;
  int batch, h, w, c, outC;
  bool poolFirst;        // DEPTHWISE, MAX_POOL, CONV, PAD, ADD instead of DEPTHWISE, CONV, MAX_POOL, ADD
  int8_t addActivation;
  int32_t trailing;      // activation operator after the addition, 0 for none
  bool sharePool;        // the pooled tensor is also a model output
};

// A halving block after `x` as the detector writes it; `pooled` is its 2 x 2 maximum.
int addHalvingBlock(ModelBuilder& b, int x, const HalvingCase& c, std::mt19937& rng, int* pooled) {
  OpParams dw;
  dw.padding = kSame;
  dw.strideH = dw.strideW = 2;
  dw.depthMultiplier = 1;
  const int d = addOp(b, f::kDepthwiseConv2D,
                      {x, b.addConstant("wd", {1, 3, 3, c.c}, randomValues(9 * c.c, rng), true),
                       b.addConstant("bd", {c.c}, randomValues(c.c, rng), true)},
                      dw);
  OpParams pool;
  pool.padding = kValid;
  pool.filterH = pool.filterW = 2;
  pool.strideH = pool.strideW = 2;
  OpParams pw;
  pw.padding = kValid;
  pw.strideH = pw.strideW = 1;
  auto pointwise = [&] {
    return addOp(b, f::kConv2D,
                 {d, b.addConstant("wp", {c.outC, 1, 1, c.c}, randomValues(c.outC * c.c, rng), true),
                  b.addConstant("bp", {c.outC}, randomValues(c.outC, rng), true)},
                 pw);
  };
  int p, m;
  if (c.poolFirst) {
    m = addOp(b, f::kMaxPool2D, {x}, pool);
    p = pointwise();
  } else {
    p = pointwise();
    m = addOp(b, f::kMaxPool2D, {x}, pool);
  }
  int residual = m;
  if (c.poolFirst) {
    const std::vector<int32_t> pads{0, 0, 0, 0, 0, 0, 0, c.outC - c.c};
    residual = addOp(b, f::kPad, {m, b.addIntConstant("pads", {4, 2}, pads)}, {}, {{}, pads});
  }
  OpParams add;
  add.activation = c.addActivation;
  const int out = addOp(b, f::kAdd, {residual, p}, add);
  *pooled = m;
  return c.trailing ? addOp(b, c.trailing, {out}, {}) : out;
}

// The block that halves the picture: a depthwise 3x3 with stride 2 and a pointwise convolution,
// added to the 2 x 2 maximum of the input (with zero channels after the input's when it widens).
// Alone, and between blocks on planes with widths whose halves end inside a vector.
TEST(OperatorOracle, HalvingBlock) {
  const HalvingCase cases[] = {
      {"24 channels", 1, 10, 12, 24, 24, false, f::kActNone, f::kRelu, false},
      {"24 to 48", 1, 8, 6, 24, 48, true, f::kActNone, f::kRelu, false},
      {"48 to 96", 1, 4, 6, 48, 96, true, f::kActNone, f::kRelu, false},
      {"16 to 32", 1, 6, 34, 16, 32, true, f::kActNone, 0, false},
      {"5 channels", 1, 6, 8, 5, 5, false, f::kActRelu6, 0, false},
      {"8 to 24 pooled first", 1, 4, 4, 8, 24, true, f::kActNone, f::kRelu6, false},
      {"same width pooled first", 1, 6, 6, 12, 12, true, f::kActNone, f::kRelu, false},
      {"two by two", 1, 2, 2, 24, 24, false, f::kActNone, f::kRelu, false},
      {"batch of two", 2, 6, 4, 24, 48, true, f::kActNone, f::kRelu, false},
      {"pool shared", 1, 6, 6, 24, 24, false, f::kActNone, f::kRelu, true},
      {"width 34", 1, 6, 34, 24, 24, false, f::kActNone, f::kRelu, false},
      {"width 40, widening to 40", 1, 4, 40, 24, 40, true, f::kActNone, f::kRelu6, false},
      {"width 64", 1, 4, 64, 24, 24, false, f::kActReluN1To1, 0, false},
      {"width 2", 1, 4, 2, 24, 24, false, f::kActNone, f::kRelu, false},
      // On pixels the last tile of a row ends at the row's last column for widths that are
      // multiples of 10 (AVX2) and 14 (AVX-512, NEON).
      {"width 20 on pixels", 1, 4, 20, 24, 48, true, f::kActNone, f::kRelu, false},
      {"width 28 on pixels", 1, 4, 28, 16, 32, true, f::kActNone, f::kRelu, false},
      {"width 70 on pixels", 1, 2, 70, 16, 16, false, f::kActNone, f::kRelu6, false},
  };
  uint32_t seed = 950;
  for (const HalvingCase& c : cases) {
    for (const bool between : {false, true}) {
      std::mt19937 rng(seed++);
      ModelBuilder b;
      int x = b.addInput("x", {c.batch, c.h, c.w, c.c});
      if (between) x = addResidualBlock(b, x, c.c, rng);
      int pooled = -1;
      int out = addHalvingBlock(b, x, c, rng, &pooled);
      if (between) out = addResidualBlock(b, out, c.outC, rng);
      b.markOutput(out);
      if (c.sharePool) b.markOutput(pooled);
      const std::string name = std::string(c.name) + (between ? " between blocks" : "");
      forEachTarget([&] {
        expectMatchesReference(b, name.c_str(), seed);
        // Where the hand kernels run, the block is one step of its own unless a part of it is
        // shared, and between blocks on planes it takes planes and gives them on.
        const auto steps = profiledSteps(b);
        const auto halving = std::find_if(steps.begin(), steps.end(), [](const StepTime& t) {
          return t.label.rfind("halving block", 0) == 0;
        });
        EXPECT_EQ(halving != steps.end(), fastPathsAllowed() && !c.sharePool) << name;
        const bool planes = c.c % 16 != 0 && c.outC % 16 != 0;
        if (halving != steps.end()) {
          EXPECT_EQ(halving->label.find("from planes, to planes") != std::string::npos, planes && between) << name;
        }
      });
    }
  }
}

struct PassCase {
  const char* name;
  int batch, h, w;
  bool conv;             // a 5x5 convolution with stride 2 of a picture of 3 channels opens the run
  int before;            // blocks of 24 channels, then
  int after;             // -1: nothing more; else a halving block 24 to 24 and this many blocks
  size_t cacheBytes;     // the core's cache the bands are made for
  const char* bands;     // the band of each pass where the hand kernels run, in order
};

// Steps that hand planes on run as passes over bands of rows: the same bytes as each step over
// its whole tensor, and the reference's values, for bands of one row to the whole picture, odd
// sizes, a halving block inside, a run split into passes where its rows do not fit the cache,
// and pictures of a batch.
TEST(OperatorOracle, PassesOverBandsOfRows) {
  const PassCase cases[] = {
      {"blocks from pixels, one row a band", 1, 9, 37, false, 3, -1, 128 << 10, "1"},
      {"blocks from pixels, three rows a band", 1, 9, 37, false, 3, -1, 160 << 10, "3"},
      {"blocks from pixels, whole picture", 1, 9, 37, false, 3, -1, 64 << 20, "9"},
      {"convolution and blocks, odd picture", 1, 17, 33, true, 3, -1, 96 << 10, "3"},
      {"a pass up to the halving, another after it", 1, 36, 44, true, 2, 2, 128 << 10, "3,9"},
      {"halving alone first, then a pass to pixels", 1, 12, 40, false, 0, 3, 256 << 10, "6"},
      {"split where the rows do not fit", 1, 20, 70, true, 4, -1, 96 << 10, "1,7"},
      {"too little cache for any pass", 1, 9, 37, false, 3, -1, 32 << 10, ""},
      {"one row", 1, 1, 21, false, 3, -1, 1 << 20, "1"},
      {"batch of two", 2, 12, 20, true, 2, 1, 128 << 10, "6"},
  };
  uint32_t seed = 1400;
  for (const PassCase& c : cases) {
    std::mt19937 rng(seed++);
    ModelBuilder b;
    int x = b.addInput("x", {c.batch, c.h, c.w, c.conv ? 3 : 24});
    if (c.conv) {
      OpParams p;
      p.padding = kSame;
      p.strideH = p.strideW = 2;
      x = addOp(b, f::kConv2D,
                {x, b.addConstant("w", {24, 5, 5, 3}, randomValues(24 * 75, rng), true),
                 b.addConstant("b", {24}, randomValues(24, rng), true)},
                p);
      x = addOp(b, f::kRelu, {x}, {});
    }
    for (int k = 0; k < c.before; ++k) x = addResidualBlock(b, x, 24, rng);
    if (c.after >= 0) {
      int pooled = -1;
      x = addHalvingBlock(b, x, {"", 0, 0, 0, 24, 24, false, f::kActNone, f::kRelu, false}, rng, &pooled);
      for (int k = 0; k < c.after; ++k) x = addResidualBlock(b, x, 24, rng);
    }
    b.markOutput(x);
    const Shape shape = b.model().tensors[static_cast<size_t>(b.model().inputs[0])].shape;
    const std::vector<float> input = randomValues(elementCount(shape), rng, -3.0f, 3.0f);
    const std::vector<reference::Tensor> expected = reference::run(b.model(), {{shape, input}});
    forEachTarget([&] {
      const InterpreterOptions fused{.cacheBytes = c.cacheBytes};
      const RuntimeRun banded = runRuntime(b.bytes(), {input}, fused);
      const RuntimeRun whole = runRuntime(b.bytes(), {input}, {.fuseSteps = false});
      ASSERT_TRUE(banded.ok && whole.ok) << c.name << ": " << banded.error << whole.error;
      EXPECT_EQ(banded.outputs, whole.outputs) << c.name;
      expectClose(banded.outputs[0], expected[0].values, c.name);
      std::string bands;
      for (const StepTime& t : profiledSteps(b, fused))
        if (t.label.rfind("in bands of ", 0) == 0) bands += (bands.empty() ? "" : ",") + t.label.substr(12, t.label.find(' ', 12) - 12);
      EXPECT_EQ(bands, fastPathsAllowed() ? c.bands : "") << c.name;
    });
  }
}

}  // namespace
}  // namespace nnrt
