#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

#include "apis/http_answer.h"

// Reads one HTTP/1.x answer from the bytes of its connection as they arrive, and bounds what it
// keeps: the status line and headers (trailers included) at most `maxHeadBytes`, the body at
// most `maxBodyBytes` both as sent and once decoded (gzip, deflate). A server cannot make it
// hold more, whatever the status, the framing (length, chunks, or up to the close) or the
// compression ratio. Interim answers (1xx) are skipped.
class HttpResponseReader {
 public:
  // A real server's status line and headers are a few kilobytes.
  static constexpr qint64 kMaxHeadBytes = 64 * 1024;

  enum class State { Head, Body, Complete, Failed };

  explicit HttpResponseReader(qint64 maxBodyBytes, qint64 maxHeadBytes = kMaxHeadBytes);
  ~HttpResponseReader();
  HttpResponseReader(const HttpResponseReader&) = delete;
  HttpResponseReader& operator=(const HttpResponseReader&) = delete;

  // The next bytes of the connection. Bytes after a complete answer are ignored.
  State feed(const char* data, qsizetype size);
  State feed(const QByteArray& bytes) { return feed(bytes.constData(), bytes.size()); }
  // The server closed the connection: a body that runs to the close completes; an answer cut
  // short fails.
  State closed();

  State state() const { return state_; }
  // Whether the answer has begun (its first byte arrived) and whether its head is complete.
  bool begun() const { return begun_; }
  bool headComplete() const { return state_ == State::Body || (state_ == State::Complete); }

  int statusCode() const { return statusCode_; }
  const HeaderList& headers() const { return headers_; }
  // The decoded body; whole once Complete.
  QByteArray takeBody() { return std::move(body_); }
  const QString& error() const { return error_; }

  // The failure text of an answer beyond `maxBodyBytes`.
  static QString tooLargeText(qint64 maxBodyBytes);

 private:
  enum class Framing { None, Length, Chunked, ToClose };
  enum class ChunkStep { Size, Data, DataEnd, Trailers };
  class Inflater;

  State fail(const QString& error);
  bool readHeadLines();
  bool headLine(const QByteArray& line);
  bool startBody();
  bool readBody();
  bool readChunked();
  bool takeBodyBytes(const char* data, qsizetype size);
  bool finishBody();
  QByteArray headerValues(const char* name) const;

  const qint64 maxBodyBytes_;
  const qint64 maxHeadBytes_;
  State state_ = State::Head;
  bool begun_ = false;
  QByteArray pending_;  // bytes not yet consumed
  qint64 headBytes_ = 0;
  bool statusSeen_ = false;
  int statusCode_ = 0;
  HeaderList headers_;
  Framing framing_ = Framing::None;
  qint64 remaining_ = 0;  // of the declared length, or of the current chunk
  ChunkStep chunkStep_ = ChunkStep::Size;
  qint64 sentBodyBytes_ = 0;
  std::unique_ptr<Inflater> inflater_;
  QByteArray body_;
  QString error_;
};
