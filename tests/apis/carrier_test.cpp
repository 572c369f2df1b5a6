// The transport from outside: answers written byte for byte by a raw server and read through
// ApiNetwork::send, every framing read whole however the bytes are split, every way a server can
// make the client hold more than its bounds refused, the limits and the request's single send.
#include "api_fixture.h"

#include <zlib.h>

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "apis/api_network.h"
#include "support/raw_http_server.h"

namespace {

// 65536 bytes. The expected error texts and the declared length of 65537 further down spell this
// number out, so they have to change together with it.
constexpr qint64 kMax = 64 * 1024;

// windowBits chooses the wrapping as zlib defines it: 15 gives a zlib stream, 15 + 16 gives gzip,
// and -15 gives bare deflate without header or checksum.
std::string compressed(const std::string& text, int windowBits) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
  // deflateBound covers the worst case, so a single deflate call with Z_FINISH can write the whole
  // stream.
  std::string out(deflateBound(&z, text.size()) + 32, '\0');
  // zlib declares its input pointer without const but doesn't write through it, so the cast leaves
  // text untouched.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  // avail_out is the room left over; taking it from the buffer size gives the number of bytes
  // written.
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}
std::string gzip(const std::string& text) { return compressed(text, 15 + 16); }

// Cuts the body into chunks of `piece` bytes, which must be above zero or the loop would not
// advance. The size is written in upper-case hex and followed by the extension: a piece of 777
// bytes starts with "309;name=value". The last piece may be shorter, and an empty body gives just
// the closing chunk.
std::string chunked(const std::string& body, std::size_t piece, const std::string& extension = "name=value") {
  std::string out;
  for (std::size_t at = 0; at < body.size(); at += piece) {
    const std::string part = body.substr(at, piece);
    char size[32];
    std::snprintf(size, sizeof size, "%zX;", part.size());
    out += size + extension + "\r\n" + part + "\r\n";
  }
  // The zero-sized chunk ends the body, and a trailer line follows it, so a reader has to go on to
  // the blank line before the connection can be used again.
  return out + "0\r\nX-Trailer: t\r\n\r\n";
}

// What one call came to, copied out of the transport's types so that tests can compare plain
// values. It starts as Failed, which is what a request refused before sending keeps.
struct Reading {
  ApiNetwork::End end = ApiNetwork::End::Failed;
  int status = 0;
  std::string body;
  HeaderList headers;
  std::string error;
  qint64 elapsedMs = 0;
};

class CarrierTest : public ApiTest {
 protected:
  void TearDown() override {
    if (raw) {
      // The server is stopped before its cap is checked, and the base fixture is torn down last.
      // raw is null in a test that uses only the simulated back end.
      raw->stop();
      EXPECT_FALSE(raw->sendCapReached()) << "the client read far past its bound";
    }
    ApiTest::TearDown();
  }

  void serve(RawHttpServer::Handler handler) {
    // The old server stops before the new one takes its place, so a test can call this once for
    // each case.
    if (raw) raw->stop();
    raw = std::make_unique<RawHttpServer>(std::move(handler));
    ASSERT_TRUE(raw->start());
  }

  // Each connection's first request is answered with `bytes`, written in pieces of `piece`
  // bytes, then the connection closes when `close` says so (else it waits for the client's).
  void serveBytes(const std::string& bytes, std::size_t piece, bool close) {
    // The values are captured by copy because the handler runs after this function has returned.
    serve([bytes, piece, close](RawHttpServer::Connection& c) {
      // An empty read means that no request came, so there is nothing to answer.
      if (c.readRequest().empty()) return;
      for (std::size_t at = 0; at < bytes.size(); at += piece)
        if (!c.send(bytes.substr(at, piece))) return;
      // Keeping the connection open forces the client to find the end of the answer from its
      // framing, since no close will tell it.
      if (!close) c.waitForPeerClose();
    });
  }

