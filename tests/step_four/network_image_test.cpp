// Card pictures against a server that answers as no picture server should.
#include <gtest/gtest.h>

#include <memory>

#include "step_four/components/network_image/ekyc_network_image.h"
#include "support/event_pump.h"
#include "support/hostile_pictures.h"
#include "support/raw_http_server.h"

namespace {

using namespace hostile_pictures;

using NetworkImageTest = HostilePictureTest;

TEST_P(NetworkImageTest, AHostilePictureIsGivenUpAndTheNextPictureStillArrives) {
  auto bad = std::make_unique<EKycNetworkImage>(hostileUrl(), 158, 0, 10);
  expectTransferEnded();
  EXPECT_FALSE(bad->isLoaded());
  EXPECT_EQ(bad->height(), 100) << "the card shape stays in place of the picture";

  // A later picture through the same client is not held up by the one given up.
  EKycNetworkImage next(laterUrl(QStringLiteral("card.png")), 158, 0, 10);
  ASSERT_TRUE(pumpUntil([&] { return next.isLoaded(); }, 3000));
  EXPECT_EQ(next.height(), 99);
}

INSTANTIATE_TEST_SUITE_P(Answers, NetworkImageTest, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return testName(info.param); });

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
