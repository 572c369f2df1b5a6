#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A small runtime for .tflite models: the model is read from bytes in memory (verified
// before any field is read) and executed as an XNNPACK subgraph in float32.
namespace nnrt {

enum class TensorType { Float32, Float16, Int32, UInt8, Int8, Int64, Bool, Other };

struct TensorInfo {
  std::string name;
  TensorType type = TensorType::Other;
  std::vector<int> dims;
  size_t byteSize = 0;
};

class Model;

// Mean time of one step of a run (an engine run over consecutive operators, a hand residual
// block, or one operator by hand), for profiles.
struct StepTime {
  std::string label;
  double microseconds = 0;
  uint64_t multiplyAdds = 0;  // of the step's convolutions and fully connected layers
};

struct InterpreterOptions {
  int numThreads = 1;
  // Times every step of every run (stepTimes); costs a clock reading per step.
  bool profileSteps = false;
  // Consecutive hand steps on channel planes run as one pass over bands of rows, so that the
  // tensors between them stay in the core's cache (false: each step over its whole tensor).
  bool fuseSteps = true;
  // The core's level-2 cache in bytes, which sets the bands' heights (half of it for a pass);
  // 0: the processor's own, read once.
  size_t cacheBytes = 0;
  // The GPU delegate is accepted for API parity; this machine has no GPU, so it has no effect.
  bool useGpuDelegate = false;
};

class Interpreter {
 public:
  virtual ~Interpreter() = default;

  // Loads a model from its bytes; the bytes are kept alive by the interpreter.
  // On failure returns null and sets `error` to the reason.
  static std::unique_ptr<Interpreter> create(std::vector<uint8_t> modelBytes, const InterpreterOptions& options,
                                             std::string* error);

  virtual bool allocateTensors(std::string* error) = 0;

  virtual int inputCount() const = 0;
  virtual int outputCount() const = 0;
  virtual TensorInfo input(int index) const = 0;
  virtual TensorInfo output(int index) const = 0;

  virtual bool copyToInput(int index, const void* data, size_t bytes, std::string* error) = 0;
  virtual bool invoke(std::string* error) = 0;
  virtual bool copyFromOutput(int index, void* data, size_t bytes, std::string* error) const = 0;

  // Where input `index` (float32) can be written in place before `invoke`; null when the
  // interpreter has no such buffer (use copyToInput then).
  virtual float* inputData(int index) { return nullptr; }

  // Per step, the mean time of the runs so far; empty unless InterpreterOptions::profileSteps.
  virtual std::vector<StepTime> stepTimes() const { return {}; }

  // Address that another thread can turn back into this interpreter.
  std::intptr_t nativeHandle() { return reinterpret_cast<std::intptr_t>(this); }
  static Interpreter* fromNativeHandle(std::intptr_t handle) { return reinterpret_cast<Interpreter*>(handle); }
};

}  // namespace nnrt
