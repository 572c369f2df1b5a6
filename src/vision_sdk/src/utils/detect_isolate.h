#pragma once

#include <QObject>
#include <memory>

#include "utils/isolate_data.h"
#include "utils/sdk_process.h"

namespace vision {

// The detection worker: converts each frame, finds the faces in it and in the capture window.
class DetectIsolate {
 public:
  using Port = RequestPort<IsolateData>;

  // `owner` is the UI-thread object whose lifetime bounds the handshake.
  explicit DetectIsolate(QObject* owner);
  // Stops the worker (see stop).
  ~DetectIsolate();
  DetectIsolate(const DetectIsolate&) = delete;
  DetectIsolate& operator=(const DetectIsolate&) = delete;

  // Starts the worker; its request port arrives later on the UI thread.
  void start();
  // Closes the request port and waits for the worker to end (after the request it is working
  // on, if any): then nobody uses the interpreters of its requests any more. Idempotent.
  void stop();

  // None until the start handshake has completed.
  const Port& sendPort() const { return *sendPort_; }

  static void entryPoint(UiSendPort<Port> handshake, Port inbox);
  // One request's work, on the calling thread.
  static DetectReply analyse(const IsolateData& request);

 private:
  UiSendPort<Port> handshakePort_;
  // Shared with the handshake's handler, which may run after this object is gone.
  std::shared_ptr<Port> sendPort_ = std::make_shared<Port>();
  SdkProcess::WorkerId worker_ = 0;
};

}  // namespace vision
