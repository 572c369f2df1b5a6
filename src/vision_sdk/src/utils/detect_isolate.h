#pragma once

#include <QObject>

#include "utils/isolate_data.h"

namespace vision {

// The detection worker: converts each frame, finds the faces in it and in the capture window.
class DetectIsolate {
 public:
  using Port = RequestPort<IsolateData>;

  // `owner` is the UI-thread object whose lifetime bounds the handshake.
  explicit DetectIsolate(QObject* owner);

  // Starts the worker; its request port arrives later on the UI thread.
  void start();

  // None until the start handshake has completed.
  const Port& sendPort() const { return sendPort_; }

  static void entryPoint(UiSendPort<Port> handshake, Port inbox);
  // One request's work, on the calling thread.
  static DetectReply analyse(const IsolateData& request);

 private:
  UiSendPort<Port> handshakePort_;
  Port sendPort_;
};

}  // namespace vision
