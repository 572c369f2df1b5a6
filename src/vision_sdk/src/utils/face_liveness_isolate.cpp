#include "utils/face_liveness_isolate.h"

#include <exception>
#include <utility>

#include "ai_service/face_liveness.h"
#include "platform/base/log.h"

namespace vision {

FaceLivenessIsolate::FaceLivenessIsolate(QObject* owner) {
  handshakePort_ = UiPort<Port>::create(owner, [slot = sendPort_](Port port) { *slot = std::move(port); });
}

FaceLivenessIsolate::~FaceLivenessIsolate() { stop(); }

void FaceLivenessIsolate::start() {
  auto inbox = std::make_shared<MessageQueue<FaceLivenessIsolateData>>();
  worker_ = SdkProcess::instance().startWorker([handshake = handshakePort_, inbox] { entryPoint(handshake, inbox); },
                                               [inbox] { inbox->close(); });
}

void FaceLivenessIsolate::stop() {
  SdkProcess::instance().stopWorker(std::exchange(worker_, 0));
}

void FaceLivenessIsolate::entryPoint(UiSendPort<Port> handshake, Port inbox) {
  handshake->send(inbox);
  while (std::optional<FaceLivenessIsolateData> request = inbox->pop()) {
    FaceLivenessReply reply;
    try {
      reply = classify(*request);
    } catch (const std::exception& e) {
      Log::write(QStringLiteral("Face classification failed: ") + QString::fromUtf8(e.what()));
      reply = FaceLivenessReply{std::nullopt, request->image};
    }
    if (request->replyPort) request->replyPort->send(WorkerReply(std::move(reply)));
  }
}

FaceLivenessReply FaceLivenessIsolate::classify(const FaceLivenessIsolateData& request) {
  FaceLivenessReply reply{std::nullopt, request.image};
  if (request.faces.empty()) return reply;
  FaceLiveness classifier(nnrt::Interpreter::fromNativeHandle(request.interpreterAddress));
  QString error;
  reply.scores = classifier.predict(request.image, &error);
  if (!reply.scores && !error.isEmpty()) Log::write(QStringLiteral("Face classification failed: ") + error);
  return reply;
}

}  // namespace vision
