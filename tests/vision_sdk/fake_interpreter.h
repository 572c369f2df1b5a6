#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/interpreter.h"

namespace vision::testing {

// Stand-in interpreter: shapes as given, outputs computed by a script from the input.
class FakeInterpreter : public nnrt::Interpreter {
 public:
  using Script = std::function<std::vector<std::vector<float>>(const std::vector<float>& input)>;

  FakeInterpreter(std::vector<int> inputDims, std::vector<std::vector<int>> outputDims, Script script)
      : inputDims_(std::move(inputDims)), outputDims_(std::move(outputDims)), script_(std::move(script)) {}

  bool allocateTensors(std::string*) override { return true; }
  int inputCount() const override { return 1; }
  int outputCount() const override { return static_cast<int>(outputDims_.size()); }
  nnrt::TensorInfo input(int) const override { return info(inputDims_); }
  nnrt::TensorInfo output(int i) const override { return info(outputDims_[i]); }

  bool copyToInput(int, const void* data, size_t bytes, std::string*) override {
    std::lock_guard lock(mutex_);
    lastInput_.assign(static_cast<const float*>(data), static_cast<const float*>(data) + bytes / sizeof(float));
    return true;
  }
  bool invoke(std::string* error) override {
    {
      std::unique_lock gate(gateMutex_);
      ++waiting_;
      gateOpen_.wait(gate, [this] { return !held_; });
      --waiting_;
    }
    std::lock_guard lock(mutex_);
    ++invocations_;
    if (failRuns_) {
      if (error) *error = "scripted failure";
      return false;
    }
    outputs_ = script_(lastInput_);
    return true;
  }
  bool copyFromOutput(int i, void* data, size_t bytes, std::string*) const override {
    std::lock_guard lock(mutex_);
    std::vector<float> out = i < static_cast<int>(outputs_.size()) ? outputs_[i] : std::vector<float>{};
    out.resize(bytes / sizeof(float));
    std::copy(out.begin(), out.end(), static_cast<float*>(data));
    return true;
  }

  std::vector<float> lastInput() const {
    std::lock_guard lock(mutex_);
    return lastInput_;
  }
  int invocations() const {
    std::lock_guard lock(mutex_);
    return invocations_;
  }
  void setFailRuns(bool fail) {
    std::lock_guard lock(mutex_);
    failRuns_ = fail;
  }
  // While held, runs wait inside invoke until release(); lets a test keep a request in flight.
  void hold() {
    std::lock_guard gate(gateMutex_);
    held_ = true;
  }
  void release() {
    {
      std::lock_guard gate(gateMutex_);
      held_ = false;
    }
    gateOpen_.notify_all();
  }
  int waitingRuns() const {
    std::lock_guard gate(gateMutex_);
    return waiting_;
  }

 private:
  static nnrt::TensorInfo info(const std::vector<int>& dims) {
    nnrt::TensorInfo t;
    t.type = nnrt::TensorType::Float32;
    t.dims = dims;
    size_t n = 1;
    for (int d : dims) n *= static_cast<size_t>(d);
    t.byteSize = n * sizeof(float);
    return t;
  }

  std::vector<int> inputDims_;
  std::vector<std::vector<int>> outputDims_;
  Script script_;
  mutable std::mutex mutex_;
  std::vector<float> lastInput_;
  std::vector<std::vector<float>> outputs_;
  int invocations_ = 0;
  bool failRuns_ = false;
  mutable std::mutex gateMutex_;
  std::condition_variable gateOpen_;
  bool held_ = false;
  int waiting_ = 0;
};

// Forwards to a shared fake, so that the SDK can own "its" interpreter while the test keeps the fake.
class ForwardingInterpreter : public nnrt::Interpreter {
 public:
  // `onRelease` runs when the SDK lets this interpreter go, with the fake it forwards to.
  explicit ForwardingInterpreter(std::shared_ptr<FakeInterpreter> target,
                                 std::function<void(const FakeInterpreter&)> onRelease = {})
      : target_(std::move(target)), onRelease_(std::move(onRelease)) {}
  ~ForwardingInterpreter() override {
    if (onRelease_) onRelease_(*target_);
  }
  bool allocateTensors(std::string* e) override { return target_->allocateTensors(e); }
  int inputCount() const override { return target_->inputCount(); }
  int outputCount() const override { return target_->outputCount(); }
  nnrt::TensorInfo input(int i) const override { return target_->input(i); }
  nnrt::TensorInfo output(int i) const override { return target_->output(i); }
  bool copyToInput(int i, const void* d, size_t b, std::string* e) override { return target_->copyToInput(i, d, b, e); }
  bool invoke(std::string* e) override { return target_->invoke(e); }
  bool copyFromOutput(int i, void* d, size_t b, std::string* e) const override {
    return target_->copyFromOutput(i, d, b, e);
  }

 private:
  std::shared_ptr<FakeInterpreter> target_;
  std::function<void(const FakeInterpreter&)> onRelease_;
};

}  // namespace vision::testing
