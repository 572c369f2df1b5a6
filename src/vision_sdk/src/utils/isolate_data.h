#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "ai_service/models/detection.h"
#include "platform/base/camera_types.h"
#include "utils/message_queue.h"
#include "utils/sdk_config.h"
#include "utils/ui_port.h"

namespace vision {

// Reply of the detection worker (tag 1). `ok` is false when the frame could not be converted
// or the model failed: the owner still hears back, so its in-flight flag is cleared.
struct DetectReply {
  static constexpr int tag = 1;
  std::vector<Detection> frameFaces;
  QImage frameImage;
  std::vector<Detection> windowFaces;
  QImage windowImage;
  bool ok = true;
};

// Reply of the classification worker (tag 2): the five scores, or none.
struct FaceLivenessReply {
  static constexpr int tag = 2;
  std::optional<std::vector<float>> scores;
  QImage image;
};

using WorkerReply = std::variant<DetectReply, FaceLivenessReply>;
using ReplyPort = UiSendPort<WorkerReply>;

// Request to the detection worker; everything travels by value.
struct IsolateData {
  CameraFrame frame;
  std::intptr_t interpreterAddress = 0;
  ReplyPort replyPort;
  SdkConfig sdkConfig;
};

// Request to the classification worker.
struct FaceLivenessIsolateData {
  QImage image;
  std::intptr_t interpreterAddress = 0;
  ReplyPort replyPort;
  std::vector<Detection> faces;
};

template <typename T>
using RequestPort = std::shared_ptr<MessageQueue<T>>;

}  // namespace vision
