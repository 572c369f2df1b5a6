#include "video_writer.h"

#include "platform/capture_files.h"

#ifdef EKYC_SIM_CAMERA_HAS_FFMPEG
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}
#endif

#ifdef EKYC_SIM_CAMERA_HAS_FFMPEG

namespace {
QString avError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return QString::fromUtf8(text);
}
}  // namespace

struct VideoWriter::Impl {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  QSize size;
  int64_t nextPts = 0;
  bool finished = false;
  bool failed = false;  // a frame could not be written: the video is not whole
  // The video appears under its name only once finished whole; unfinished, it is removed.
  std::unique_ptr<CaptureFiles::PendingFile> file;

  ~Impl() {
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }

  // Sends one frame (or nullptr to flush) and writes every packet the encoder gives back.
  std::optional<QString> encode(AVFrame* input) {
    int rc = avcodec_send_frame(codec, input);
    if (rc < 0) return QStringLiteral("Video encoding failed: ") + avError(rc);
    for (;;) {
      rc = avcodec_receive_packet(codec, packet);
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return std::nullopt;
      if (rc < 0) return QStringLiteral("Video encoding failed: ") + avError(rc);
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      rc = av_interleaved_write_frame(format, packet);
      av_packet_unref(packet);
      if (rc < 0) return QStringLiteral("Writing the video failed: ") + avError(rc);
    }
  }
};

VideoWriter::VideoWriter() : impl_(std::make_unique<Impl>()) {}
VideoWriter::~VideoWriter() = default;

bool VideoWriter::available() { return true; }

Result<std::shared_ptr<VideoWriter>> VideoWriter::open(const QString& path, QSize size, int fps) {
  using R = Result<std::shared_ptr<VideoWriter>>;
  if (size.width() <= 0 || size.height() <= 0 || size.width() % 2 || size.height() % 2)
    return R::failure(QStringLiteral("Video size must be even"));
  std::shared_ptr<VideoWriter> writer(new VideoWriter());
  Impl& d = *writer->impl_;
  d.size = size;
  d.file = std::make_unique<CaptureFiles::PendingFile>(path);
  const QByteArray file = d.file->writingPath().toUtf8();

  int rc = avformat_alloc_output_context2(&d.format, nullptr, "mp4", file.constData());
  if (rc < 0 || !d.format) return R::failure(QStringLiteral("Cannot create the video file: ") + avError(rc));

  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_H264);
  if (!encoder) encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!encoder) return R::failure(QStringLiteral("No video encoder available"));

  d.stream = avformat_new_stream(d.format, nullptr);
  d.codec = avcodec_alloc_context3(encoder);
  d.frame = av_frame_alloc();
  d.packet = av_packet_alloc();
  if (!d.stream || !d.codec || !d.frame || !d.packet) return R::failure(QStringLiteral("Out of memory"));

  d.codec->width = size.width();
  d.codec->height = size.height();
  d.codec->pix_fmt = AV_PIX_FMT_YUV420P;
  d.codec->time_base = AVRational{1, fps};
  d.codec->framerate = AVRational{fps, 1};
  d.codec->gop_size = fps;
  d.codec->bit_rate = 2'000'000;
  if (d.format->oformat->flags & AVFMT_GLOBALHEADER) d.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // A phone's camera service records in its own process; the stand-in holds as little as it can
  // in ours: frame by frame, no look-ahead, two threads (left to itself the encoder keeps dozens
  // of frames in flight on one thread per core, some 250 MB at 720 x 1280).
  d.codec->thread_count = 2;
  if (encoder->id == AV_CODEC_ID_H264) {
    av_opt_set(d.codec->priv_data, "preset", "veryfast", 0);
    av_opt_set(d.codec->priv_data, "tune", "zerolatency", 0);
  }

  av_log_set_level(AV_LOG_ERROR);  // the encoders are chatty on stderr
  rc = avcodec_open2(d.codec, encoder, nullptr);
  if (rc < 0) return R::failure(QStringLiteral("Cannot open the video encoder: ") + avError(rc));
  rc = avcodec_parameters_from_context(d.stream->codecpar, d.codec);
  if (rc < 0) return R::failure(QStringLiteral("Cannot set up the video stream: ") + avError(rc));
  d.stream->time_base = d.codec->time_base;

  d.frame->format = d.codec->pix_fmt;
  d.frame->width = size.width();
  d.frame->height = size.height();
  rc = av_frame_get_buffer(d.frame, 0);
  if (rc < 0) return R::failure(QStringLiteral("Out of memory: ") + avError(rc));

  d.scaler = sws_getContext(size.width(), size.height(), AV_PIX_FMT_BGRA, size.width(), size.height(),
                            AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!d.scaler) return R::failure(QStringLiteral("Cannot set up the colour conversion"));

  rc = avio_open(&d.format->pb, file.constData(), AVIO_FLAG_WRITE);
  if (rc < 0) return R::failure(QStringLiteral("Cannot open ") + path + QStringLiteral(": ") + avError(rc));
  rc = avformat_write_header(d.format, nullptr);
  if (rc < 0) return R::failure(QStringLiteral("Cannot write the video header: ") + avError(rc));
  return writer;
}

