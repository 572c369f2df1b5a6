// The reading of an HTTP answer from its connection's bytes: every framing read whole however
// the bytes are split, and every way a server can make the client hold more than its bounds
// refused before it does.
#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

#include "apis/http_response_reader.h"

namespace {

using State = HttpResponseReader::State;

// The expected error texts spell this bound out as 65536, and the oversized inputs below are sized
// to pass it, so a change here needs a change in both.
constexpr qint64 kMax = 64 * 1024;

// The sign and size of windowBits choose the wrapper zlib writes round the same deflate data: 15
// gives a zlib header and checksum, 15 + 16 gives gzip, and -15 gives the bare stream with no
// wrapper.
std::string compressed(const std::string& text, int windowBits) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
  // With the worst-case size reserved up front, the single Z_FINISH call below can end the stream.
  // With less room, deflate would return early and the result would be a stream cut short.
  std::string out(deflateBound(&z, text.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}
std::string gzip(const std::string& text) { return compressed(text, 15 + 16); }

// Each chunk carries an extension and the end carries a trailer, so a reader has to skip both.
// Sizes are in upper-case hex: 20000 bytes in pieces of 777 give 25 chunks headed "309;name=value"
// and a last one of 575 bytes headed "23F;name=value". A piece of 0 would never advance the loop.
std::string chunked(const std::string& body, std::size_t piece) {
  std::string out;
  for (std::size_t at = 0; at < body.size(); at += piece) {
    const std::string part = body.substr(at, piece);
    char size[32];
    std::snprintf(size, sizeof size, "%zX;name=value\r\n", part.size());
    out += size + part + "\r\n";
  }
  return out + "0\r\nX-Trailer: t\r\n\r\n";
}

struct Reading {
  State state;
  int status;
  std::string body;
  std::string error;
};

// Feeds `bytes` in pieces of `piece` bytes, then the close when `close` says so.
Reading read(const std::string& bytes, std::size_t piece, bool close = false, qint64 max = kMax) {
  HttpResponseReader reader(max);
  // Feeding stops as soon as the reader is done, so a state reached early is the one reported, and
  // bytes after the end of an answer are not handed over.
  for (std::size_t at = 0; at < bytes.size() && reader.state() != State::Complete && reader.state() != State::Failed;
       at += piece)
    reader.feed(bytes.data() + at, static_cast<qsizetype>(std::min(piece, bytes.size() - at)));
  if (close) reader.closed();
  // A braced list is evaluated left to right, so the state and status are taken before takeBody is
  // called on the reader.
  return {reader.state(), reader.statusCode(), reader.takeBody().toStdString(), reader.error().toStdString()};
}

// The cases without closeAfter must reach Complete from their framing alone. Those with it have
// neither a length nor chunks, so the close is the only mark of their end.
TEST(HttpResponseReader, EveryFramingIsReadWholeHoweverTheBytesAreSplit) {
  const std::string json = R"({"status":"SUCCESS","message":"Thành công"})";
  const std::string big(20000, 'b');
  struct Case {
    const char* name;
    std::string bytes;
    bool closeAfter;
    int status;
    std::string body;
  };
  // Some cases hold a trap: the 204 declares 9 bytes that will never come and must still complete,
  // the interim answers must not supply the status, and "deflate" must be understood both with the
  // zlib wrapper and without it. Chunks of 5 bytes split the two gzip members at places unrelated
  // to where either one ends.
  const std::vector<Case> cases = {
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(json.size()) + "\r\n\r\n" + json, false, 200, json},
      {"length with bare line feeds", "HTTP/1.0 201 Created\nContent-Length: 2\n\n{}", false, 201, "{}"},
      {"equal lengths twice", "HTTP/1.1 200 OK\r\nContent-Length: 2, 2\r\nContent-Length: 2\r\n\r\n{}", false, 200, "{}"},
      {"chunked with extension and trailer", "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n" + chunked(big, 777),
       false, 200, big},
      {"up to the close", "HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/html\r\n\r\n<p>down</p>", true, 500,
       "<p>down</p>"},
      {"interim answers first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: x\r\n\r\n"
                                "HTTP/1.1 401 Unauthorized\r\nContent-Length: 2\r\n\r\n{}",
       false, 401, "{}"},
      {"no content", "HTTP/1.1 204 No Content\r\nContent-Length: 9\r\n\r\n", false, 204, ""},
      {"gzip", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + std::to_string(gzip(big).size()) +
                   "\r\n\r\n" + gzip(big),
       false, 200, big},
      {"two gzip members, chunked", "HTTP/1.1 200 OK\r\nContent-Encoding: x-gzip\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                        chunked(gzip("ab") + gzip("cd"), 5),
       false, 200, "abcd"},
      {"deflate as zlib", "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\n\r\n" + compressed(json, 15), true, 200, json},
      {"deflate bare", "HTTP/1.1 200 OK\r\nContent-Encoding: identity, deflate\r\n\r\n" + compressed(json, -15), true, 200,
       json},
  };
  for (const Case& c : cases) {
    // Pieces of one byte put a break at every possible place, inside line ends, chunk sizes and
    // multi-byte characters alike; the full size brings headers and body in one call.
    for (std::size_t piece : {std::size_t(1), std::size_t(7), c.bytes.size()}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      const Reading r = read(c.bytes, piece, c.closeAfter);
      ASSERT_EQ(r.state, State::Complete) << r.error;
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.body, c.body);
    }
  }
}

