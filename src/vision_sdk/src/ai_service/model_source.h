#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "runtime/interpreter.h"

namespace vision {

// Where the classifiers and the detector get their interpreters from: the application's
// asset store by default, or a directory of model files (command line, benchmarks).
namespace ModelSource {

// Model files are read from `dir` instead of the asset store; an empty text restores the store.
void setDirectory(const QString& dir);
QString directory();

// Bytes of a model path such as "models/face_detection_back.tflite"; false and `error` when absent.
bool readModel(const QString& modelPath, std::vector<uint8_t>* bytes, QString* error);

// Replaces interpreter creation (tests script model outputs with it); an empty factory restores it.
using Factory = std::function<std::unique_ptr<nnrt::Interpreter>(
    const QString& modelPath, const nnrt::InterpreterOptions& options, QString* error)>;
void setFactory(Factory factory);

// Reads the model, creates its interpreter and allocates its tensors; null and `error` on failure.
std::unique_ptr<nnrt::Interpreter> makeInterpreter(const QString& modelPath, const nnrt::InterpreterOptions& options,
                                                   QString* error);

// As makeInterpreter, the interpreter then being kept until the process ends (tools, benchmarks).
nnrt::Interpreter* createInterpreter(const QString& modelPath, const nnrt::InterpreterOptions& options,
                                     QString* error);

}  // namespace ModelSource

}  // namespace vision
