#pragma once

#include <vector>

#include "core/face_decoding.h"
#include "platform/base/camera_types.h"

namespace vision {

// Head turn from the keypoints of one face, -100..100 (not a number when both triangles are empty),
// with the sign rule of the platform and the camera.
double headTurnPercent(const Detection& face, const CameraDescription& camera);
// The same before the sign rule.
double headTurnRatioPercent(const std::vector<Landmark>& landmarks);

}  // namespace vision
