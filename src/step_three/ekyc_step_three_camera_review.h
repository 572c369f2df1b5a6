#pragma once

#include <QWidget>
#include <optional>

class EKycLabelInfo;
class QImage;

// What was read from one side of the card, with the picture that was sent: "Chụp lại" takes
// the picture again, "Tiếp tục" goes on. Both screens read EKycStepThreeNotifier when built,
// without following its changes; a screen opened before its side was read shows empty values.
class EKycStepThreeCameraReview : public QWidget {
  Q_OBJECT
 protected:
  struct Row {
    QString label;
    QString value;
    bool placeOfIssue = false;  // the wrapping "Nơi cấp" block
    bool shown = true;          // false: left out, its separators stay
  };
  struct Side {
    QString name;  // object-name prefix and route without "/"
    QString title;
    std::optional<QImage> picture;
    QList<Row> rows;
    QString cameraRoute;
    QString nextRoute;
    QString retryEvent;
    QString continueEvent;
    bool front;
  };

  EKycStepThreeCameraReview(const Side& side, QWidget* parent);

 public:
  void onRetake();
  void onContinue();

 private:
  Side side_;
};

// Route "/step_three_front_camera_review".
class EKycStepThreeFrontCameraReview : public EKycStepThreeCameraReview {
  Q_OBJECT
 public:
  explicit EKycStepThreeFrontCameraReview(QWidget* parent = nullptr);
};

// Route "/step_three_back_camera_review".
class EKycStepThreeBackCameraReview : public EKycStepThreeCameraReview {
  Q_OBJECT
 public:
  explicit EKycStepThreeBackCameraReview(QWidget* parent = nullptr);
};
