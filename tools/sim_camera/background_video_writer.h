#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/base/result.h"

class VideoWriter;

// A VideoWriter on a thread of its own, as a phone's camera records beside the UI: pictures
// are queued and encoded there, so that the preview and the frame stream never wait for the
// encoder. The writer is opened on the caller's thread (its errors are answered at once).
class BackgroundVideoWriter {
 public:
  ~BackgroundVideoWriter();
  BackgroundVideoWriter(const BackgroundVideoWriter&) = delete;
  BackgroundVideoWriter& operator=(const BackgroundVideoWriter&) = delete;

  static Result<std::shared_ptr<BackgroundVideoWriter>> open(const QString& path, QSize size, int fps);

  // Queues one picture (implicitly shared, not copied here).
  void write(const QImage& picture);
  // Encodes what is queued, closes the file and then runs `done` with the error, if any, on
  // the thread of `context` (not when `context` is gone). Takes no pictures afterwards. Dropping
  // the writer without finish discards the queue and the video; dropping it while it finishes
  // waits for that.
  void finish(QObject* context, std::function<void(std::optional<QString> error)> done);

 private:
  BackgroundVideoWriter() = default;
  void run();

  std::shared_ptr<VideoWriter> writer_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<QImage> queue_;
  bool finishing_ = false;
  bool dropped_ = false;
  std::function<void(std::optional<QString>)> done_;
  QPointer<QObject> context_;
  std::thread thread_;
};
