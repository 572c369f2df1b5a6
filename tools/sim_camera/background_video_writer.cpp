#include "background_video_writer.h"

#include <QMetaObject>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "video_writer.h"

Result<std::shared_ptr<BackgroundVideoWriter>> BackgroundVideoWriter::open(const QString& path, QSize size, int fps) {
  using R = Result<std::shared_ptr<BackgroundVideoWriter>>;
  auto writer = VideoWriter::open(path, size, fps);
  if (!writer) return R::failure(writer.error());
  std::shared_ptr<BackgroundVideoWriter> self(new BackgroundVideoWriter);
  self->writer_ = writer.value();
  self->thread_ = std::thread([raw = self.get()] { raw->run(); });
  return R(self);
}

BackgroundVideoWriter::~BackgroundVideoWriter() {
  {
    // Dropped without finish (the camera was released): nobody gets the video, so nothing more
    // is encoded and the writer removes what it wrote.
    std::lock_guard lock(mutex_);
    if (!finishing_) {
      queue_.clear();
      dropped_ = true;
    }
    finishing_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void BackgroundVideoWriter::write(const QImage& picture) {
  {
    std::lock_guard lock(mutex_);
    if (finishing_) return;
    queue_.push_back(picture);
  }
  wake_.notify_one();
}

void BackgroundVideoWriter::finish(QObject* context, std::function<void(std::optional<QString> error)> done) {
  {
    std::lock_guard lock(mutex_);
    finishing_ = true;
    context_ = context;
    done_ = std::move(done);
  }
  wake_.notify_all();
}

void BackgroundVideoWriter::run() {
  std::optional<QString> error;
  for (;;) {
    QImage picture;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return finishing_ || !queue_.empty(); });
      if (dropped_) return;
      if (queue_.empty()) break;  // finishing with nothing left
      picture = std::move(queue_.front());
      queue_.pop_front();
    }
    if (!error) error = writer_->write(picture);
  }
  const std::optional<QString> finished = writer_->finish();
  if (!error) error = finished;
  // The encoder goes now, and what it held goes back to the system, as a camera service's
  // memory does when its recording ends.
  writer_.reset();
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
  std::function<void(std::optional<QString>)> done;
  QPointer<QObject> context;
  {
    std::lock_guard lock(mutex_);
    done = std::move(done_);
    context = context_;
  }
  if (done && context)
    QMetaObject::invokeMethod(context.data(), [done, error] { done(error); }, Qt::QueuedConnection);
}
