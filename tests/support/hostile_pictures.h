#pragma once

// Answers to a picture request that no picture server should give, for the tests of the
// widgets that fetch pictures (card pictures, the banner logo), and a good answer to follow.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QString>
#include <atomic>
#include <cctype>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "apis/api_timeouts.h"
#include "support/event_pump.h"
#include "support/raw_http_server.h"

namespace hostile_pictures {

// A 40 x 25 PNG, as a whole HTTP answer.
inline std::string pngAnswer() {
  QImage image(40, 25, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + std::to_string(bytes.size()) + "\r\n\r\n" +
         bytes.toStdString();
}

struct Hostile {
  const char* name;
  bool cutShort;  // the client hangs up before the answer is out
  // Answers one picture request; true when the picture went out in full.
  std::function<bool(RawHttpServer::Connection&)> answer;
};

inline void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

inline const Hostile kHostile[] = {
    {"no answer", true,
     [](RawHttpServer::Connection& c) {
       c.waitForPeerClose();
       return false;
     }},
    // Qt's network thread may read on for a while before the cap takes effect.
    {"a body without end", false,
     [](RawHttpServer::Connection& c) {
       return c.send("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n") &&
              c.sendRepeated('p', 64 * 1024 * 1024);
     }},
    {"a declared length of 500 MB", true,
     [](RawHttpServer::Connection& c) {
       return c.send("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 500000000\r\n\r\n") &&
              c.sendRepeated('p', 64 * 1024 * 1024);
     }},
    // Qt may well read all of it; its network thread then spends long on the header.
    {"a header of megabytes", false,
     [](RawHttpServer::Connection& c) {
       return c.send("HTTP/1.1 200 OK\r\nX-Filler: ") && c.sendRepeated('h', 3 * 1024 * 1024) &&
              c.send("\r\nContent-Length: 2\r\n\r\n{}");
     }},
};

// The case's name in letters and digits, for the test's name.
inline std::string testName(const Hostile& h) {
  std::string name;
  for (const char ch : std::string(h.name))
    if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
  return name;
}

// A server that answers the request of "/hostile..." as the case says and every other request
// with the good picture, while the back-end time-out is cut short (400 ms).
class HostilePictureTest : public ::testing::TestWithParam<Hostile> {
 protected:
  void SetUp() override {
    server = std::make_unique<RawHttpServer>([this, hostile = GetParam(), good = pngAnswer()](RawHttpServer::Connection& c) {
      for (std::string request = c.readRequest(); !request.empty(); request = c.readRequest()) {
        if (request.rfind("GET /hostile", 0) == 0) {
          sentInFull = hostile.answer(c);
          ++hostileAnswered;
          return;
        }
        if (!c.send(good)) return;
      }
    });
    ASSERT_TRUE(server->start());
    ApiTimeouts limits;
    limits.requestMs = 400;
    ApiTimeouts::setCurrent(limits);
  }
  void TearDown() override {
    server->stop();
    ApiTimeouts::setCurrent(ApiTimeouts());
  }

  QString hostileUrl() const { return base() + QStringLiteral("hostile.png?case=") + QString::fromUtf8(GetParam().name); }
  // A good picture asked for after the hostile one.
  QString laterUrl(const QString& file) const {
    return base() + file + QStringLiteral("?after=") + QString::fromUtf8(GetParam().name);
  }
  // The transfer ends on its own while its widget is still shown: the server sees it hang up.
  void expectTransferEnded() {
    ASSERT_TRUE(pumpUntil([&] { return hostileAnswered > 0; }, 5000));
    if (GetParam().cutShort) {
      EXPECT_FALSE(sentInFull);
    }
  }

  std::atomic<int> hostileAnswered{0};
  std::atomic<bool> sentInFull{false};
  std::unique_ptr<RawHttpServer> server;

 private:
  QString base() const { return QString::fromStdString(server->baseUrl()); }
};

}  // namespace hostile_pictures
