#include "step_three/ekyc_step_three_notifier.h"

#include <QBuffer>
#include <QImageWriter>
#include <type_traits>

#include "apis/api_helper.h"
#include "apis/models/json_reader.h"
#include "helpers/answer_guard.h"
#include "helpers/navigator_helper.h"
#include "helpers/toast_helper.h"
#include "platform/base/log.h"
#include "platform/capture_files.h"
#include "step_three/step_three_widgets.h"

namespace {

const QString kRetryLaterText = QStringLiteral("Đã có lỗi xảy ra vui lòng thử lại sau");
const QString kFail = QStringLiteral("FAIL");
const QString kStepTwo = QStringLiteral("/step_two");

QByteArray jpegQuality100(const QImage& picture) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(100);
  return writer.write(picture) ? bytes : QByteArray();
}

// The file of that side in the module's private directory, written whole; "" on failure.
QString writeCaptureFile(const QString& name, const QByteArray& bytes) {
  const QString path = CaptureFiles::path(name);
  if (path.isEmpty() || bytes.isEmpty()) return QString();
  const Result<QString> written = CaptureFiles::writeWhole(path, bytes);
  if (!written.ok()) Log::write(written.error());
  return written.ok() ? path : QString();
}

}  // namespace

void EKycStepThreeNotifier::setIsLoading(bool isLoading) {
  isLoading_ = isLoading;
  notifyListeners();
}

void EKycStepThreeNotifier::setCapturedFrontImage(const QImage& picture) {
  capturedFrontImage_ = picture;
  isCapturedFrontImage_ = true;
  frontImage_ = picture;
  notifyListeners();
}

void EKycStepThreeNotifier::clearCapturedFrontImage() {
  capturedFrontImage_.reset();
  isCapturedFrontImage_ = false;
  notifyListeners();
}

void EKycStepThreeNotifier::setIsCapturedFrontImage(bool captured) {
  // The window shows a picture only while there is one.
  isCapturedFrontImage_ = captured && capturedFrontImage_.has_value();
  notifyListeners();
}

void EKycStepThreeNotifier::setIsCaptureFrontCameraError(bool isError) {
  isCaptureFrontCameraError_ = isError;
  notifyListeners();
}

void EKycStepThreeNotifier::setCaptureFrontCameraErrorMessage(const QString& message) {
  captureFrontCameraErrorMessage_ = message;
  notifyListeners();
}

void EKycStepThreeNotifier::setCapturedBackImage(const QImage& picture) {
  capturedBackImage_ = picture;
  backImage_ = picture;
  isCapturedBackImage_ = true;
  notifyListeners();
}

void EKycStepThreeNotifier::clearCapturedBackImage() {
  capturedBackImage_.reset();
  isCapturedBackImage_ = false;
  notifyListeners();
}

void EKycStepThreeNotifier::setIsCapturedBackImage(bool captured) {
  isCapturedBackImage_ = captured && capturedBackImage_.has_value();
  notifyListeners();
}

void EKycStepThreeNotifier::setIsCaptureBackCameraError(bool isError) {
  isCaptureBackCameraError_ = isError;
  notifyListeners();
}

void EKycStepThreeNotifier::setCaptureBackCameraErrorMessage(const QString& message) {
  captureBackCameraErrorMessage_ = message;
  notifyListeners();
}

void EKycStepThreeNotifier::setCapturedImage(Side side, const QImage& picture) {
  side == Side::Front ? setCapturedFrontImage(picture) : setCapturedBackImage(picture);
}

void EKycStepThreeNotifier::clearCapturedImage(Side side) {
  side == Side::Front ? clearCapturedFrontImage() : clearCapturedBackImage();
}

void EKycStepThreeNotifier::setError(Side side, bool isError, const QString& message) {
  if (side == Side::Front) {
    setCaptureFrontCameraErrorMessage(message);
    setIsCaptureFrontCameraError(isError);
  } else {
    setCaptureBackCameraErrorMessage(message);
    setIsCaptureBackCameraError(isError);
  }
}

void EKycStepThreeNotifier::uploadImageFront(Context context, const QImage& picture, std::function<void()> onAccepted) {
  upload(Side::Front, context, picture, std::move(onAccepted));
}

void EKycStepThreeNotifier::uploadImageBack(Context context, const QImage& picture, std::function<void()> onAccepted) {
  upload(Side::Back, context, picture, std::move(onAccepted));
}

void EKycStepThreeNotifier::startVisitFront() { startVisit(Side::Front); }

void EKycStepThreeNotifier::startVisitBack() { startVisit(Side::Back); }

void EKycStepThreeNotifier::startVisit(Side side) {
  // The way back clears the error text but not the flag: an empty box would stand there.
  setError(side, false, QString());
  Upload& upload = uploadOf(side);
  if (!upload.waiting) return;
  upload.waiting = false;
  ++upload.serial;
  if (std::function<void()> stop = std::move(upload.stop)) stop();
  clearCapturedImage(side);
  // The busy flag is shared: it stays while the other side's upload waits.
  if (!uploadOf(side == Side::Front ? Side::Back : Side::Front).waiting) setIsLoading(false);
}

