#include "ai_service/face_liveness.h"

#include "ai_service/classifier_input.h"

namespace vision {

FaceLiveness::FaceLiveness(nnrt::Interpreter* interpreter) { _loadModel(interpreter); }

void FaceLiveness::_loadModel(nnrt::Interpreter* interpreter) {
  if (interpreter) {
    model_.adopt(interpreter);
    return;
  }
  model_.loadLater(kModelPath, nnrt::InterpreterOptions{});
}

std::vector<float> FaceLiveness::getProcessedImage(const QImage& image, int inputHeight, int inputWidth) {
  return classifierInput(image, inputHeight, inputWidth);
}

std::optional<std::vector<float>> FaceLiveness::predict(const QImage& image, QString* error) {
  return classify(model_, pipeline_, image, error);
}

}  // namespace vision
