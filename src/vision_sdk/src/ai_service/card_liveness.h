#pragma once

#include <QImage>
#include <QString>
#include <optional>
#include <vector>

#include "ai_service/model_holder.h"

namespace vision {

// Identity-card classifier: 26 scores, in the order of CardValidationClass.
class CardLiveness {
 public:
  static inline const QString kModelPath =
      QStringLiteral("models/cardliveness_mymodel_12_mobilenetv2_26classes_finger_spotlight_04042022_1553.tflite");

  // The model loads later on the event loop; on Android with the GPU delegate.
  CardLiveness();

  nnrt::Interpreter* interpreter() const { return model_.interpreter(); }

  // Raw scores of output 0 as the model gives them. None (and the console line
  // "Interpreter not initialized") before the model is loaded; none with `error` when the run fails.
  std::optional<std::vector<float>> predict(const QImage& image, QString* error = nullptr);

  std::vector<float> getProcessedImage(const QImage& image, int inputHeight, int inputWidth);

 private:
  void _loadModel();

  ModelHolder model_;
  std::optional<std::pair<int, int>> pipeline_;  // input height and width, read once
};

}  // namespace vision
