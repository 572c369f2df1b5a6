/*
 * Parses an HTTP/1.x answer from bytes as they arrive, in pieces of any size. feed appends each
 * piece to pending_ and moves state_ from Head through Body to Complete, or to Failed; what a step
 * cannot use yet waits in pending_ for the next feed. The head decides the framing, which tells
 * how the end of the body is found. Body bytes go through takeBodyBytes, which counts them and
 * decodes them when a content coding was named. closed has to be called when the connection ends,
 * since a body without a declared length is complete only then.
 */
#include "apis/http_response_reader.h"

#include <zlib.h>

#include <vector>

namespace {

// A chunk-size line is a few hex digits and perhaps an extension.
constexpr qsizetype kMaxChunkLine = 1024;

// The characters HTTP allows in a header name. A space is not among them, so "Length : 5" is
// refused.
bool isTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return QByteArray("!#$%&'*+-.^_`|~").contains(c);
}

// Splits a comma-separated header value into lower-case names without empty items: " Chunked , "
// gives just "chunked".
QList<QByteArray> codings(const QByteArray& values) {
  QList<QByteArray> list;
  for (const QByteArray& part : values.split(',')) {
    const QByteArray coding = part.trimmed().toLower();
    if (!coding.isEmpty()) list.append(coding);
  }
  return list;
}

QString headTooLargeText(qint64 maxHeadBytes) {
  return QStringLiteral("Answer headers larger than %1 bytes").arg(maxHeadBytes);
}

}  // namespace

