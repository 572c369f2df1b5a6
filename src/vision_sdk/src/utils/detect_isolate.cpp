#include "utils/detect_isolate.h"

#include <exception>
#include <utility>

#include "ai_service/detector.h"
#include "platform/base/log.h"
#include "utils/image_utils.h"

namespace vision {

DetectIsolate::DetectIsolate(QObject* owner) {
  handshakePort_ = UiPort<Port>::create(owner, [slot = sendPort_](Port port) { *slot = std::move(port); });
}

DetectIsolate::~DetectIsolate() { stop(); }

void DetectIsolate::start() {
  auto inbox = std::make_shared<MessageQueue<IsolateData>>();
  worker_ = SdkProcess::instance().startWorker([handshake = handshakePort_, inbox] { entryPoint(handshake, inbox); },
                                               [inbox] { inbox->close(); });
}

void DetectIsolate::stop() {
  SdkProcess::instance().stopWorker(std::exchange(worker_, 0));
}

void DetectIsolate::entryPoint(UiSendPort<Port> handshake, Port inbox) {
  handshake->send(inbox);
  while (std::optional<IsolateData> request = inbox->pop()) {
    DetectReply reply;
    try {
      reply = analyse(*request);
    } catch (const std::exception& e) {
      Log::write(QStringLiteral("Face detection failed: ") + QString::fromUtf8(e.what()));
      reply = DetectReply{};
      reply.ok = false;
    }
    if (request->replyPort) request->replyPort->send(WorkerReply(std::move(reply)));
  }
}

DetectReply DetectIsolate::analyse(const IsolateData& request) {
  DetectReply reply;
  Detector detector(nnrt::Interpreter::fromNativeHandle(request.interpreterAddress));
  std::optional<QImage> converted = ImageUtils::convertAndOrient(request.frame, request.sdkConfig.camera);
  if (!converted) {
    reply.ok = false;
    return reply;
  }
  const QImage picture = *converted;
  QString error;
  std::optional<std::vector<Detection>> frameFaces = detector.predict(picture, &error);
  const QImage crop = ImageUtils::cropImage(picture, request.sdkConfig);
  std::optional<std::vector<Detection>> windowFaces =
      frameFaces ? detector.predict(crop, &error) : std::nullopt;
  if (!frameFaces || !windowFaces) {
    Log::write(QStringLiteral("Face detection failed: ") + error);
    reply.ok = false;
    return reply;
  }
  reply.frameFaces = std::move(*frameFaces);
  reply.frameImage = picture;
  reply.windowFaces = std::move(*windowFaces);
  reply.windowImage = crop;
  return reply;
}

}  // namespace vision
