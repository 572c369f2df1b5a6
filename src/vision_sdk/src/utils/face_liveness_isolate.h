#pragma once

#include <QObject>
#include <memory>

#include "utils/isolate_data.h"
#include "utils/sdk_process.h"

namespace vision {

// The classification worker: runs the face classifier on the window crop.
class FaceLivenessIsolate {
 public:
  using Port = RequestPort<FaceLivenessIsolateData>;

  explicit FaceLivenessIsolate(QObject* owner);
  ~FaceLivenessIsolate();
  FaceLivenessIsolate(const FaceLivenessIsolate&) = delete;
  FaceLivenessIsolate& operator=(const FaceLivenessIsolate&) = delete;

  void start();
  // As DetectIsolate::stop.
  void stop();
  const Port& sendPort() const { return *sendPort_; }

  static void entryPoint(UiSendPort<Port> handshake, Port inbox);
  static FaceLivenessReply classify(const FaceLivenessIsolateData& request);

 private:
  UiSendPort<Port> handshakePort_;
  // Shared with the handshake's handler, which may run after this object is gone.
  std::shared_ptr<Port> sendPort_ = std::make_shared<Port>();
  SdkProcess::WorkerId worker_ = 0;
};

}  // namespace vision
