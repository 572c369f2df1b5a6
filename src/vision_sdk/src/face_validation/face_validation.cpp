#include "face_validation/face_validation.h"

#include <QPointer>

#include "utils/face_utils.h"

namespace vision {

FaceValidation::FaceValidation(std::shared_ptr<SdkConfig> sdkConfig, FaceDetectionCallback detectionCallback,
                               FaceLivenessCallback livenessCallback, QObject* parent)
    : QObject(parent),
      _sdkConfig(sdkConfig ? std::move(sdkConfig) : std::make_shared<SdkConfig>()),
      onFaceDetection(std::move(detectionCallback)),
      onFaceLiveness(std::move(livenessCallback)) {
  _detector = std::make_unique<Detector>();
  _faceLiveness = std::make_unique<FaceLiveness>();
  _isolateUtils = std::make_unique<DetectIsolate>(this);
  _isolateUtils->start();
  _faceLivenessIsolate = std::make_unique<FaceLivenessIsolate>(this);
  _faceLivenessIsolate->start();
  _receivePort = UiPort<WorkerReply>::create(this, [this](WorkerReply reply) { handleMessage(reply); });
}

FaceValidation::~FaceValidation() {
  // Before the interpreters go with the members: a worker may be running one of them.
  _isolateUtils->stop();
  _faceLivenessIsolate->stop();
}

bool FaceValidation::isReady() const {
  return _detector->interpreter() && _faceLiveness->interpreter() && _isolateUtils->sendPort() &&
         _faceLivenessIsolate->sendPort();
}

void FaceValidation::changeCamera(const CameraDescription& camera) { _sdkConfig->camera = camera; }

void FaceValidation::runDetect(const CameraFrame& frame, const CameraDescription& camera) {
  if (_sdkConfig->camera != camera) changeCamera(camera);
  runDetect(frame);
}

void FaceValidation::runDetect(const CameraFrame& frame) {
  throttler_.run([this, &frame] {
    if (_isDetecting) return;
    const auto& port = _isolateUtils->sendPort();
    if (!port) return;
    nnrt::Interpreter* interpreter = _detector->interpreter();
    if (!interpreter) return;
    _isDetecting = true;
    if (!port->push(IsolateData{frame, interpreter->nativeHandle(), _receivePort, *_sdkConfig}))
      _isDetecting = false;  // the worker has stopped (process ending)
  });
}

void FaceValidation::handleMessage(const WorkerReply& reply) {
  if (const auto* detect = std::get_if<DetectReply>(&reply)) {
    handleDetection(*detect);
  } else if (const auto* liveness = std::get_if<FaceLivenessReply>(&reply)) {
    handleClassification(*liveness);
  }
}

FaceValidation::DetectionResult FaceValidation::detectionResult(const std::vector<Detection>& frameFaces,
                                                                const std::vector<Detection>& windowFaces,
                                                                const CameraDescription& camera) {
  if (frameFaces.size() >= 2) return {FaceValidationClass::TWO_FACE, false, 0};
  if (!windowFaces.empty()) return {FaceValidationClass::VALID, true, headTurnPercent(windowFaces.front(), camera)};
  return {FaceValidationClass::NO_FACE, false, 0};
}

int FaceValidation::maxIndex(const std::vector<float>& scores) {
  int best = 0;
  for (int i = 1; i < static_cast<int>(scores.size()); ++i)
    if (scores[i] > scores[best]) best = i;
  return best;
}

FaceValidationClass FaceValidation::classificationResult(const std::vector<Detection>& frameFaces,
                                                         const std::vector<Detection>& windowFaces,
                                                         const std::optional<std::vector<float>>& scores,
                                                         double smallFaceThreshold) {
  if (windowFaces.size() != 1 || !scores || scores->empty())
    return frameFaces.size() >= 2 ? FaceValidationClass::TWO_FACE : FaceValidationClass::NO_FACE;
  static constexpr FaceValidationClass byIndex[] = {FaceValidationClass::VALID, FaceValidationClass::HAND,
                                                    FaceValidationClass::MASK, FaceValidationClass::SUNGLASSES,
                                                    FaceValidationClass::COVER};
  const int index = maxIndex(*scores);
  FaceValidationClass result = index < 5 ? byIndex[index] : FaceValidationClass::NO_FACE;
  const Detection& face = windowFaces.front();
  if (face.width * face.height < smallFaceThreshold) result = FaceValidationClass::SMALL_FACE;
  return result;
}

void FaceValidation::handleDetection(const DetectReply& reply) {
  if (!reply.ok) {  // nothing to report for this frame; the next one may be analysed
    _isDetecting = false;
    return;
  }
  const DetectionResult r = detectionResult(reply.frameFaces, reply.windowFaces, _sdkConfig->camera);
  const QPointer<FaceValidation> alive(this);  // a screen may drop its validator in the callback
  if (onFaceDetection)
    onFaceDetection(reply.windowFaces, reply.windowImage, r.isValid, FaceValidationClassExt::name(r.result),
                    FaceValidationClassExt::enMessage(r.result), r.percent);
  if (!alive) return;
  if (!_isRecog) {
    _forRecogDetections = reply.frameFaces;
    _forRecogFaceInCenterBox = reply.windowFaces;
    _forRecogBoxImage = reply.windowImage;
    if (reply.windowFaces.size() == 1) {
      nnrt::Interpreter* interpreter = _faceLiveness->interpreter();
      const auto& port = _faceLivenessIsolate->sendPort();
      if (interpreter && port) {
        _isRecog = true;
        if (!port->push(FaceLivenessIsolateData{reply.windowImage, interpreter->nativeHandle(), _receivePort,
                                                reply.windowFaces}))
          _isRecog = false;
      }
    } else {
      reportClassification(std::nullopt);
    }
  }
  _isDetecting = false;
}

void FaceValidation::handleClassification(const FaceLivenessReply& reply) {
  const QPointer<FaceValidation> alive(this);
  reportClassification(reply.scores);
  if (alive) _isRecog = false;
}

void FaceValidation::reportClassification(const std::optional<std::vector<float>>& scores) {
  const FaceValidationClass result =
      classificationResult(_forRecogDetections, _forRecogFaceInCenterBox, scores, currentSmallFaceThreshold);
  if (onFaceLiveness)
    onFaceLiveness(result == FaceValidationClass::VALID, FaceValidationClassExt::name(result),
                   FaceValidationClassExt::vnMessage(result));
}

}  // namespace vision
