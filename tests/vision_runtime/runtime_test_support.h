/*
 * Helpers for tests that compare the runtime with the reference executor. `expectMatchesReference`
 * draws random inputs for a built model, sends its serialized bytes through `runRuntime`,
 * evaluates the same model definition with `reference::run`, and passes each pair of outputs to
 * `expectClose`. Runtime failures come back as data in `RuntimeRun`, so a test can also check that
 * a model is rejected. The remaining functions load files, scale iteration counts and generate
 * values.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "reference_model.h"
#include "runtime/interpreter.h"
#include "runtime/model_builder.h"

namespace nnrt {

inline std::vector<uint8_t> readFile(const std::string& path) {
  // A file that cannot be opened yields an empty vector, not an error.
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Iterations of the mutation-heavy tests; EKYC_TEST_ITERATION_SCALE (0 to 1) shortens them where
// every run is slow, as under an emulator.
inline int scaledCount(int count) {
  const char* scale = std::getenv("EKYC_TEST_ITERATION_SCALE");
  const double factor = scale ? std::atof(scale) : 1.0;
  // Written as a negation so that NaN, like text that atof reads as 0, leaves the count unchanged.
  // A factor of 0.25 turns 200 into 50, and the result never drops below 1 here, so a shortened
  // test still runs.
  if (!(factor > 0.0 && factor < 1.0)) return count;
  return std::max(1, static_cast<int>(count * factor));
}

inline std::string faceModelPath() { return std::string(EKYC_MODELS_DIR) + "/face_detection_back.tflite"; }

// Advances the caller's generator, so values depend on the seed and on the order of calls.
inline std::vector<float> randomValues(size_t n, std::mt19937& rng, float lo = -1.0f, float hi = 1.0f) {
  std::uniform_real_distribution<float> d(lo, hi);
  std::vector<float> v(n);
  for (float& x : v) x = d(rng);
  return v;
}

inline size_t elementCount(const std::vector<int32_t>& shape) {
  size_t n = 1;
  for (int32_t d : shape) n *= static_cast<size_t>(d);
  return n;
}

// `ok` turns true only after the last output is copied; after a failure, `outputs` may hold just
// the first few.
struct RuntimeRun {
  bool ok = false;
  std::string error;
  std::vector<std::vector<float>> outputs;
};

// Loads `bytes`, feeds the inputs and returns every output.
inline RuntimeRun runRuntime(const std::vector<uint8_t>& bytes, const std::vector<std::vector<float>>& inputs,
                             const InterpreterOptions& options = {}) {
  RuntimeRun r;
  auto interpreter = Interpreter::create(bytes, options, &r.error);
  if (!interpreter || !interpreter->allocateTensors(&r.error)) return r;
  for (size_t i = 0; i < inputs.size(); ++i)
    if (!interpreter->copyToInput(static_cast<int>(i), inputs[i].data(), inputs[i].size() * 4, &r.error)) return r;
  if (!interpreter->invoke(&r.error)) return r;
  for (int o = 0; o < interpreter->outputCount(); ++o) {
    std::vector<float> out(interpreter->output(o).byteSize / 4);
    if (!interpreter->copyFromOutput(o, out.data(), out.size() * 4, &r.error)) return r;
    r.outputs.push_back(std::move(out));
  }
  r.ok = true;
  return r;
}

// Close to 1e-4 of the larger of 1 and the expected magnitude.
inline void expectClose(const std::vector<float>& actual, const std::vector<float>& expected, const std::string& label,
                        double tolerance = 1e-4) {
  // Stops before the loop could read past the shorter vector. It returns from this helper only, so
  // the caller carries on.
  ASSERT_EQ(actual.size(), expected.size()) << label;
  size_t bad = 0;
  for (size_t i = 0; i < actual.size(); ++i) {
    const double limit = tolerance * std::max(1.0, std::fabs(static_cast<double>(expected[i])));
    // The negated comparison makes NaN count as a mismatch. An expected 200 allows a difference of
    // 0.02, while 0.01 still allows 1e-4.
    if (!(std::fabs(static_cast<double>(actual[i]) - expected[i]) <= limit)) {
      if (++bad <= 3) ADD_FAILURE() << label << ": value " << i << " is " << actual[i] << ", expected " << expected[i];
    }
  }
  EXPECT_EQ(bad, 0u) << label;
}

// Runs the built model on random inputs through the runtime and the reference; compares outputs.
inline void expectMatchesReference(ModelBuilder& builder, const std::string& label, uint32_t seed = 1,
                                   double tolerance = 1e-4) {
  std::mt19937 rng(seed);
  std::vector<std::vector<float>> inputs;
  std::vector<reference::Tensor> refInputs;
  for (int32_t t : builder.model().inputs) {
    const auto& shape = builder.model().tensors[static_cast<size_t>(t)].shape;
    // The range goes past the activation bounds at -1, 0 and 1, so clamping is exercised on both
    // sides.
    inputs.push_back(randomValues(elementCount(shape), rng, -3.0f, 3.0f));
    refInputs.push_back({shape, inputs.back()});
  }
  const RuntimeRun got = runRuntime(builder.bytes(), inputs);
  ASSERT_TRUE(got.ok) << label << ": " << got.error;
  const auto expected = reference::run(builder.model(), refInputs);
  ASSERT_EQ(got.outputs.size(), expected.size()) << label;
  for (size_t i = 0; i < expected.size(); ++i) expectClose(got.outputs[i], expected[i].values, label, tolerance);
}

}  // namespace nnrt