// Decodes a gzip or deflate body as it arrives, never beyond the bound it is given.
class HttpResponseReader::Inflater {
 public:
  explicit Inflater(bool gzip) : gzip_(gzip), out_(64 * 1024) {}
  ~Inflater() {
    if (started_) inflateEnd(&z_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  bool ended() const { return ended_; }

  // False with `error` set when the bytes cannot be decoded or decode beyond `max`.
  bool inflate(const char* data, qsizetype size, QByteArray& body, qint64 max, QString& error) {
    if (ended_) {
      // A gzip body may hold several members, one after the other; anything after a deflate
      // stream is ignored.
      if (!gzip_ || size == 0) return true;
      inflateReset(&z_);
      ended_ = false;
    }
    if (!started_) {
      // "deflate" is meant as a zlib stream, but some servers send the bare deflate data: the
      // first two bytes tell which.
      starting_.append(data, size);
      if (!gzip_ && starting_.size() < 2) return true;
      // zlib's window argument also selects the wrapper: 15 + 16 expects a gzip header, 15 a zlib
      // header, and -15 bare deflate data.
      int bits = 15 + 16;
      if (!gzip_) {
        const auto b0 = static_cast<unsigned char>(starting_[0]), b1 = static_cast<unsigned char>(starting_[1]);
        // A zlib header has 8 in the low four bits of its first byte, and its two bytes, read as
        // one big-endian number, divide by 31. 0x78 0x9C passes: the low bits are 8 and 30876 = 31
        // * 996.
        bits = ((b0 & 0x0F) == 8 && ((b0 << 8) | b1) % 31 == 0) ? 15 : -15;
      }
      if (inflateInit2(&z_, bits) != Z_OK) {
        error = QStringLiteral("Compressed answer cannot be decoded");
        return false;
      }
      started_ = true;
      // run leaves zlib pointing into these bytes while it works, so they are held in a local that
      // outlives the call.
      const QByteArray first = std::move(starting_);
      return run(first.constData(), first.size(), body, max, error);
    }
    return run(data, size, body, max, error);
  }

 private:
  bool run(const char* data, qsizetype size, QByteArray& body, qint64 max, QString& error) {
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z_.avail_in = static_cast<uInt>(size);
    // Goes on while input is left or the last call filled out_ completely: a full buffer can mean
    // that more decoded bytes wait inside zlib, even with no input left.
    do {
      z_.next_out = reinterpret_cast<Bytef*>(out_.data());
      z_.avail_out = static_cast<uInt>(out_.size());
      const int r = ::inflate(&z_, Z_NO_FLUSH);
      const auto produced = static_cast<qsizetype>(out_.size() - z_.avail_out);
      // Tested before appending, so body never grows past max: with max 100, 90 bytes held and 20
      // produced, the call fails and the 20 are not stored.
      if (body.size() + produced > max) {
        error = tooLargeText(max);
        return false;
      }
      body.append(out_.data(), produced);
      if (r == Z_STREAM_END) {
        if (gzip_ && z_.avail_in > 0) {
          inflateReset(&z_);
          continue;
        }
        ended_ = true;
        return true;
      }
      if (r == Z_BUF_ERROR && produced == 0) return true;  // needs more input
      if (r != Z_OK) {
        error = QStringLiteral("Compressed answer cannot be decoded");
        return false;
      }
    } while (z_.avail_in > 0 || z_.avail_out == 0);
    return true;
  }

  const bool gzip_;
  // Set once inflateInit2 has succeeded; the destructor calls inflateEnd only then.
  bool started_ = false;
  bool ended_ = false;
  QByteArray starting_;
  // Zeroed because inflateInit2 reads the allocator fields, where null selects zlib's own
  // allocator.
  z_stream z_{};
  std::vector<char> out_;
};

HttpResponseReader::HttpResponseReader(qint64 maxBodyBytes, qint64 maxHeadBytes)
    : maxBodyBytes_(maxBodyBytes), maxHeadBytes_(maxHeadBytes) {}

// Defined here, where Inflater is a complete type, as destroying inflater_ requires.
HttpResponseReader::~HttpResponseReader() = default;

QString HttpResponseReader::tooLargeText(qint64 maxBodyBytes) {
  return QStringLiteral("Answer larger than %1 bytes").arg(maxBodyBytes);
}

// Keeps the first error and drops everything received, so a failed answer leaves no partial body.
// Since pending_ is emptied, offsets and pointers into it are void afterwards and callers return
// at once; in `return fail(...), false` the comma discards the state.
HttpResponseReader::State HttpResponseReader::fail(const QString& error) {
  if (state_ != State::Failed) error_ = error;
  state_ = State::Failed;
  pending_.clear();
  body_.clear();
  inflater_.reset();
  return state_;
}

HttpResponseReader::State HttpResponseReader::feed(const char* data, qsizetype size) {
  if (state_ == State::Complete || state_ == State::Failed || size <= 0) return state_;
  begun_ = true;
  pending_.append(data, size);
  // These are separate tests, not a chain of else, because one piece may hold the end of the head,
  // the body and the end of the answer.
  if (state_ == State::Head) readHeadLines();
  if (state_ == State::Body) readBody();
  // Bytes after the end of the answer are dropped, not kept for a next one.
  if (state_ == State::Complete) pending_.clear();
  return state_;
}

HttpResponseReader::State HttpResponseReader::closed() {
  if (state_ == State::Complete || state_ == State::Failed) return state_;
  // Only here is the close the regular end of the body. finishBody can still fail, when compressed
  // data stops midway, so the state is returned afresh.
  if (state_ == State::Body && framing_ == Framing::ToClose) {
    finishBody();
    return state_;
  }
  return fail(begun_ ? QStringLiteral("The server closed the connection before the answer was complete")
                     : QStringLiteral("The server closed the connection without answering"));
}

bool HttpResponseReader::readHeadLines() {
  qsizetype at = 0;
  while (state_ == State::Head) {
    const qsizetype end = pending_.indexOf('\n', at);
    if (end < 0) {
      // A line without end counts as it grows.
      if (headBytes_ + (pending_.size() - at) > maxHeadBytes_)
        return fail(headTooLargeText(maxHeadBytes_)), false;
      break;
    }
    // Counts the line with its line break. The total is not reset after an interim answer, and
    // chunk trailers add to it later.
    headBytes_ += end - at + 1;
    if (headBytes_ > maxHeadBytes_) return fail(headTooLargeText(maxHeadBytes_)), false;
    QByteArray line = pending_.mid(at, end - at);
    if (line.endsWith('\r')) line.chop(1);
    at = end + 1;
    if (!headLine(line)) return false;
  }
  // Removes the lines read in one go; an unfinished last line stays and is scanned again with the
  // next piece. After a failure pending_ is already empty.
  if (state_ != State::Failed) pending_.remove(0, at);
  return state_ != State::Failed;
}

bool HttpResponseReader::headLine(const QByteArray& line) {
  if (!statusSeen_) {
    // "HTTP/1.1 200 OK"; blank lines before it are tolerated.
    if (line.isEmpty()) return true;
    // "HTTP/1.1 200" is 12 characters long: a space at index 8, the code at 9 to 11, then the end
    // or another space. The reason text is optional and the minor version is not looked at.
    const bool shaped = line.size() >= 12 && line.startsWith("HTTP/1.") && line[8] == ' ' &&
                        (line.size() == 12 || line[12] == ' ');
    bool number = false;
    const int code = shaped ? line.mid(9, 3).toInt(&number) : 0;
    if (!shaped || !number || code < 100 || code > 999) return fail(QStringLiteral("Not an HTTP answer")), false;
    if (code == 101) return fail(QStringLiteral("The server switched protocols")), false;
    statusSeen_ = true;
    statusCode_ = code;
    headers_.clear();
    return true;
  }
  if (line.isEmpty()) {
    // An interim answer: the real one follows, within the same bound of bytes.
    if (statusCode_ < 200) {
      statusSeen_ = false;
      return true;
    }
    return startBody();
  }
  if (line[0] == ' ' || line[0] == '\t') {
    if (headers_.isEmpty()) return fail(QStringLiteral("Malformed header line")), false;
    // A line that begins with a space or tab continues the previous header, joined to its value by
    // one space.
    headers_.last().second += ' ' + line.trimmed();
    return true;
  }
  const qsizetype colon = line.indexOf(':');
  // Covers both a line without a colon (-1) and an empty name (0).
  if (colon <= 0) return fail(QStringLiteral("Malformed header line")), false;
  const QByteArray name = line.left(colon);
  for (const char c : name)
    if (!isTokenChar(c)) return fail(QStringLiteral("Malformed header line")), false;
  headers_.append({name, line.mid(colon + 1).trimmed()});
  return true;
}

// Joins the values of a repeated header with commas, as HTTP lets a list be spread over several
// lines. Two "Content-Length: 5" lines become "5,5", which startBody accepts because the values
// agree; "5,6" fails there.
QByteArray HttpResponseReader::headerValues(const char* name) const {
  QByteArray joined;
  for (const auto& [key, value] : headers_) {
    if (key.compare(name, Qt::CaseInsensitive) != 0) continue;
    if (!joined.isEmpty()) joined += ',';
    joined += value;
  }
  return joined;
}

bool HttpResponseReader::startBody() {
  state_ = State::Body;
  // These two statuses have no body whatever their headers say, so the length headers are not
  // consulted.
  if (statusCode_ == 204 || statusCode_ == 304) {
    framing_ = Framing::None;
    return finishBody();
  }
  const QByteArray transfer = headerValues("Transfer-Encoding");
  const QByteArray length = headerValues("Content-Length");
  // Transfer-Encoding goes before Content-Length, which is ignored when both are present.
  if (!transfer.isEmpty()) {
    if (codings(transfer) != QList<QByteArray>{"chunked"}) return fail(QStringLiteral("Unsupported transfer coding")), false;
    framing_ = Framing::Chunked;
  } else if (!length.isEmpty()) {
    // Several values must agree; each is digits only.
    qint64 declared = -1;
    for (const QByteArray& part : length.split(',')) {
      const QByteArray digits = part.trimmed();
      // At most 18 digits always fit in a qint64, so the conversion cannot overflow.
      bool ok = !digits.isEmpty() && digits.size() <= 18;
      for (const char c : digits) ok = ok && c >= '0' && c <= '9';
      const qint64 value = ok ? digits.toLongLong() : -1;
      if (!ok || (declared >= 0 && value != declared)) return fail(QStringLiteral("Malformed Content-Length")), false;
      declared = value;
    }
    // An answer that declares too much is refused before its body is read, which also bounds the
    // reserve below.
    if (declared > maxBodyBytes_) return fail(tooLargeText(maxBodyBytes_)), false;
    framing_ = Framing::Length;
    remaining_ = declared;
  } else {
    framing_ = Framing::ToClose;
  }
  QList<QByteArray> content = codings(headerValues("Content-Encoding"));
  content.removeAll("identity");
  if (content.size() > 1) return fail(QStringLiteral("Unsupported content encoding")), false;
  if (content.size() == 1) {
    const QByteArray& coding = content.first();
    if (coding != "gzip" && coding != "x-gzip" && coding != "deflate")
      return fail(QStringLiteral("Unsupported content encoding")), false;
    inflater_ = std::make_unique<Inflater>(coding != "deflate");
  } else if (framing_ == Framing::Length) {
    body_.reserve(remaining_);
  }
  if (framing_ == Framing::Length && remaining_ == 0) return finishBody();
  return true;
}

bool HttpResponseReader::readBody() {
  if (framing_ == Framing::Chunked) return readChunked();
  // Bytes beyond the declared length are left out; up to a close, everything pending belongs to
  // the body.
  const qsizetype take =
      framing_ == Framing::Length ? static_cast<qsizetype>(qMin<qint64>(remaining_, pending_.size())) : pending_.size();
  if (take > 0 && !takeBodyBytes(pending_.constData(), take)) return false;
  pending_.remove(0, take);
  if (framing_ == Framing::Length) {
    remaining_ -= take;
    if (remaining_ == 0) return finishBody();
  }
  return true;
}

bool HttpResponseReader::readChunked() {
  qsizetype at = 0;
  // Takes the next line from `at` without its line break. False with the state still Body means
  // the line is not complete yet; an unfinished line longer than `bound` fails the answer instead
  // of growing further.
  auto line = [&](qsizetype bound, QByteArray& out) {
    const qsizetype end = pending_.indexOf('\n', at);
    if (end < 0) {
      if (pending_.size() - at > bound) fail(QStringLiteral("Malformed chunk"));
      return false;
    }
    out = pending_.mid(at, end - at);
    if (out.endsWith('\r')) out.chop(1);
    at = end + 1;
    return true;
  };
  while (state_ == State::Body) {
    QByteArray text;
    if (chunkStep_ == ChunkStep::Size) {
      if (!line(kMaxChunkLine, text)) break;
      const qsizetype extension = text.indexOf(';');
      // The size is hexadecimal and anything from ';' on is ignored: "1A;x=y" announces 26 bytes.
      const QByteArray hex = (extension < 0 ? text : text.left(extension)).trimmed();
      // Fifteen hex digits stay below 2^60, so neither the conversion nor the sum with
      // sentBodyBytes_ below can overflow.
      bool ok = !hex.isEmpty() && hex.size() <= 15;
      for (const char c : hex) ok = ok && QByteArray("0123456789abcdefABCDEF").contains(c);
      if (!ok) return fail(QStringLiteral("Malformed chunk")), false;
      remaining_ = hex.toLongLong(nullptr, 16);
      // Refuses a plain body as soon as a chunk's size would pass the bound, before its data
      // arrives.
      if (sentBodyBytes_ + remaining_ > maxBodyBytes_ && !inflater_) return fail(tooLargeText(maxBodyBytes_)), false;
      // A chunk of size 0 is the last one and has no data; trailers follow it.
      chunkStep_ = remaining_ == 0 ? ChunkStep::Trailers : ChunkStep::Data;
    } else if (chunkStep_ == ChunkStep::Data) {
      const qsizetype take = static_cast<qsizetype>(qMin<qint64>(remaining_, pending_.size() - at));
      if (take == 0) break;
      if (!takeBodyBytes(pending_.constData() + at, take)) return false;
      at += take;
      remaining_ -= take;
      if (remaining_ == 0) chunkStep_ = ChunkStep::DataEnd;
    } else if (chunkStep_ == ChunkStep::DataEnd) {
      // Only the line break that closes the chunk's data may stand here, hence the bound of two
      // bytes.
      if (!line(2, text)) break;
      if (!text.isEmpty()) return fail(QStringLiteral("Malformed chunk")), false;
      chunkStep_ = ChunkStep::Size;
    } else {
      // Trailers count against the bound of the head.
      const qsizetype before = at;
      if (!line(maxHeadBytes_ - headBytes_, text)) {
        // The shared line reader reported a malformed chunk; here the cause is the head's bound,
        // so the text is replaced.
        if (state_ == State::Failed) error_ = headTooLargeText(maxHeadBytes_);
        break;
      }
      headBytes_ += at - before;
      if (headBytes_ > maxHeadBytes_) return fail(headTooLargeText(maxHeadBytes_)), false;
      // An empty line ends the trailers and the answer; the trailers themselves are not added to
      // headers_.
      if (text.isEmpty()) return finishBody();
    }
  }
  if (state_ == State::Body) pending_.remove(0, at);
  return state_ != State::Failed;
}

bool HttpResponseReader::takeBodyBytes(const char* data, qsizetype size) {
  // Counts bytes as sent, before decoding. The inflater applies the same bound again to the
  // decoded size, so a small compressed body cannot unfold beyond it.
  sentBodyBytes_ += size;
  if (sentBodyBytes_ > maxBodyBytes_) return fail(tooLargeText(maxBodyBytes_)), false;
  if (!inflater_) {
    body_.append(data, size);
    return true;
  }
  QString error;
  if (!inflater_->inflate(data, size, body_, maxBodyBytes_, error)) return fail(error), false;
  return true;
}

bool HttpResponseReader::finishBody() {
  // Compressed data has to reach its own end mark, or a truncated body would pass as whole. An
  // entirely empty body is accepted although a coding was named.
  if (inflater_ && !inflater_->ended() && sentBodyBytes_ > 0)
    return fail(QStringLiteral("Compressed answer ends early")), false;
  inflater_.reset();
  state_ = State::Complete;
  return true;
}
