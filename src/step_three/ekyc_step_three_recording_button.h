#pragma once

#include <QWidget>

// The red "REC" badge with the seconds of recording left ("00:0" and the digits as given);
// takes no room and draws nothing while not recording.
class EKycStepThreeRecordingButton : public QWidget {
  Q_OBJECT
 public:
  EKycStepThreeRecordingButton(const QString& secondsText, bool isRecording, QWidget* parent = nullptr);

  void setSecondsText(const QString& secondsText);
  void setRecording(bool isRecording);
  bool isRecording() const { return isRecording_; }
  QString timeText() const { return QStringLiteral("00:0") + secondsText_; }

  QSize sizeHint() const override;

  static constexpr int kWidth = 94;
  static constexpr int kHeight = 38;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString secondsText_;
  bool isRecording_;
};
