/*
 * Turns a picture into the face model's float input, runs the model and turns its two raw outputs
 * into detections. detectFaces drives the path: input size from the interpreter,
 * fillFaceModelInput, runModel, a shape check, then decoding, overlap suppression and the last
 * filter. A failure on the way ends it with nullopt, whereas an empty list is a valid result.
 */
#include "core/face_detection.h"

#include "core/frame_conversion.h"
#include "core/model_run.h"

namespace vision {

void fillFaceModelInput(const PixelsView& picture, int height, int width, float* out) {
  if (!picture.data || picture.width <= 0 || picture.height <= 0 || width <= 0 || height <= 0) return;
  // The normalisation as a table: 256 values instead of a division per channel.
  float table[256];
  // The ends map 0 to -1 and 255 to 1; 127 gives about -0.0039, so no byte value becomes exactly
  // 0.
  for (int v = 0; v < 256; ++v) table[v] = static_cast<float>((v - 127.5) / 127.5);
  sampleNearestRgb(picture, width, height, table, out);
}

std::vector<float> faceModelInput(const PixelsView& picture, int height, int width) {
  // The vector starts as zeros, and stays so for an empty picture, which the fill skips.
  std::vector<float> input(static_cast<size_t>(width) * height * 3);
  fillFaceModelInput(picture, height, width, input.data());
  return input;
}

std::optional<std::vector<Detection>> detectFaces(nnrt::Interpreter& interpreter, const PixelsView& picture,
                                                  const std::vector<Anchor>& anchors, const OptionsFace& o,
                                                  std::string* error) {
  if (!picture.data || picture.width <= 0 || picture.height <= 0) return std::vector<Detection>{};
  int h = 0, w = 0;
  if (!inputPictureSize(interpreter, &h, &w, error)) return std::nullopt;
  // The picture is sampled straight into the interpreter's input where it has one.
  const size_t floats = static_cast<size_t>(w) * h * 3;
  std::vector<float> scratch;
  // The byte size must match exactly: an input with one byte per value holds a quarter of this, so
  // the floats go to scratch instead of overrunning it.
  float* input = interpreter.inputCount() > 0 && interpreter.input(0).byteSize == floats * sizeof(float)
                     ? interpreter.inputData(0)
                     : nullptr;
  if (!input) {
    scratch.resize(floats);
    input = scratch.data();
  }
  fillFaceModelInput(picture, h, w, input);
  std::vector<std::vector<float>> outputs;
  if (!runModel(interpreter, input, floats, 2, &outputs, error)) return std::nullopt;
  const size_t boxCount = static_cast<size_t>(o.numBoxes) * o.numCoords;
  const size_t scoreCount = static_cast<size_t>(o.numBoxes) * o.numClasses;
  // Checked before decoding, which pairs boxes, scores and anchors by count.
  if (outputs[0].size() != boxCount || outputs[1].size() != scoreCount || anchors.size() != static_cast<size_t>(o.numBoxes)) {
    if (error) *error = "detector outputs do not match its " + std::to_string(o.numBoxes) + " anchors";
    return std::nullopt;
  }
  const std::vector<double> rawBoxes(outputs[0].begin(), outputs[0].end());
  const std::vector<double> rawScores(outputs[1].begin(), outputs[1].end());
  std::vector<Detection> detections = process(o, rawScores, rawBoxes, anchors);
  detections = origNms(detections, picture.width, picture.height);
  return removeFixedFalseDetection(std::move(detections));
}

}  // namespace vision