void EKycStepThreeNotifier::upload(Side side, Context context, const QImage& picture, std::function<void()> onAccepted) {
  Upload& pending = uploadOf(side);
  // One upload of a side at a time: a second one would write over the file being sent.
  if (pending.waiting) return;
  setIsLoading(true);
  const QByteArray jpeg = jpegQuality100(picture);
  setCapturedImage(side, picture);
  const QString file = writeCaptureFile(side == Side::Front ? kFrontFileName : kBackFileName, jpeg);
  if (file.isEmpty()) {
    Log::write(QStringLiteral("Cannot write the card picture to the capture directory"));
    ToastHelper::showError(context, kRetryLaterText);
    endWithoutReview(side, std::nullopt);
    setIsLoading(false);
    return;
  }
  pending.waiting = true;
  const quint64 serial = ++pending.serial;
  QPointer<EKycStepThreeNotifier> self(this);
  // A newer upload of the side has busy state of its own.
  const AnswerFor answer(context.data(), [self, side, serial] {
    if (!self || self->uploadOf(side).serial != serial) return;
    self->clearCapturedImage(side);
    self->setIsLoading(false);
  });
  const bool front = side == Side::Front;
  // The side's model is read with the answer, away from the UI thread.
  ApiHelper::Course course = front ? ApiHelper::Course(cardCourse<CaptureFrontResponseModel>(side, serial, answer, onAccepted))
                                   : ApiHelper::Course(cardCourse<CaptureBackResponseModel>(side, serial, answer, onAccepted));
  ApiHelper::Stop stop = ApiHelper().upload(context.data(), front ? kFrontPath : kBackPath, file,
                                            front ? QStringLiteral("front") : QStringLiteral("back"), std::move(course));
  // Unless the answer came already.
  if (pending.waiting && pending.serial == serial) pending.stop = std::move(stop);
}

template <class Model>
Course<Result<Model>> EKycStepThreeNotifier::cardCourse(Side side, quint64 serial, const AnswerFor& answer,
                                                    std::function<void()> onAccepted) {
  QPointer<EKycStepThreeNotifier> self(this);
  return {&readModelOf<Model>, [self, side, serial, answer, onAccepted](Result<Answered<Result<Model>>> result) {
            if (!self) return;
            Upload& upload = self->uploadOf(side);
            // An upload given up by a new visit: its answer acts on nothing, a newer upload's state included.
            if (!upload.waiting || serial != upload.serial) return;
            upload.waiting = false;
            upload.stop = {};
            // For a screen that has gone nothing is shown and the flow stays where it is; one that is
            // covered shows the outcome, busy until then, when the person is back on it.
            const Context context = answer.context();
            answer.endCall([self, side, context, result = std::move(result), onAccepted] {
              if (self) self->judge(side, context, result, onAccepted);
            });
          }};
}

template <class Model>
void EKycStepThreeNotifier::judge(Side side, Context context, const Result<Answered<Result<Model>>>& result,
                                  const std::function<void()>& onAccepted) {
  if (!result.ok()) {
    Log::write(QStringLiteral("Card picture upload failed: ") + result.error());
    ToastHelper::showError(context, kRetryLaterText);
    return endWithoutReview(side, std::nullopt);
  }
  const HttpAnswer& answer = result->http;
  const Result<Model>& model = result->read;
  if (!model.ok()) {
    // A page that is no JSON answer cannot be judged; the client already told of another status.
    Log::write(QStringLiteral("Card picture answer cannot be read"));
    if (answer.statusCode == 200) ToastHelper::showError(context, kRetryLaterText);
    return endWithoutReview(side, std::nullopt);
  }
  keep(model.value());
  // A teenager's back card leads back to step two whatever status the answer came with.
  if constexpr (std::is_same_v<Model, CaptureBackResponseModel>) {
    if (model->code == QLatin1String("15-18")) return judgeSide(context, model.value(), onAccepted);
  }
  // Only an answer the back end sent as a success may open the review of what it read; a
  // refusal (a time-out, an expired session) shows its message in the error box.
  if (answer.statusCode != 200) {
    // A refusal never gives a success message as its reason: the box then has the usual text.
    if (model->status.compare(QLatin1String("SUCCESS"), Qt::CaseInsensitive) == 0)
      return endWithoutReview(side, kRetryLaterText);
    return endWithoutReview(side, model->message.isEmpty() ? std::nullopt : std::optional<QString>(model->message));
  }
  judgeSide(context, model.value(), onAccepted);
}

void EKycStepThreeNotifier::judgeSide(Context context, const CaptureFrontResponseModel& answer,
                                      const std::function<void()>& onAccepted) {
  if (answer.status.toUpper() == kFail) {
    clearCapturedFrontImage();
    setCaptureFrontCameraErrorMessage(answer.message);
    setIsCaptureFrontCameraError(true);
    return;
  }
  clearCapturedFrontImage();
  setCaptureFrontCameraErrorMessage(QString());
  setIsCaptureFrontCameraError(false);
  if (onAccepted) onAccepted();
  NavigatorHelper::pushReplacementNamed(context, QStringLiteral("/step_three_front_camera_review"));
}

void EKycStepThreeNotifier::judgeSide(Context context, const CaptureBackResponseModel& answer,
                                      const std::function<void()>& onAccepted) {
  if (answer.code == QLatin1String("15-18")) {
    clearCapturedBackImage();
    setCaptureBackCameraErrorMessage(QString());
    setIsCaptureBackCameraError(false);
    ToastHelper::showErrorWithCallback(context, answer.message, [context] {
      AnswerGuard::run(context, [context] { StepThree::returnTo(context, kStepTwo); });
    }, 4000);
    return;
  }
  if (answer.status == kFail) {
    clearCapturedBackImage();
    setCaptureBackCameraErrorMessage(answer.message);
    setIsCaptureBackCameraError(true);
    return;
  }
  clearCapturedBackImage();
  setCaptureBackCameraErrorMessage(QString());
  setIsCaptureBackCameraError(false);
  if (onAccepted) onAccepted();
  NavigatorHelper::pushReplacementNamed(context, QStringLiteral("/step_three_back_camera_review"));
}

void EKycStepThreeNotifier::endWithoutReview(Side side, const std::optional<QString>& error) {
  clearCapturedImage(side);
  if (error) setError(side, true, *error);
}
