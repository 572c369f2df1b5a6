#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/face_decoding.h"
#include "core/pixels.h"
#include "runtime/interpreter.h"

namespace vision {

// The face model's input: the picture stretched to w x h by nearest neighbour, each of R, G and
// B mapped from 0..255 to (v - 127.5) / 127.5.
std::vector<float> faceModelInput(const PixelsView& picture, int height, int width);
// The same into `out`, height * width * 3 floats.
void fillFaceModelInput(const PixelsView& picture, int height, int width, float* out);

// Faces of a picture, best score first, as fractions of it: the model run, decoding against
// `anchors`, overlap suppression and the fixed false detection removed. None and `error` when the
// model does not fit or its run fails; an empty picture has no faces.
std::optional<std::vector<Detection>> detectFaces(nnrt::Interpreter& interpreter, const PixelsView& picture,
                                                  const std::vector<Anchor>& anchors, const OptionsFace& options,
                                                  std::string* error);

}  // namespace vision