  // Sends one request to the raw server and waits for its outcome. The defaults give a GET without
  // limits of the test's own. It needs serve or serveBytes first, because the address comes from
  // raw.
  Reading call(const std::string& path = "x", std::optional<ApiNetwork::Body> body = std::nullopt,
               ApiNetwork::Limits limits = {}, const HeaderList& headers = {}) {
    const std::optional<QUrl> url = ApiNetwork::wireUrl(s(raw->baseUrl() + path));
    Outcome<ApiNetwork::Outcome> out;
    QElapsedTimer clock;
    // Started before send, so the measured time can't come out shorter than a limit that runs
    // inside the transfer. The checks for minimum times rely on this.
    clock.start();
    const auto sent = ApiNetwork::send(*url, headers, std::move(body), limits, {}, out.callback());
    Reading r;
    // A refusal comes back directly from send, so there is no transfer to wait for. Callers
    // recognise it by its error text.
    if (!sent.ok()) {
      r.error = sent.error().toStdString();
      return r;
    }
    const ApiNetwork::Outcome& o = out.wait();
    r.elapsedMs = clock.elapsed();
    r.end = o.end;
    r.status = o.answer.statusCode;
    r.body = o.answer.body.toStdString();
    r.headers = o.answer.headers;
    r.error = o.error.toStdString();
    return r;
  }
  // The limit on the whole transfer is 20 seconds, twice what the bounds test allows, so a case
  // that ends in time there was stopped by the byte count and not by the clock.
  static ApiNetwork::Limits capped(qint64 bytes = kMax) {
    ApiNetwork::Limits limits;
    limits.wholeMs = 20000;
    limits.maxAnswerBytes = bytes;
    return limits;
  }

  std::unique_ptr<RawHttpServer> raw;
};

TEST_F(CarrierTest, EveryFramingIsReadWholeHoweverTheBytesAreSplit) {
  const std::string json = R"({"status":"SUCCESS","message":"Thành công"})";
  const std::string big(20000, 'b');
  struct Case {
    const char* name;
    std::string bytes;
    // True where only the close marks the end of the body. For the others the connection stays
    // open, and a client that waited for the close would hang.
    bool closeAfter;
    int status;
    std::string body;
  };
  // Some rows hold rules that are easy to lose: coding names match in any letter case ("Chunked"),
  // repeated lengths are accepted when they agree, and interim answers are skipped. A 204 has no
  // body even if it declares nine bytes, and waiting for those would stall the call.
  const std::vector<Case> cases = {
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(json.size()) + "\r\n\r\n" + json, false, 200, json},
      {"length with bare line feeds", "HTTP/1.0 201 Created\nContent-Length: 2\n\n{}", false, 201, "{}"},
      {"equal lengths twice", "HTTP/1.1 200 OK\r\nContent-Length: 2, 2\r\nContent-Length: 2\r\n\r\n{}", false, 200, "{}"},
      {"chunked with extension and trailer", "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n" + chunked(big, 777),
       false, 200, big},
      {"chunk-size lines of 2 KiB", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                         chunked(big, 5000, "e=" + std::string(2048, 'v')),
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
      {"deflate as zlib", "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\n\r\n" + compressed(json, 15), true, 200, json},
      {"deflate bare", "HTTP/1.1 200 OK\r\nContent-Encoding: identity, deflate\r\n\r\n" + compressed(json, -15), true, 200,
       json},
  };
  for (const Case& c : cases) {
    // Pieces of one and of seven bytes split status lines, chunk sizes and compressed data at
    // awkward places; the last size sends everything at once.
    for (std::size_t piece : {std::size_t(1), std::size_t(7), c.bytes.size()}) {
      if (piece == 1 && c.bytes.size() > 4000) continue;  // byte by byte only where it stays quick
      // Bare deflate, which some servers send for zlib, is told from zlib by its first bytes.
      if (piece == 1 && std::string(c.name) == "deflate bare") continue;
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      serveBytes(c.bytes, piece, c.closeAfter);
      const Reading r = call();
      ASSERT_EQ(r.end, ApiNetwork::End::Answer) << r.error;
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.body, c.body);
    }
  }
}

