#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>

#include "platform/base/result.h"

// Writes pictures as an MP4 video (H.264 when the encoder is there, else MPEG-4 part 2). The
// file is there under its name only once finish has succeeded: a video that could not be
// written whole, or a writer dropped unfinished, leaves nothing behind.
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
  // Flushes the encoder, closes the file and puts it in place; the writer takes no frames
  // afterwards. After an error of any frame the video is removed and the error returned.
  std::optional<QString> finish();
  int framesWritten() const;

 private:
  VideoWriter();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
