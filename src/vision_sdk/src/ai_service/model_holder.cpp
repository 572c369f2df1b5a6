#include "ai_service/model_holder.h"

#include <QTimer>

#include "ai_service/model_source.h"
#include "core/model_run.h"
#include "platform/base/log.h"

namespace vision {

void ModelHolder::loadLater(const QString& modelPath, const nnrt::InterpreterOptions& options) {
  std::weak_ptr<Slot> weak = slot_;
  QTimer::singleShot(0, [weak, modelPath, options] {
    const auto slot = weak.lock();
    if (!slot) return;  // the owner is gone; nothing to fill
    QString error;
    std::unique_ptr<nnrt::Interpreter> interpreter = ModelSource::makeInterpreter(modelPath, options, &error);
    if (!interpreter) {
      Log::write(QStringLiteral("Error while creating interpreter: ") + error);
      return;
    }
    slot->loaded = std::move(interpreter);
    slot->interpreter = slot->loaded.get();
  });
}

bool inputPictureSize(const nnrt::Interpreter& interpreter, int* height, int* width, QString* error) {
  std::string reason;
  if (inputPictureSize(interpreter, height, width, &reason)) return true;
  if (error) *error = QString::fromStdString(reason);
  return false;
}

bool runModel(nnrt::Interpreter& interpreter, const std::vector<float>& input, int outputCount,
              std::vector<std::vector<float>>* outputs, QString* error) {
  std::string reason;
  if (runModel(interpreter, input, outputCount, outputs, &reason)) return true;
  if (error) *error = QString::fromStdString(reason);
  return false;
}

}  // namespace vision
