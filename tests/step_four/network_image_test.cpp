// Card pictures against a server that answers as no picture server should.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <atomic>
#include <memory>

#include "apis/api_timeouts.h"
#include "step_four/components/network_image/ekyc_network_image.h"
#include "support/event_pump.h"
#include "support/raw_http_server.h"

namespace {

std::string pngAnswer() {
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

void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

const Hostile kHostile[] = {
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

class NetworkImageTest : public ::testing::TestWithParam<Hostile> {
 protected:
  void TearDown() override {
    if (server) server->stop();
    ApiTimeouts::setCurrent(ApiTimeouts());
  }
  std::unique_ptr<RawHttpServer> server;
};

TEST_P(NetworkImageTest, AHostilePictureIsGivenUpAndTheNextPictureStillArrives) {
  const Hostile& hostile = GetParam();
  std::atomic<int> hostileAnswered{0};
  std::atomic<bool> sentInFull{false};
  const std::string good = pngAnswer();
  server = std::make_unique<RawHttpServer>([&](RawHttpServer::Connection& c) {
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
  const QString base = QString::fromStdString(server->baseUrl());

  auto bad = std::make_unique<EKycNetworkImage>(base + QStringLiteral("hostile.png?case=") + QString::fromUtf8(hostile.name),
                                                158, 0, 10);
  // The transfer ends on its own while the image is still shown: the server sees it hang up.
  ASSERT_TRUE(pumpUntil([&] { return hostileAnswered > 0; }, 5000));
  if (hostile.cutShort) {
    EXPECT_FALSE(sentInFull);
  }
  EXPECT_FALSE(bad->isLoaded());
  EXPECT_EQ(bad->height(), 100) << "the card shape stays in place of the picture";

  // A later picture through the same client is not held up by the one given up.
  EKycNetworkImage next(base + QStringLiteral("card.png?after=") + QString::fromUtf8(hostile.name), 158, 0, 10);
  ASSERT_TRUE(pumpUntil([&] { return next.isLoaded(); }, 3000));
  EXPECT_EQ(next.height(), 99);
}

INSTANTIATE_TEST_SUITE_P(Answers, NetworkImageTest, ::testing::ValuesIn(kHostile), [](const auto& info) {
  std::string name;
  for (const char ch : std::string(info.param.name))
    if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
  return name;
});

// Images waiting for the same address share its one transfer, and each shows the picture.
TEST(NetworkImage, ImagesOfOneAddressShareOneTransfer) {
  const std::string good = pngAnswer();
  RawHttpServer server([&](RawHttpServer::Connection& c) {
    while (!c.readRequest().empty())
      if (!c.send(good)) return;
  });
  ASSERT_TRUE(server.start());
  const QString url = QString::fromStdString(server.baseUrl()) + QStringLiteral("shared.png");
  auto first = std::make_unique<EKycNetworkImage>(url, 158, 0, 10);
  EKycNetworkImage second(url, 158, 0, 10);
  first.reset();  // a redrawn page drops its image before the picture arrives
  EKycNetworkImage third(url, 80, 50, 10);
  ASSERT_TRUE(pumpUntil([&] { return second.isLoaded() && third.isLoaded(); }, 5000));
  EXPECT_EQ(server.count("GET /shared.png"), 1);
  EXPECT_EQ(third.size(), QSize(80, 50));
}

}  // namespace
