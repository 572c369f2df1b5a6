#pragma once

#include <QString>
#include <functional>

#include "apis/http_answer.h"
#include "platform/base/result.h"

class QWidget;

// Client of the Dravik back end: multipart uploads whose answers are delivered as received.
// Transfer failures become synthetic answers; only an unusable address or an unreadable file
// fails a call. The base URL must be https (http only for a loopback host). An answer is read
// away from the UI thread (its log line, the caller's reading); completions run on the UI thread.
class ApiDravikHelper {
 public:
  using Done = AnswerCourse::Done;
  using Course = AnswerCourse;

  static constexpr const char* kPathLivenessCard = "rest/v1/services/liveness?action=verify&sourceType=CardService";

  QString getUrl() const;
  HeaderList getHeaderFileUPload() const;

  // Paths of the host capture screens, the configured face-ID type kept as one query value.
  static QString cardFrontPath();
  static QString cardBackPath();
  static QString faceVideoPath();

  void upload(QWidget* context, const QString& path, const QString& file, const QString& name, Course course) const;
  void uploadImageLivenessCard(QWidget* context, const QString& file, Course course) const;
  void uploadVideo(const QString& path, const QString& file, Course course) const;

  static QByteArray timeoutBody();
  static QByteArray failureBody();

 private:
  enum class Kind { Picture, Video };
  void send(QWidget* context, Kind kind, const QString& path, const QString& file, const QByteArray& field,
            const QByteArray& fileName, const QByteArray& contentType, Course course) const;
};
