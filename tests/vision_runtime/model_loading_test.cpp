/*
 * Feeds the loader one sound model and many broken ones, and checks that each refusal carries a
 * reason. Broken models come from three sources: a ModelDef damaged in memory and written out, a
 * flatbuffer built field by field, and raw bytes that are cut, altered or random. loadError serves
 * the cases with a known message; tryEverything serves the bulk cases, taking bytes through
 * reading, graph building and, if asked, a full run. The last test covers misuse of an interpreter
 * that did load.
 */
#include <gtest/gtest.h>

#include <flatbuffers/flatbuffers.h>

#include <functional>

#include "runtime/graph.h"
#include "runtime/model_reader.h"
#include "runtime_test_support.h"

// Damaged, truncated, random and hostile model bytes fail loading with a reason.
namespace nnrt {
namespace {

namespace f = format;

// input [1,6,6,2] -> CONV_2D 3x3 (float16 weights) -> RELU -> output
ModelBuilder smallModel() {
  // The damage functions below address this model by index. Storing the weights as float16 puts a
  // DEQUANTIZE at operator 0, so CONV_2D is operator 1 and RELU operator 2. Tensor 0 is the input,
  // tensor 1 the stored weights.
  std::mt19937 rng(5);
  ModelBuilder b;
  const int x = b.addInput("x", {1, 6, 6, 2});
  const int w = b.addConstant("w", {3, 3, 3, 2}, randomValues(54, rng), true);
  const int bias = b.addConstant("b", {3}, randomValues(3, rng));
  OpParams p;
  p.strideH = p.strideW = 1;
  const int c = b.addOperator(f::kConv2D, {x, w, bias}, {1, 6, 6, 3}, p, "conv");
  b.markOutput(b.addOperator(f::kRelu, {c}, {1, 6, 6, 3}, {}, "out"));
  return b;
}

std::string loadError(const std::vector<uint8_t>& bytes) {
  std::string error;
  auto interpreter = Interpreter::create(bytes, {}, &error);
  if (interpreter) return {};
  // An empty string means the model loaded, so a refusal without a reason would look like success
  // to the caller; it is caught here.
  EXPECT_FALSE(error.empty());
  return error;
}

TEST(ModelLoading, SmallModelLoadsAndRoundTrips) {
  ModelBuilder b = smallModel();
  const std::vector<uint8_t> bytes = b.bytes();
  EXPECT_EQ(loadError(bytes), "");
  ModelDef back;
  std::string error;
  ASSERT_TRUE(readModel(bytes.data(), bytes.size(), &back, &error)) << error;
  // Reading and writing again must give the same bytes. The hostile cases rely on writeModel, so
  // what it writes has to be what the reader sees.
  EXPECT_EQ(writeModel(back), bytes);
  ASSERT_EQ(back.operators.size(), 3u);
  EXPECT_EQ(back.operators[1].builtinCode, f::kConv2D);
  EXPECT_EQ(back.operators[1].params.strideH, 1);
  EXPECT_EQ(back.tensors[static_cast<size_t>(back.inputs[0])].shape, (std::vector<int32_t>{1, 6, 6, 2}));
}

// One way to spoil the small model. expectedError is a fragment that must occur somewhere in the
// message, not the whole of it.
struct HostileCase {
  const char* name;
  std::function<void(ModelDef&)> damage;
  const char* expectedError;
};

TEST(ModelLoading, HostileModelsAreRefusedWithAReason) {
  const HostileCase cases[] = {
      {"huge dimensions", [](ModelDef& m) { m.tensors[0].shape = {1, 100000, 100000, 2}; }, "too large"},
      {"negative dimension", [](ModelDef& m) { m.tensors[0].shape = {1, -6, 6, 2}; }, "dimension of -6"},
      {"zero dimension", [](ModelDef& m) { m.tensors[0].shape = {1, 0, 6, 2}; }, "dimension of 0"},
      {"seven dimensions", [](ModelDef& m) { m.tensors[0].shape = {1, 1, 1, 1, 6, 6, 2}; }, "at most 6"},
      {"operator input out of range", [](ModelDef& m) { m.operators[1].inputs[0] = 999; }, "refers to tensor 999"},
      {"negative operator input", [](ModelDef& m) { m.operators[1].inputs[0] = -7; }, "refers to tensor -7"},
      {"operator output out of range", [](ModelDef& m) { m.operators[2].outputs[0] = 4000; }, "refers to tensor 4000"},
      {"model input out of range", [](ModelDef& m) { m.inputs[0] = 50; }, "model input refers to tensor 50"},
      {"model output out of range", [](ModelDef& m) { m.outputs[0] = -1; }, "model output refers to tensor -1"},
      {"buffer index out of range", [](ModelDef& m) { m.tensors[1].buffer = 77; }, "refers to buffer 77"},
      {"weights shorter than their shape", [](ModelDef& m) { m.buffers[1].resize(50); }, "bytes of data instead of"},
      {"weights longer than their shape", [](ModelDef& m) { m.buffers[2].resize(400); }, "bytes of data instead of"},
      {"unsupported operator", [](ModelDef& m) { m.operators[2].builtinCode = 28; }, "unsupported operator TANH"},
      {"custom operator",
       [](ModelDef& m) {
         m.operators[2].builtinCode = f::kCustom;
         m.operators[2].customCode = "FancyNms";
       },
       "custom operator 'FancyNms'"},
      {"unknown operator code", [](ModelDef& m) { m.operators[2].builtinCode = 5000; }, "unsupported operator"},
      {"int8 model input", [](ModelDef& m) { m.tensors[0].type = f::kInt8; }, "INT8"},
      {"uint8 weights", [](ModelDef& m) { m.tensors[1].type = f::kUInt8; }, "UINT8"},
      {"fused tanh", [](ModelDef& m) { m.operators[1].params.activation = f::kActTanh; }, "TANH"},
      {"stride zero", [](ModelDef& m) { m.operators[1].params.strideW = 0; }, "stride"},
      {"declared output shape wrong", [](ModelDef& m) { m.tensors[4].shape = {1, 5, 6, 3}; }, "should give shape"},
      {"read before written",
       [](ModelDef& m) { std::swap(m.operators[1], m.operators[2]); }, "before any operator has computed it"},
      {"tensor written twice", [](ModelDef& m) { m.operators[2].outputs[0] = m.operators[1].outputs[0]; },
       "already holds a value"},
      {"model output never computed", [](ModelDef& m) { m.operators.pop_back(); }, "never computed"},
      {"no inputs", [](ModelDef& m) { m.inputs.clear(); }, "no input"},
      {"dequantize of a computed tensor", [](ModelDef& m) { m.operators[0].inputs[0] = 0; }, "DEQUANTIZE"},
      {"weights fed by a model input", [](ModelDef& m) { m.operators[1].inputs[1] = 0; }, "constant"},
  };
  for (const HostileCase& c : cases) {
    // A fresh model for each case, so that one damage does not carry over into the next.
    ModelDef m = smallModel().model();
    c.damage(m);
    const std::string error = loadError(writeModel(m));
    EXPECT_NE(error.find(c.expectedError), std::string::npos) << c.name << ": got \"" << error << "\"";
  }
}

// A minimal model written by hand, for defects the writer cannot express.
std::vector<uint8_t> handWrittenModel(uint32_t opcodeIndex, uint8_t optionsType, uint32_t version = 3) {
  namespace fb = flatbuffers;
  // The builder cannot start a table or vector while another table is open. Children are therefore
  // finished first and the parent stores only their offsets, which fixes the order below: shapes,
  // tensors, options, operators, subgraph, then the root.
  fb::FlatBufferBuilder b;
  auto table = [&](const std::function<void()>& fields) {
    auto start = b.StartTable();
    fields();
    return fb::Offset<fb::Table>(b.EndTable(start));
  };
  // Buffer 0 is an empty table. The tensors below set only their shape, so their other fields read
  // as the schema's defaults, which makes them tensors without data.
  std::vector<fb::Offset<fb::Table>> buffers{table([] {})};
  std::vector<fb::Offset<fb::Table>> tensors;
  for (int i = 0; i < 2; ++i) {
    auto shape = b.CreateVector(std::vector<int32_t>{1, 4});
    tensors.push_back(table([&] { b.AddOffset(f::tensor::kShape, shape); }));
  }
  // 4 is the vtable offset of a table's first field. AddElement leaves out a value equal to its
  // default, so 1 against a default of 0 makes sure that the field is really stored.
  auto optionsTable = table([&] { b.AddElement<int8_t>(0 + 4, 1, 0); });
  auto ins = b.CreateVector(std::vector<int32_t>{0});
  auto outs = b.CreateVector(std::vector<int32_t>{1});
  std::vector<fb::Offset<fb::Table>> ops{table([&] {
    b.AddElement<uint32_t>(f::op::kOpcodeIndex, opcodeIndex, 0);
    b.AddOffset(f::op::kInputs, ins);
    b.AddOffset(f::op::kOutputs, outs);
    b.AddElement<uint8_t>(f::op::kBuiltinOptionsType, optionsType, 0);
    b.AddOffset(f::op::kBuiltinOptions, optionsTable);
  })};
  auto tv = b.CreateVector(tensors);
  auto iv = b.CreateVector(std::vector<int32_t>{0});
  auto ov = b.CreateVector(std::vector<int32_t>{1});
  auto opv = b.CreateVector(ops);
  std::vector<fb::Offset<fb::Table>> subgraphs{table([&] {
    b.AddOffset(f::subgraph::kTensors, tv);
    b.AddOffset(f::subgraph::kInputs, iv);
    b.AddOffset(f::subgraph::kOutputs, ov);
    b.AddOffset(f::subgraph::kOperators, opv);
  })};
  // The only operator code, so opcodeIndex 0 is the one valid index.
  std::vector<fb::Offset<fb::Table>> codes{
      table([&] { b.AddElement<int32_t>(f::operator_code::kBuiltinCode, f::kAdd, 0); })};
  auto cv = b.CreateVector(codes);
  auto sv = b.CreateVector(subgraphs);
  auto bv = b.CreateVector(buffers);
  b.Finish(table([&] {
    b.AddElement<uint32_t>(f::model::kVersion, version, 0);
    b.AddOffset(f::model::kOperatorCodes, cv);
    b.AddOffset(f::model::kSubgraphs, sv);
    b.AddOffset(f::model::kBuffers, bv);
  }),
           f::kFileIdentifier);
  // The builder frees its buffer when the function returns, so the bytes are copied out.
  return std::vector<uint8_t>(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
}

TEST(ModelLoading, StructuralDefectsOfTheFileAreRefused) {
  // Each call spoils one argument and keeps the others valid, so the message can be tied to that
  // defect.
  EXPECT_NE(loadError(handWrittenModel(3, f::kAddOptions)).find("operator code 3"), std::string::npos);
  EXPECT_NE(loadError(handWrittenModel(0, f::kConv2DOptions)).find("options of another operator"), std::string::npos);
  EXPECT_NE(loadError(handWrittenModel(0, f::kAddOptions, 2)).find("schema version 2"), std::string::npos);
  // The hand-written model is otherwise sound: ADD needs two inputs, so it fails only there.
  EXPECT_NE(loadError(handWrittenModel(0, f::kAddOptions)).find("lacks input 1"), std::string::npos);

  std::vector<uint8_t> bytes = smallModel().bytes();
  bytes[4] = 'X';
  EXPECT_NE(loadError(bytes).find("TFL3"), std::string::npos);
  EXPECT_NE(loadError({}).find("too short"), std::string::npos);
  bytes = smallModel().bytes();
  // The first four bytes are the root offset, little-endian. With the low two at 0xff it is at
  // least 65535, whatever the other two hold.
  bytes[0] = 0xff;  // root offset far outside the file
  bytes[1] = 0xff;
  EXPECT_NE(loadError(bytes).find("outside"), std::string::npos);
}

// Parses, checks and (when that succeeds) loads and runs; true when the bytes were accepted.
bool tryEverything(const std::vector<uint8_t>& bytes, bool fullLoad) {
  ModelDef m;
  Graph g;
  std::string error;
  // The graph is built only from a model that was read in full, and either step must give a reason
  // when it refuses.
  if (!readModel(bytes.data(), bytes.size(), &m, &error) || !buildGraph(m, &g, &error)) {
    EXPECT_FALSE(error.empty());
    return false;
  }
  if (!fullLoad) return true;
  auto interpreter = Interpreter::create(bytes, {}, &error);
  if (!interpreter) return false;
  // Once create has accepted the bytes, nothing later may fail: a failure from here on counts
  // against the test, while a refusal above does not.
  EXPECT_TRUE(interpreter->allocateTensors(&error)) << error;
  std::vector<float> input(interpreter->input(0).byteSize / 4, 0.5f);
  EXPECT_TRUE(interpreter->copyToInput(0, input.data(), input.size() * 4, &error));
  EXPECT_TRUE(interpreter->invoke(&error)) << error;
  return true;
}

// `structureBytes`: mutations favour the first and last bytes, where a converted file keeps its
// tables (its weights lie in between).
void mutateAndTry(const std::vector<uint8_t>& original, int truncations, int mutations, int fullLoadEvery,
                  uint32_t seed, size_t structureBytes = 0) {
  std::mt19937 rng(seed);
  int accepted = 0;
  for (int i = 0; i < truncations; ++i) {
    // Lengths spread evenly from 0 to just short of the whole: 1000 bytes in 4 truncations give 0,
    // 250, 500 and 750. The full length is never reached, which the count of 0 below depends on.
    const size_t length = original.size() * static_cast<size_t>(i) / static_cast<size_t>(truncations);
    const std::vector<uint8_t> cut(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(length));
    accepted += tryEverything(cut, false);
  }
  // Truncating a flatbuffer removes data that offsets point to: none may pass.
  EXPECT_EQ(accepted, 0);
  std::uniform_int_distribution<size_t> anywhere(0, original.size() - 1);
  // With structureBytes at 0 the upper bound wraps around to the largest size_t; position returns
  // before drawing from this distribution in that case.
  std::uniform_int_distribution<size_t> structure(0, std::min(structureBytes, original.size()) - 1);
  // One mutation in four draws from the whole file. For the others, p below 1024 counts from the
  // start and a larger p from the end: in a file of 100000 bytes, 500 stays 500 and 1024 becomes
  // 98975.
  auto position = [&](int i) {
    if (structureBytes == 0 || i % 4 == 0) return anywhere(rng);
    const size_t p = structure(rng);
    return p < 1024 ? p : original.size() - 1 - p;
  };
  std::uniform_int_distribution<int> byte(0, 255), flips(1, 4);
  for (int i = 0; i < mutations; ++i) {
    std::vector<uint8_t> bytes = original;
    for (int k = flips(rng); k > 0; --k) bytes[position(i)] = static_cast<uint8_t>(byte(rng));
    // The result is ignored because altered bytes can still form a valid model, for instance when
    // only a weight changed. What counts is that the process survives and the checks inside hold.
    tryEverything(bytes, i % fullLoadEvery == 0);
  }
}

TEST(ModelLoading, TruncatedAndMutatedSmallModelsFailCleanly) {
  mutateAndTry(smallModel().bytes(), scaledCount(1000), scaledCount(3000), 10, 11);
}

TEST(ModelLoading, TruncatedAndMutatedFaceModelFailsCleanly) {
  const std::vector<uint8_t> face = readFile(faceModelPath());
  ASSERT_FALSE(face.empty());
  // Before scaling, 2000 mutations with a full load at each hundredth make 20 complete runs of the
  // face model.
  mutateAndTry(face, scaledCount(1500), scaledCount(2000), 100, 12, 40000);
}

TEST(ModelLoading, RandomBytesFailCleanly) {
  std::mt19937 rng(13);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<size_t> length(0, 4096);
  for (int i = 0, n = scaledCount(2000); i < n; ++i) {
    std::vector<uint8_t> bytes(length(rng));
    for (auto& v : bytes) v = static_cast<uint8_t>(byte(rng));
    // Half of the rounds get a valid identifier at bytes 4 to 7, so that they pass that check and
    // reach the parsing behind it. The size test keeps the copy inside the vector.
    if (i % 2 == 0 && bytes.size() >= 8) std::memcpy(bytes.data() + 4, "TFL3", 4);
    EXPECT_FALSE(tryEverything(bytes, true));
  }
}

TEST(ModelLoading, RunWithWrongSizesOrBeforeAllocationFails) {
  std::string error;
  auto interpreter = Interpreter::create(smallModel().bytes(), {}, &error);
  ASSERT_TRUE(interpreter) << error;
  // allocateTensors has to come before invoke. The refused calls here and below must also leave
  // the interpreter usable, as the successful run at the end shows.
  EXPECT_FALSE(interpreter->invoke(&error));
  EXPECT_NE(error.find("not allocated"), std::string::npos);
  ASSERT_TRUE(interpreter->allocateTensors(&error));
  std::vector<float> data(72);
  EXPECT_FALSE(interpreter->copyToInput(0, data.data(), 10, &error));
  EXPECT_FALSE(interpreter->copyToInput(1, data.data(), 72 * 4, &error));
  // The output is 6 x 6 x 3 = 108 floats or 432 bytes, so a request for 292 does not match and is
  // refused.
  EXPECT_FALSE(interpreter->copyFromOutput(0, data.data(), 72 * 4 + 4, &error));
  EXPECT_FALSE(interpreter->copyFromOutput(-1, data.data(), 108 * 4, &error));
  EXPECT_TRUE(interpreter->copyToInput(0, data.data(), 72 * 4, &error));
  EXPECT_TRUE(interpreter->invoke(&error)) << error;
  // An index out of range gives a description of size 0.
  EXPECT_EQ(interpreter->input(5).byteSize, 0u);
  // The native handle must lead back to the same object, not to a copy.
  EXPECT_EQ(Interpreter::fromNativeHandle(interpreter->nativeHandle()), interpreter.get());
}

}  // namespace
}  // namespace nnrt