std::optional<QString> VideoWriter::write(const QImage& picture) {
  Impl& d = *impl_;
  if (d.finished) return QStringLiteral("The video is already finished");
  QImage image = picture.size() == d.size ? picture : picture.scaled(d.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  image = image.convertToFormat(QImage::Format_ARGB32);  // B, G, R, A in memory
  const int rc = av_frame_make_writable(d.frame);
  if (rc < 0) return QStringLiteral("Video encoding failed: ") + avError(rc);
  const uint8_t* src[1] = {image.constBits()};
  const int srcStride[1] = {static_cast<int>(image.bytesPerLine())};
  sws_scale(d.scaler, src, srcStride, 0, d.size.height(), d.frame->data, d.frame->linesize);
  d.frame->pts = d.nextPts++;
  std::optional<QString> error = d.encode(d.frame);
  if (error) d.failed = true;
  return error;
}

std::optional<QString> VideoWriter::finish() {
  Impl& d = *impl_;
  if (d.finished) return std::nullopt;
  d.finished = true;
  auto fail = [&d](const QString& error) -> std::optional<QString> {
    d.file->discard();
    return error;
  };
  if (d.failed) return fail(QStringLiteral("The video could not be written whole"));
  if (auto error = d.encode(nullptr)) return fail(*error);
  int rc = av_write_trailer(d.format);
  if (rc < 0) return fail(QStringLiteral("Cannot finish the video: ") + avError(rc));
  avio_flush(d.format->pb);
  if (d.format->pb->error < 0) return fail(QStringLiteral("Writing the video failed: ") + avError(d.format->pb->error));
  rc = avio_closep(&d.format->pb);
  if (rc < 0) return fail(QStringLiteral("Cannot close the video: ") + avError(rc));
  return d.file->commit();
}

int VideoWriter::framesWritten() const { return static_cast<int>(impl_->nextPts); }

#else  // no FFmpeg in this build

struct VideoWriter::Impl {};
VideoWriter::VideoWriter() : impl_(std::make_unique<Impl>()) {}
VideoWriter::~VideoWriter() = default;
bool VideoWriter::available() { return false; }
Result<std::shared_ptr<VideoWriter>> VideoWriter::open(const QString&, QSize, int) {
  return Result<std::shared_ptr<VideoWriter>>::failure(
      QStringLiteral("Video recording is not available: the simulated camera was built without FFmpeg"));
}
std::optional<QString> VideoWriter::write(const QImage&) { return QStringLiteral("Video recording is not available"); }
std::optional<QString> VideoWriter::finish() { return std::nullopt; }
int VideoWriter::framesWritten() const { return 0; }

#endif
