#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <functional>
#include <optional>

#include "apis/http_answer.h"
#include "platform/base/result.h"

class QWidget;

// Client of the onboarding back end. Holds no state: every call reads the environment, the
// configuration and the stored token afresh. An answer is read away from the UI thread (its
// envelope, the caller's reading of its course, its log line), also one the client makes up (the
// time-out answer); completions run on the UI thread, in the order the answers arrived; the
// screen context only receives toasts, and a context gone by then gets none.
class ApiHelper {
 public:
  using Done = AnswerCourse::Done;
  using Course = AnswerCourse;

  static constexpr const char* VERSION = "1.0.0";
  static constexpr const char* kPathCardInfo = "user-api/lead-auth/private/api/cardInfo";
  static constexpr const char* kPathLiveness = "user-api/lead-auth/private/api/pid/liveness";

  QString getUrl() const;
  QString getJWT() const;
  HeaderList getHeader() const;
  HeaderList getHeaderFileUPload() const;

  // Address of a card picture named by the card catalogue; the name stays one query value.
  QString cardImageUrl(const QString& fileName) const;

  void post(QWidget* context, const QString& path, const std::optional<QString>& body, Course course) const;
  void get(QWidget* context, const QString& path, Course course) const;
  void getNoLog(QWidget* context, const QString& path, Course course) const;
  // GET of the card catalogue with the JSON headers plus `headers` (same name: new value
  // in its old place; new name: appended).
  void getWithAppendHeaders(QWidget* context, const HeaderList& headers, Course course) const;

  // Logs and toasts a time-out of the request to `url`; the synthetic 408 answer.
  HttpAnswer handleTimeout(QWidget* context, const QString& url) const;
  // The synthetic 408 answer itself, as a call delivers it in place of a time-out.
  static HttpAnswer timeoutAnswer();

  // Ends a transfer at once as a failure (`done` still runs once); nothing once it has ended.
  using Stop = std::function<void()>;

  // JPEG picture to base URL + path as "<name>.jpeg". Returns what stops the transfer (empty
  // when nothing could be sent).
  Stop upload(QWidget* context, const QString& path, const QString& file, const QString& name, Course course) const;
  // Face video to the liveness path; shows nothing, turns transfer failures into answers.
  void uploadVideo(const QString& file, Course course) const;

  // Test hook: CA certificates trusted besides the system ones.
  static void setExtraCaCertificates(const QList<QSslCertificate>& certificates);

  static QByteArray timeoutBody();
  static QByteArray videoTimeoutBody();
  static QByteArray videoFailureBody();

 private:
  enum class GetLog { Full, None };
  void sendGet(QWidget* context, const QString& path, const HeaderList& headers, GetLog log, Course course) const;
  HeaderList headerSet(const QByteArray& contentType) const;
};