TEST_F(CarrierTest, KeepsHeadersInOrderWithFoldedLinesJoined) {
  // A piece of 1000 bytes is longer than the answer, so it goes out in one write.
  serveBytes("HTTP/1.1 200 OK\r\nB: 1\r\nA: 2\r\n  more\r\nb: 3\r\nContent-Length: 0\r\n\r\n", 1000, false);
  const Reading r = call();
  ASSERT_EQ(r.end, ApiNetwork::End::Answer) << r.error;
  // Names keep their spelling, and B and b stay two entries instead of being merged. The folded
  // line is joined to its header with a single blank.
  const HeaderList expected = {{"B", "1"}, {"A", "2 more"}, {"b", "3"}, {"Content-Length", "0"}};
  EXPECT_EQ(r.headers, expected);
}

// What a server could send without end, or beyond the bounds: each fails at its bound, whatever
// the status, and the connection is closed well before the server has sent what it meant to.
TEST_F(CarrierTest, RefusesEveryAnswerBeyondItsBoundsAsItArrives) {
  // 16 GiB, far more than the client may read, so the sending can only end early by the client
  // closing the connection.
  const std::size_t endless = std::size_t(1) << 34;
  using Send = std::function<void(RawHttpServer::Connection&)>;
  // Builds a handler that sends a head and then one character over and over. Head and fill are
  // copied into it because it outlives this call.
  auto repeated = [endless](std::string head, char fill) -> Send {
    return [head, fill, endless](RawHttpServer::Connection& c) {
      if (c.send(head)) c.sendRepeated(fill, endless);
    };
  };
  // Empty deflate blocks decode to nothing: only the count of raw bytes bounds them.
  const Send emptyBlocks = [](RawHttpServer::Connection& c) {
    if (!c.send("HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\n\r\n\x78\x9c")) return;
    std::string blocks;
    // The explicit length of 5 is needed: the literal starts with zero bytes, and without it the
    // string would end up empty. One round of 16384 blocks is 81920 bytes, already past the bound.
    for (int i = 0; i < 16384; ++i) blocks += std::string("\x00\x00\x00\xff\xff", 5);
    // Runs until a send fails, which is how the server notices that the client has gone.
    while (c.send(blocks)) {
    }
  };
  // Decodes to 4 MiB, 64 times the bound, while its compressed size stays well below it. Only a
  // count of the decoded bytes can catch this one.
  const std::string bomb = gzip(std::string(4 * 1024 * 1024, 'x'));
  struct Case {
    const char* name;
    Send send;
    std::string error;
  };
  // Two separate counts are at work. Body bytes, raw or decoded, give the first error text; header
  // lines, interim answers and trailers give the second, so splitting a head into many small parts
  // doesn't get round the limit. A declared length of 65537, one byte too many, is refused as
  // well.
  const std::vector<Case> cases = {
      {"endless body under 401, chunked",
       [](RawHttpServer::Connection& c) {
         if (!c.send("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Bearer\r\nTransfer-Encoding: chunked\r\n\r\n")) return;
         const std::string piece = "1000\r\n" + std::string(4096, 'x') + "\r\n";
         while (c.send(piece)) {
         }
       },
       "Answer larger than 65536 bytes"},
      {"endless body under 407, up to the close", repeated("HTTP/1.1 407 Proxy Authentication Required\r\n\r\n", 'x'),
       "Answer larger than 65536 bytes"},
      {"declared length beyond the bound", repeated("HTTP/1.1 200 OK\r\nContent-Length: 65537\r\n\r\n", 'x'),
       "Answer larger than 65536 bytes"},
      {"compressed beyond the bound (1000:1)",
       [bomb](RawHttpServer::Connection& c) {
         c.send("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + std::to_string(bomb.size()) + "\r\n\r\n" +
                bomb);
       },
       "Answer larger than 65536 bytes"},
      {"compressed nothing without end", emptyBlocks, "Answer larger than 65536 bytes"},
      {"a header line without end", repeated("HTTP/1.1 200 OK\r\nX-Filler: ", 'h'), "Answer headers larger than 65536 bytes"},
      {"header lines without end",
       [](RawHttpServer::Connection& c) {
         if (!c.send("HTTP/1.1 200 OK\r\n")) return;
         for (int i = 0; c.send("X-" + std::to_string(i) + ": 1\r\n"); ++i) {
         }
       },
       "Answer headers larger than 65536 bytes"},
      {"interim answers without end",
       [](RawHttpServer::Connection& c) {
         while (c.send("HTTP/1.1 100 Continue\r\n\r\n")) {
         }
       },
       "Answer headers larger than 65536 bytes"},
      {"trailers without end",
       [](RawHttpServer::Connection& c) {
         if (!c.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n")) return;
         for (int i = 0; c.send("X-T" + std::to_string(i) + ": t\r\n"); ++i) {
         }
       },
       "Answer headers larger than 65536 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Capturing c by reference works because it refers to an element of cases, which stays in
    // place while the loop runs.
    serve([&c](RawHttpServer::Connection& connection) {
      if (!connection.readRequest().empty()) c.send(connection);
    });
    const Reading r = call("x", std::nullopt, capped());
    EXPECT_EQ(r.end, ApiNetwork::End::Failed);
    EXPECT_EQ(r.error, c.error);
    // Nothing of what was read before the bound is handed over.
    EXPECT_TRUE(r.body.empty());
    EXPECT_LT(r.elapsedMs, 10000);
  }
}

TEST_F(CarrierTest, AnswersThatAreBrokenOrCutShortFail) {
  struct Case {
    const char* name;
    std::string bytes;
    bool closeAfter;
    std::string error;  // "" when the carrier's own words are enough
  };
  // Each of these has to fail rather than yield a guess at the answer. An empty Content-Length is
  // not taken as zero or as missing, and two lengths that disagree are refused, though the equal
  // ones above were accepted. A connection closed too early is an error even when the bytes so
  // far, such as "{}", would be valid JSON.
  const std::vector<Case> cases = {
      {"not HTTP", "SSH-2.0-OpenSSH\r\n", true, ""},
      {"switching protocols", "HTTP/1.1 101 Switching Protocols\r\n\r\n", false, "The server switched protocols"},
      {"lengths that disagree", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}", false, ""},
      {"a length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false, ""},
      {"an empty length", "HTTP/1.1 200 OK\r\nContent-Length:\r\n\r\n{}", true, ""},
      {"an empty length of blanks", "HTTP/1.1 200 OK\r\nContent-Length:   \r\n\r\n{}", true, ""},
      {"an empty transfer coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding:\r\n\r\n{}", true, "Malformed Transfer-Encoding"},
      {"a header without a name", "HTTP/1.1 200 OK\r\n: x\r\n\r\n", false, "Malformed header line"},
      {"a chunk size that is no number", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, ""},
      {"a chunk longer than it said", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nab\r\n", false, ""},
      {"another transfer coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", false,
       "Unsupported transfer coding"},
      {"a content coding no one decodes", "HTTP/1.1 200 OK\r\nContent-Encoding: x-unknown\r\nContent-Length: 1\r\n\r\nx",
       false, ""},
      {"compressed garbage", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 4\r\n\r\nabcd", false, ""},
      {"closed before the length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n{}", true,
       "The server closed the connection before the answer was complete"},
      {"closed inside the chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n", true,
       "The server closed the connection before the answer was complete"},
      {"closed without answering", "", true, "The server closed the connection without answering"},
  };
  for (const Case& c : cases) {
    // Three-byte pieces split the faulty parts across reads. The max keeps the step at one or more
    // for the case that has no bytes at all.
    for (std::size_t piece : {std::size_t(3), std::max<std::size_t>(c.bytes.size(), 1)}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      serveBytes(c.bytes, piece, c.closeAfter);
      const Reading r = call("x", std::nullopt, capped());
      EXPECT_EQ(r.end, ApiNetwork::End::Failed) << "taken: " << r.status << " " << r.body;
      EXPECT_FALSE(r.error.empty());
      if (!c.error.empty()) {
        EXPECT_EQ(r.error, c.error);
      }
      EXPECT_TRUE(r.body.empty());
    }
  }
}

// A C1 control (U+0080 to U+009F) written in UTF-8 ends a header on some servers as CR or LF do.
TEST_F(CarrierTest, NoHeaderValueWithAC1ControlIsSent) {
  // The server would answer normally, so a header that slipped through would show up as an answer
  // and as a connection.
  serve([](RawHttpServer::Connection& c) {
    while (!c.readRequest().empty())
      if (!c.send(RawHttpServer::jsonAnswer("{}"))) return;
  });
  // Covers all 32 code points. In UTF-8 each is the byte C2 followed by 80 to 9F, so U+0085 goes
  // in as C2 85.
  for (char16_t control = 0x80; control <= 0x9F; ++control) {
    SCOPED_TRACE(static_cast<int>(control));
    const QByteArray value = (QStringLiteral("a") + QChar(control) + QStringLiteral("b")).toUtf8();
    const Reading r = call("x", std::nullopt, {}, {{"partnerCode", value}});
    EXPECT_EQ(r.error, "Refused to send the header \"partnerCode\": it holds a control character");
  }
  // The refusal comes before a connection is even opened.
  EXPECT_EQ(raw->connectionCount(), 0);
  // U+00A0 is the first code point after the range. Its bytes, C2 A0, share the lead byte with the
  // controls, so a check that looked at C2 alone would wrongly refuse it.
  const Reading nbsp = call("x", std::nullopt, {}, {{"partnerCode", QStringLiteral("a\u00A0b").toUtf8()}});
  EXPECT_EQ(nbsp.end, ApiNetwork::End::Answer) << nbsp.error;
}

TEST_F(CarrierTest, TheHostHeaderNamesThePort) {
  serve([](RawHttpServer::Connection& c) {
    if (!c.readRequest().empty()) c.send(RawHttpServer::jsonAnswer("{}"));
  });
  ASSERT_EQ(call("user-api/x").end, ApiNetwork::End::Answer);
  const std::string wire = raw->allReceived();
  // rfind with position 0 can match only at the very start, so this asks that the request begins
  // with this line.
  EXPECT_EQ(wire.rfind("GET /user-api/x HTTP/1.1\r\n", 0), 0u) << wire;
  EXPECT_NE(wire.find("\r\nHost: 127.0.0.1:" + std::to_string(raw->port()) + "\r\n"), std::string::npos) << wire;
}

// The bound on the head's time runs from the final answer's status line to its blank line: not
// from an interim answer, and not over the body.
TEST_F(CarrierTest, TheHeadsTimeBoundCoversTheFinalHeadOnly) {
  // Starts from the current timeouts, so only the bound on the head changes.
  ApiTimeouts t = ApiTimeouts::current();
  t.answerHeadMs = 300;
  ApiTimeouts::setCurrent(t);
  using namespace std::chrono_literals;
  struct Case {
    const char* name;
    std::function<void(RawHttpServer::Connection&)> send;
    bool answered;
  } cases[] = {
      {"the final answer long after 100 Continue",
       [](RawHttpServer::Connection& c) {
         c.send("HTTP/1.1 100 Continue\r\n\r\n");
         // 700 ms is more than twice the bound of 300 ms. The call would fail here if the clock
         // started at the interim answer.
         std::this_thread::sleep_for(700ms);
         c.send(RawHttpServer::jsonAnswer("{}"));
       },
       true},
      {"a body slower than the bound",
       [](RawHttpServer::Connection& c) {
         c.send("HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n");
         // Eight bytes at 100 ms each take about 800 ms, well past the bound, but the head was
         // complete before them.
         for (int i = 0; i < 8 && c.send("x"); ++i) std::this_thread::sleep_for(100ms);
       },
       true},
      {"a head dripped past the bound",
       [](RawHttpServer::Connection& c) {
         // A line arrives every 50 ms, so a timer restarted by each read would not fire. Only a
         // clock over the whole head ends this, after about six of the 40 lines.
         for (int i = 0; c.send(i == 0 ? "HTTP/1.1 200 OK\r\n" : "X-Drip: 1\r\n") && i < 40; ++i)
           std::this_thread::sleep_for(50ms);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    serve([&c](RawHttpServer::Connection& connection) {
      if (!connection.readRequest().empty()) c.send(connection);
    });
    const Reading r = call("x", std::nullopt, capped());
    if (c.answered) {
      EXPECT_EQ(r.end, ApiNetwork::End::Answer) << r.error;
    } else {
      EXPECT_EQ(r.error, "The answer's headers did not end within 300 ms");
      EXPECT_GE(r.elapsedMs, 300);
    }
  }
}

// A limit ends its transfer at its moment or later, never before (a coarse timer fires early).
TEST_F(CarrierTest, EveryLimitEndsItsTransferNoEarlierThanItsTime) {
  using namespace std::chrono_literals;
  struct Case {
    const char* name;
    std::function<void(ApiNetwork::Limits&, ApiTimeouts&)> set;
    std::function<void(RawHttpServer::Connection&)> send;
    // Counted from the start of the call. The body case needs 350 ms: the server waits 100 ms
    // before its head, and only then do the 250 ms for the body begin.
    int atLeastMs;
  } cases[] = {
      {"whole", [](auto& l, auto&) { l.wholeMs = 250; }, [](auto& c) { c.waitForPeerClose(); }, 250},
      {"headers", [](auto& l, auto&) { l.headersMs = 250; }, [](auto& c) { c.waitForPeerClose(); }, 250},
      {"body", [](auto& l, auto&) { l.bodyMs = 250; },
       [](auto& c) {
         std::this_thread::sleep_for(100ms);
         if (c.send("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n")) c.waitForPeerClose();
       },
       350},
      {"head", [](auto&, auto& t) { t.answerHeadMs = 250; },
       [](auto& c) {
         // The status line starts the head's clock, and the blank line that would stop it does not
         // come.
         if (c.send("HTTP/1.1 200 OK\r\n")) c.waitForPeerClose();
       },
       250},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // New limits in each round, so a case runs under the one limit it sets.
    ApiNetwork::Limits limits;
    ApiTimeouts t = ApiTimeouts::current();
    c.set(limits, t);
    ApiTimeouts::setCurrent(t);
    serve([&c](RawHttpServer::Connection& connection) {
      if (!connection.readRequest().empty()) c.send(connection);
    });
    const Reading r = call("x", std::nullopt, limits);
    // Which kind of ending a limit gives is left open here; the test is about the time.
    EXPECT_NE(r.end, ApiNetwork::End::Answer);
    EXPECT_GE(r.elapsedMs, c.atLeastMs);
    // The timeouts are shared state, so the defaults are put back before the next case reads them.
    ApiTimeouts::setCurrent(ApiTimeouts());
  }
}

// Kept-alive connections carry call after call to the same server.
TEST_F(CarrierTest, CallsToOneServerShareAConnection) {
  // The handler goes on reading after each answer, which lets one connection carry several
  // requests.
  serve([](RawHttpServer::Connection& c) {
    while (!c.readRequest().empty())
      if (!c.send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}")) return;
  });
  for (int i = 0; i < 4; ++i) {
    // Odd rounds send a body and even ones don't, so the connection is shared between the two
    // kinds of request as well.
    const Reading r = call("x" + std::to_string(i), i % 2 ? std::optional(ApiNetwork::bytesBody("{}")) : std::nullopt);
    ASSERT_EQ(r.end, ApiNetwork::End::Answer) << r.error;
  }
  EXPECT_EQ(raw->connectionCount(), 1);
  // Counts the request lines received: four calls, each sent once, over the single connection.
  EXPECT_EQ(raw->count(" HTTP/1.1\r\n"), 4);
}

// A kept-alive connection that the server drops just as the next request arrives (its idle
// time ran out meanwhile): the request may have been taken, so it fails and is not sent again,
// whatever its method or body.
TEST_F(CarrierTest, ARequestOnAConnectionThatDiesIsNeverSentAgain) {
  struct Case {
    const char* name;
    // No value means a GET. A body of zero bytes is still a body and makes the request a POST, so
    // the two are separate cases.
    std::optional<ApiNetwork::Body> body;
  } cases[] = {
      {"GET", std::nullopt},
      {"POST with a body", ApiNetwork::bytesBody(R"({"phone":"0912345678"})")},
      {"POST without a body", ApiNetwork::bytesBody({})},
  };
  // The connection can end in two ways, by an ordinary close when the handler returns or by a
  // reset, and the client may see them as different errors.
  for (const bool reset : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (reset ? ", reset" : ", closed"));
      serve([reset](RawHttpServer::Connection& connection) {
        if (connection.readRequest().empty()) return;
        connection.send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
        // The second request is read in full before the connection is dropped, so from the
        // client's side it may well have been carried out.
        if (connection.readRequest().empty()) return;
        if (reset) connection.reset();
      });
      // Leaves an open connection behind for the second call to use.
      ASSERT_EQ(call("first").end, ApiNetwork::End::Answer);
      const Reading second = call("second", c.body);
      EXPECT_EQ(second.end, ApiNetwork::End::Failed);
      // The wait keeps the event loop running, because a plain sleep would also hold up the
      // client's own retry and hide it.
      pumpUntil([] { return false; }, 200);  // a second attempt would have arrived by now
      EXPECT_EQ(raw->count(" /second HTTP/1.1"), 1);
    }
  }
}

// A connection the server closed while it was idle is not used for the next request, which goes
// out once on a new connection.
TEST_F(CarrierTest, AConnectionClosedWhileIdleIsNotUsedAgain) {
  const std::string registerPath = "user-api/lead-auth/public/api/register";
  const std::string provincePath = "user-api/static/province/find-all";
  // Like call, but aimed at the simulated back end, whose fault closes idle connections. The
  // outcome is returned by value, so it outlives the local out.
  auto send = [this](const std::string& path, std::optional<ApiNetwork::Body> body) {
    Outcome<ApiNetwork::Outcome> out;
    ApiNetwork::Limits limits;
    limits.wholeMs = 5000;
    const HeaderList json = {{"Content-Type", "application/json"}};
    EXPECT_TRUE(ApiNetwork::send(*ApiNetwork::wireUrl(s(backend->baseUrl() + path)), json, std::move(body), limits, {},
                                 out.callback())
                    .ok());
    return out.wait();
  };
  const auto registration = ApiNetwork::bytesBody(R"({"phone":"0912345678","pid":"001092012341"})");
  for (const bool post : {false, true}) {
    SCOPED_TRACE(post ? "POST" : "GET");
    backend->setFault(provincePath, sim::Fault::CloseWhenIdle, 1);
    // Clearing the record in each round lets the count at the end start from zero.
    backend->clearRequests();
    // Opens the connection that the server will then let go idle and close.
    ASSERT_EQ(send(provincePath, std::nullopt).answer.statusCode, 200);
    pumpUntil([] { return false; }, 300);  // the server closes the idle connection meanwhile
    const ApiNetwork::Outcome next = post ? send(registerPath, registration) : send(provincePath, std::nullopt);
    ASSERT_EQ(next.end, ApiNetwork::End::Answer) << next.error.toStdString();
    EXPECT_EQ(next.answer.statusCode, 200);
    // One request to open the connection and one after the close. A request that was tried on the
    // dead connection and sent again could show up here as a third.
    EXPECT_EQ(backend->requests().size(), 2u);
  }
}

}  // namespace
