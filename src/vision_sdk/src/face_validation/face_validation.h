#pragma once

#include <QImage>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ai_service/detector.h"
#include "ai_service/face_liveness.h"
#include "utils/detect_isolate.h"
#include "utils/face_liveness_isolate.h"
#include "utils/isolate_data.h"
#include "utils/sdk_config.h"
#include "utils/throttler.h"
#include "utils/validation_classes.h"

namespace vision {

// Entry point for the face video: analyses at most one preview frame per 300 ms on two
// background workers and reports through two callbacks on the UI thread. The workers and the
// two models live as long as the validator: its owner (the screen) ends them with it.
class FaceValidation : public QObject {
  Q_OBJECT

 public:
  // faces in the window, window crop, valid, name, English message, head-turn percent
  using FaceDetectionCallback =
      std::function<void(const std::vector<Detection>&, const QImage&, bool, const QString&, const QString&, double)>;
  // valid, name, Vietnamese message
  using FaceLivenessCallback = std::function<void(bool, const QString&, const QString&)>;

  FaceValidation(std::shared_ptr<SdkConfig> sdkConfig, FaceDetectionCallback onFaceDetection,
                 FaceLivenessCallback onFaceLiveness, QObject* parent = nullptr);
  // Stops both workers, waiting for a request in progress; replies still on their way are dropped.
  ~FaceValidation() override;

  // Returns at once; the frame is analysed or dropped.
  void runDetect(const CameraFrame& frame);
  // The same for a frame of `camera`: the checks first follow that camera when they hold
  // another (a switch asked for while a camera was still opening).
  void runDetect(const CameraFrame& frame, const CameraDescription& camera);
  void changeCamera(const CameraDescription& camera);

  double currentSmallFaceThreshold = 0.25;

  Throttler& throttler() { return throttler_; }
  const SdkConfig& sdkConfig() const { return *_sdkConfig; }
  bool isDetecting() const { return _isDetecting; }
  bool isRecognising() const { return _isRecog; }
  // Both models loaded and both workers' request ports arrived.
  bool isReady() const;

  struct DetectionResult {
    FaceValidationClass result;
    bool isValid;
    double percent;
  };
  // Result of one analysed frame from the faces of the whole frame and of the window.
  static DetectionResult detectionResult(const std::vector<Detection>& frameFaces,
                                         const std::vector<Detection>& windowFaces, const CameraDescription& camera);
  // Result of a classification, from the stored faces of that frame and the scores (or none).
  static FaceValidationClass classificationResult(const std::vector<Detection>& frameFaces,
                                                  const std::vector<Detection>& windowFaces,
                                                  const std::optional<std::vector<float>>& scores,
                                                  double smallFaceThreshold);
  // Index of the first highest score; a comparison with a NaN never moves it.
  static int maxIndex(const std::vector<float>& scores);

 private:
  void handleMessage(const WorkerReply& reply);
  void handleDetection(const DetectReply& reply);
  void handleClassification(const FaceLivenessReply& reply);
  void reportClassification(const std::optional<std::vector<float>>& scores);

  std::unique_ptr<Detector> _detector;
  std::unique_ptr<DetectIsolate> _isolateUtils;
  std::unique_ptr<FaceLivenessIsolate> _faceLivenessIsolate;
  ReplyPort _receivePort;
  bool _isDetecting = false;
  bool _isRecog = false;
  std::shared_ptr<SdkConfig> _sdkConfig;
  FaceDetectionCallback onFaceDetection;
  FaceLivenessCallback onFaceLiveness;
  std::unique_ptr<FaceLiveness> _faceLiveness;
  std::vector<Detection> _forRecogDetections;
  std::vector<Detection> _forRecogFaceInCenterBox;
  QImage _forRecogBoxImage;
  Throttler throttler_{300};
};

}  // namespace vision
