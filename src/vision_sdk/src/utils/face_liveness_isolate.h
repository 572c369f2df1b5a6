#pragma once

#include <QObject>

#include "utils/isolate_data.h"

namespace vision {

// The classification worker: runs the face classifier on the window crop.
class FaceLivenessIsolate {
 public:
  using Port = RequestPort<FaceLivenessIsolateData>;

  explicit FaceLivenessIsolate(QObject* owner);

  void start();
  const Port& sendPort() const { return sendPort_; }

  static void entryPoint(UiSendPort<Port> handshake, Port inbox);
  static FaceLivenessReply classify(const FaceLivenessIsolateData& request);

 private:
  UiSendPort<Port> handshakePort_;
  Port sendPort_;
};

}  // namespace vision
