#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "runtime/interpreter.h"

namespace vision {

// The interpreter slot of one classifier or detector. Loading is started at construction and
// completes later on the event loop of the constructing thread; nobody waits for it. A model
// it loaded is released with it, so whoever runs that interpreter from another thread must
// have stopped before the holder goes.
class ModelHolder {
 public:
  ModelHolder() : slot_(std::make_shared<Slot>()) {}

  // Uses a given interpreter at once, owned elsewhere; nothing is loaded.
  void adopt(nnrt::Interpreter* interpreter) { slot_->interpreter = interpreter; }

  // Reads and creates the model on a later turn of the event loop; a failure is logged as
  // "Error while creating interpreter: " and leaves the slot empty for good.
  void loadLater(const QString& modelPath, const nnrt::InterpreterOptions& options);

  nnrt::Interpreter* interpreter() const { return slot_->interpreter; }

 private:
  struct Slot {
    std::unique_ptr<nnrt::Interpreter> loaded;
    nnrt::Interpreter* interpreter = nullptr;
  };
  std::shared_ptr<Slot> slot_;
};

// One run: input 0 in, every output out (the model must have exactly `outputCount` outputs).
// False and `error` when the model does not fit or the runtime fails.
bool runModel(nnrt::Interpreter& interpreter, const std::vector<float>& input, int outputCount,
              std::vector<std::vector<float>>* outputs, QString* error);

// Height and width of input 0 ([1, H, W, 3] float32); false when the model has another input.
bool inputPictureSize(const nnrt::Interpreter& interpreter, int* height, int* width, QString* error);

}  // namespace vision
