#pragma once

#include <QImage>
#include <QString>
#include <optional>
#include <vector>

#include "ai_service/model_holder.h"

namespace vision {

// Face-occlusion classifier: five scores (unobstructed, hand, mask, sunglasses, other cover).
class FaceLiveness {
 public:
  static inline const QString kModelPath =
      QStringLiteral("models/Faceliveness_mobilenetv2_0.25_mymodel_3_train_01042022_export_01042022.tflite");

  // With an interpreter it is ready at once; without one the model loads later on the event loop.
  explicit FaceLiveness(nnrt::Interpreter* interpreter = nullptr);

  nnrt::Interpreter* interpreter() const { return model_.interpreter(); }

  // Raw scores of output 0 as the model gives them. None (and the console line
  // "Interpreter not initialized") before the model is loaded; none with `error` when the run fails.
  std::optional<std::vector<float>> predict(const QImage& image, QString* error = nullptr);

  std::vector<float> getProcessedImage(const QImage& image, int inputHeight, int inputWidth);

 private:
  void _loadModel(nnrt::Interpreter* interpreter);

  ModelHolder model_;
  std::optional<std::pair<int, int>> pipeline_;  // input height and width, read once
};

}  // namespace vision
