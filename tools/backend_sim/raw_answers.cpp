#include "raw_answers.h"

#include <zlib.h>

#include <chrono>
#include <memory>
#include <thread>

namespace sim {

namespace {

constexpr std::size_t kPiece = 64 * 1024;

std::string chunk(const std::string& data) {
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", data.size());
  return size + data + "\r\n";
}

// The head first, then `body()` for every later piece.
std::function<std::string()> headThen(std::string head, std::function<std::string()> body) {
  auto sent = std::make_shared<bool>(false);
  return [head = std::move(head), body = std::move(body), sent] {
    if (*sent) return body();
    *sent = true;
    return head;
  };
}

// A gzip stream of a JSON-looking text that never ends: each piece is the compressed form of
// a megabyte of the same letter, about a kilobyte.
std::function<std::string()> gzipWithoutEnd() {
  auto z = std::shared_ptr<z_stream>(new z_stream{}, [](z_stream* s) {
    deflateEnd(s);
    delete s;
  });
  deflateInit2(z.get(), 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  auto first = std::make_shared<bool>(true);
  return [z, first] {
    std::string input = *first ? "{\"data\":\"" + std::string(1024 * 1024, 'x') : std::string(1024 * 1024, 'x');
    *first = false;
    std::string output(deflateBound(z.get(), input.size()), '\0');
    z->next_in = reinterpret_cast<Bytef*>(input.data());
    z->avail_in = static_cast<uInt>(input.size());
    z->next_out = reinterpret_cast<Bytef*>(output.data());
    z->avail_out = static_cast<uInt>(output.size());
    deflate(z.get(), Z_SYNC_FLUSH);
    output.resize(output.size() - z->avail_out);
    return chunk(output);
  };
}

}  // namespace

bool isRawFault(Fault fault) {
  return fault == Fault::Endless401 || fault == Fault::Endless407 || fault == Fault::EndlessHeader ||
         fault == Fault::DripHeaders || fault == Fault::GzipBomb;
}

std::function<std::string()> rawAnswer(Fault fault) {
  const std::string chunked = "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n";
  switch (fault) {
    case Fault::Endless401:
    case Fault::Endless407: {
      const std::string status = fault == Fault::Endless401 ? "401 Unauthorized" : "407 Proxy Authentication Required";
      const std::string challenge =
          fault == Fault::Endless401 ? "WWW-Authenticate: Bearer\r\n" : "Proxy-Authenticate: Basic realm=\"sim\"\r\n";
      const std::string piece = chunk(std::string(kPiece, 'x'));
      return headThen("HTTP/1.1 " + status + "\r\n" + challenge + chunked + "\r\n" + chunk("{\"data\":\""),
                      [piece] { return piece; });
    }
    case Fault::EndlessHeader: {
      const std::string piece(kPiece, 'h');
      return headThen("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nX-Filler: ", [piece] { return piece; });
    }
    case Fault::DripHeaders: {
      auto n = std::make_shared<int>(0);
      return headThen("HTTP/1.1 200 OK\r\n", [n] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return "X-Drip-" + std::to_string(++*n) + ": 1\r\n";
      });
    }
    case Fault::GzipBomb:
      return headThen("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n" + chunked + "\r\n", gzipWithoutEnd());
    default:
      return [] { return std::string(); };
  }
}

}  // namespace sim