// The continuation line's leading spaces shrink to one, giving "2 more". "B" and "b" stay two
// entries with their own spelling, so nothing is merged or sorted by name.
TEST(HttpResponseReader, KeepsHeadersInOrderWithFoldedLinesJoined) {
  HttpResponseReader reader(kMax);
  reader.feed(QByteArray("HTTP/1.1 200 OK\r\nB: 1\r\nA: 2\r\n  more\r\nb: 3\r\nContent-Length: 0\r\n\r\n"));
  ASSERT_EQ(reader.state(), State::Complete);
  const HeaderList expected = {{"B", "1"}, {"A", "2 more"}, {"b", "3"}, {"Content-Length", "0"}};
  EXPECT_EQ(reader.headers(), expected);
}

// What a server could send without end, or beyond the bounds: each fails at its bound, before
// the reader holds more than it, whatever the status.
TEST(HttpResponseReader, RefusesEveryAnswerBeyondItsBoundsAsItArrives) {
  // The text is cut at 150000 of more than 200000 bytes, so the final zero chunk is not in it and
  // the failure cannot come from anything but the amount received.
  const std::string endless401 = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Bearer\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                 chunked(std::string(200000, 'x'), 4096).substr(0, 150000);
  // Four megabytes of one letter shrink to a few kilobytes, so neither the declared length nor the
  // bytes received come near the bound. Only a count of decoded bytes can refuse this one.
  const std::string bomb = gzip(std::string(4 * 1024 * 1024, 'x'));
  struct Case {
    const char* name;
    std::string bytes;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"endless body under 401", endless401, "Answer larger than 65536 bytes"},
      {"endless body under 407, up to the close",
       "HTTP/1.1 407 Proxy Authentication Required\r\n\r\n" + std::string(100000, 'x'), "Answer larger than 65536 bytes"},
      {"declared length beyond the bound", "HTTP/1.1 200 OK\r\nContent-Length: 65537\r\n\r\n" + std::string(65537, 'x'),
       "Answer larger than 65536 bytes"},
      {"compressed beyond the bound (1000:1)",
       "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + std::to_string(bomb.size()) + "\r\n\r\n" + bomb,
       "Answer larger than 65536 bytes"},
      {"a header line without end", "HTTP/1.1 200 OK\r\nX-Filler: " + std::string(70000, 'h'),
       "Answer headers larger than 65536 bytes"},
      {"header lines without end", "HTTP/1.1 200 OK\r\n" + [] {
         std::string lines;
         // No single line is long: the first is 8 bytes and the last 11. Together they make 108890
         // bytes, so the bound has to hold for the sum of the lines.
         for (int i = 0; i < 10000; ++i) lines += "X-" + std::to_string(i) + ": 1\r\n";
         return lines;
       }(),
       "Answer headers larger than 65536 bytes"},
      {"interim answers without end", [] {
         std::string answers;
         // Each interim answer is a complete header block of 25 bytes, 125000 in all. A count that
         // began again with each block would never reach the bound.
         for (int i = 0; i < 5000; ++i) answers += "HTTP/1.1 100 Continue\r\n\r\n";
         return answers;
       }(),
       "Answer headers larger than 65536 bytes"},
      {"trailers without end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n" + std::string(70000, 't'),
       "Answer headers larger than 65536 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpResponseReader reader(kMax);
    std::size_t fed = 0;
    // The loop does not stop at Complete, so an answer wrongly taken as finished is fed to its end
    // and then fails the checks below.
    while (fed < c.bytes.size() && reader.state() != State::Failed) {
      const std::size_t n = std::min<std::size_t>(1000, c.bytes.size() - fed);
      reader.feed(c.bytes.data() + fed, static_cast<qsizetype>(n));
      fed += n;
    }
    EXPECT_EQ(reader.state(), State::Failed);
    EXPECT_EQ(reader.error().toStdString(), c.error);
    // For the declared length this proves that the header alone is enough. The case is 42 bytes of
    // headers and 65537 of body; after 65 pieces only 64958 body bytes have arrived, still within
    // the bound, and the 66th piece would be the last.
    EXPECT_LT(fed, c.bytes.size()) << "read to the end before failing";
    EXPECT_TRUE(reader.takeBody().isEmpty());
  }
}

