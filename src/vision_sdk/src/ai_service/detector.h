#pragma once

#include <QImage>
#include <QString>
#include <optional>
#include <vector>

#include "ai_service/model_holder.h"
#include "ai_service/models/anchor.h"
#include "ai_service/models/detection.h"
#include "ai_service/models/options_face.h"

namespace vision {

// Face detector: 256 x 256 input, 896 anchors, decoding, suppression.
class Detector {
 public:
  static inline const QString kModelPath = QStringLiteral("models/face_detection_back.tflite");

  static const AnchorOption& anchors();
  static const OptionsFace& options();

  // Without an interpreter the model loads later on the event loop; with one it is ready at once.
  explicit Detector(nnrt::Interpreter* interpreter = nullptr);

  void loadModel(nnrt::Interpreter* interpreter);
  nnrt::Interpreter* interpreter() const { return model_.interpreter(); }

  // Faces of the picture, best score first, as fractions of it. None (and the console line
  // "Interpreter not initialized") before the model is loaded; none with `error` when the run fails.
  std::optional<std::vector<Detection>> predict(const QImage& image, QString* error = nullptr);

  // The picture stretched to the input by nearest neighbour and mapped to -1..1, RGB per pixel.
  std::vector<float> getProcessedImage(const QImage& image, int inputHeight, int inputWidth);

 private:
  ModelHolder model_;
  std::vector<Anchor> anchorList_;
};

}  // namespace vision
