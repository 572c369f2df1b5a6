#include "ai_service/model_holder.h"

#include <QTimer>

#include "ai_service/model_source.h"
#include "platform/base/log.h"

namespace vision {

void ModelHolder::loadLater(const QString& modelPath, const nnrt::InterpreterOptions& options) {
  std::weak_ptr<Slot> weak = slot_;
  QTimer::singleShot(0, [weak, modelPath, options] {
    const auto slot = weak.lock();
    if (!slot) return;  // the owner is gone; nothing to fill
    QString error;
    nnrt::Interpreter* interpreter = ModelSource::createInterpreter(modelPath, options, &error);
    if (!interpreter) {
      Log::write(QStringLiteral("Error while creating interpreter: ") + error);
      return;
    }
    slot->interpreter = interpreter;
  });
}

bool inputPictureSize(const nnrt::Interpreter& interpreter, int* height, int* width, QString* error) {
  if (interpreter.inputCount() < 1) {
    if (error) *error = QStringLiteral("model has no input");
    return false;
  }
  const nnrt::TensorInfo in = interpreter.input(0);
  if (in.type != nnrt::TensorType::Float32 || in.dims.size() != 4 || in.dims[3] != 3 || in.dims[1] <= 0 ||
      in.dims[2] <= 0) {
    if (error) *error = QStringLiteral("model input is not a [1, H, W, 3] float32 picture");
    return false;
  }
  *height = in.dims[1];
  *width = in.dims[2];
  return true;
}

bool runModel(nnrt::Interpreter& interpreter, const std::vector<float>& input, int outputCount,
              std::vector<std::vector<float>>* outputs, QString* error) {
  auto fail = [error](const QString& reason) {
    if (error) *error = reason;
    return false;
  };
  if (interpreter.outputCount() != outputCount)
    return fail(QStringLiteral("model has %1 outputs, expected %2").arg(interpreter.outputCount()).arg(outputCount));
  const nnrt::TensorInfo in = interpreter.input(0);
  if (in.byteSize != input.size() * sizeof(float))
    return fail(QStringLiteral("model input holds %1 bytes, picture gives %2").arg(in.byteSize).arg(input.size() * 4));
  std::string reason;
  if (!interpreter.copyToInput(0, input.data(), in.byteSize, &reason)) return fail(QString::fromStdString(reason));
  if (!interpreter.invoke(&reason)) return fail(QString::fromStdString(reason));
  outputs->assign(static_cast<size_t>(outputCount), {});
  for (int i = 0; i < outputCount; ++i) {
    const nnrt::TensorInfo out = interpreter.output(i);
    if (out.type != nnrt::TensorType::Float32) return fail(QStringLiteral("model output %1 is not float32").arg(i));
    (*outputs)[i].resize(out.byteSize / sizeof(float));
    if (!interpreter.copyFromOutput(i, (*outputs)[i].data(), (*outputs)[i].size() * sizeof(float), &reason))
      return fail(QString::fromStdString(reason));
  }
  return true;
}

}  // namespace vision