TEST(HttpResponseReader, AnswersThatAreBrokenOrCutShortFail) {
  // Half of this stream is sent without a Content-Length, so the close is a valid end as far as
  // the framing goes, and only the unfinished gzip data shows that something is lacking.
  const std::string cut = gzip(std::string(5000, 'y'));
  struct Case {
    const char* name;
    std::string bytes;
    bool closeAfter;
    std::string error;
  };
  // Where closeAfter is false, the bytes themselves must cause the failure; the others look sound
  // until the close arrives. In the chunk that is too long, the size says 1, so "b" stands where
  // the line end should be.
  const std::vector<Case> cases = {
      {"not HTTP", "SSH-2.0-OpenSSH\r\n", false, "Not an HTTP answer"},
      {"switching protocols", "HTTP/1.1 101 Switching Protocols\r\n\r\n", false, "The server switched protocols"},
      {"lengths that disagree", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n", false,
       "Malformed Content-Length"},
      {"a length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false, "Malformed Content-Length"},
      {"a header without a name", "HTTP/1.1 200 OK\r\n: x\r\n\r\n", false, "Malformed header line"},
      {"a chunk size that is no number", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false,
       "Malformed chunk"},
      {"a chunk longer than it said", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nab\r\n", false,
       "Malformed chunk"},
      {"another transfer coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", false,
       "Unsupported transfer coding"},
      {"another content coding", "HTTP/1.1 200 OK\r\nContent-Encoding: br\r\nContent-Length: 1\r\n\r\nx", false,
       "Unsupported content encoding"},
      {"compressed garbage", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 4\r\n\r\nabcd", false,
       "Compressed answer cannot be decoded"},
      {"closed before the length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n{}", true,
       "The server closed the connection before the answer was complete"},
      {"closed inside the chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n", true,
       "The server closed the connection before the answer was complete"},
      {"closed without answering", "", true, "The server closed the connection without answering"},
      {"compressed body cut short", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + cut.substr(0, cut.size() / 2),
       true, "Compressed answer ends early"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case with no bytes never enters the feeding loop, so closed() is the only call its
    // reader gets.
    const Reading r = read(c.bytes, 3, c.closeAfter);
    EXPECT_EQ(r.state, State::Failed);
    EXPECT_EQ(r.error, c.error);
    EXPECT_TRUE(r.body.empty());
  }
}

}  // namespace
