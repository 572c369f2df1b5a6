#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>

#include "platform/base/result.h"

// Writes pictures as an MP4 video (H.264 when the encoder is there, else MPEG-4 part 2).
class VideoWriter {
 public:
  ~VideoWriter();
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  static bool available();
  // `size` must have even sides.
  static Result<std::shared_ptr<VideoWriter>> open(const QString& path, QSize size, int fps);

  // Each picture is one frame; pictures of another size are scaled.
  std::optional<QString> write(const QImage& picture);
  // Flushes the encoder and closes the file; the writer takes no frames afterwards.
  std::optional<QString> finish();
  int framesWritten() const;

 private:
  VideoWriter();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
