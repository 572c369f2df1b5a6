#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest/QTest>

#include "apis/network_picture.h"
#include "component_test_util.h"
#include "components/ekyc_banner.h"
#include "support/hostile_pictures.h"
#include "support/screenshot.h"

using namespace component_test;
using namespace hostile_pictures;

namespace {

// Answers every GET with one PNG, or holds the connection open without answering.
class LogoServer {
 public:
  explicit LogoServer(bool answer) : answer_(answer) {
    QImage image(60, 20, QImage::Format_RGB32);
    image.fill(QColor(0xE1, 0x07, 0x00));
    QBuffer buffer(&png_);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++connections_;
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          request_ += socket->readAll();
          if (!answer_ || !request_.contains("\r\n\r\n")) return;
          socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: " +
                        QByteArray::number(png_.size()) + "\r\n\r\n" + png_);
          socket->disconnectFromHost();
        });
      }
    });
    server_.listen(QHostAddress::LocalHost);
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1/logo.png").arg(server_.serverPort()); }
  int connections() const { return connections_; }
  const QByteArray& request() const { return request_; }

 private:
  bool answer_;
  QTcpServer server_;
  QByteArray png_;
  QByteArray request_;
  int connections_ = 0;
};

struct HeightCase {
  const char* name;
  qreal height;
  bool hasLogo;
  std::optional<double> ratio;
  qreal expected;
};

class BannerHeight : public ::testing::TestWithParam<HeightCase> {};

TEST_P(BannerHeight, FromScreenWidthAndRatio) {
  const HeightCase c = GetParam();
  EXPECT_DOUBLE_EQ(EKycBanner::computeHeight(c.height, 390, c.hasLogo, c.ratio), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, BannerHeight,
                         ::testing::Values(HeightCase{"Ratio39", 0, true, 3.9, 108},
                                           HeightCase{"RatioUnset", 0, true, std::nullopt, 138},
                                           HeightCase{"RatioZero", 0, true, 0.0, 138},
                                           HeightCase{"RatioNegative", 0, true, -2.0, 138},
                                           HeightCase{"NoLogo", 0, false, 3.9, 0},
                                           HeightCase{"GivenHeightWins", 50, true, 3.9, 50},
                                           HeightCase{"GivenHeightNoLogo", 50, false, 3.9, 50}),
                         [](const auto& info) { return std::string(info.param.name); });

class BannerWidget : public ::testing::Test {
 protected:
  void SetUp() override { EKycBanner::setLogoFetch(&NetworkPicture::fetchLogo); }
  void TearDown() override { unconfigure(); }
};

TEST_F(BannerWidget, TakesItsHeightFromTheScreenWidth) {
  LogoServer server(false);
  for (auto [ratio, expected] : {std::pair<std::optional<double>, int>{3.9, 108}, {std::nullopt, 138}}) {
    configure(QStringLiteral("#0066B3"), server.url(), ratio);
    Screen screen(390, 400);
    auto* banner = screen.add(new EKycBanner(0));
    screen.finishLayout();
    EXPECT_EQ(banner->height(), expected);
    EXPECT_DOUBLE_EQ(banner->bandHeight(), expected);
  }
}

TEST_F(BannerWidget, FollowsAWiderScreen) {
  LogoServer server(false);
  configure(QStringLiteral("#0066B3"), server.url(), 3.9);
  Screen screen(390, 400);
  auto* banner = screen.add(new EKycBanner(0));
  screen.finishLayout();
  screen.window->resize(780, 400);
  QApplication::processEvents();
  EXPECT_EQ(banner->height(), 208);
}

TEST_F(BannerWidget, WithoutLogoTakesNoRoom) {
  unconfigure();
  Screen screen(390, 400);
  auto* banner = screen.add(new EKycBanner(0));
  screen.finishLayout();
  EXPECT_FALSE(banner->hasLogo());
  EXPECT_EQ(banner->height(), 0);
}

TEST_F(BannerWidget, ShowsTheFetchedLogoAboveTheEmptyStrip) {
  LogoServer server(true);
  configure(QStringLiteral("#0066B3"), server.url() + QStringLiteral("?v=shown"), 3.9);
  Screen screen(390, 400);
  auto* banner = screen.add(new EKycBanner(0));
  screen.finishLayout();
  ASSERT_TRUE(QTest::qWaitFor([&] { return banner->isLogoLoaded(); }, 5000));
  EXPECT_TRUE(server.request().startsWith("GET /logo.png?v=shown HTTP/1.1"));
  saveScreenshot(screen.window.get(), QStringLiteral("banner_logo"));
  const QImage image = grabImage(banner);
  // The 3:1 picture is scaled to the 100-high picture area and centred.
  EXPECT_TRUE(near(image.pixelColor(195, 50), QColor(0xE1, 0x07, 0x00))) << describe(image.pixelColor(195, 50));
  EXPECT_FALSE(near(image.pixelColor(195, 104), QColor(0xE1, 0x07, 0x00), 30));
  EXPECT_FALSE(near(image.pixelColor(10, 50), QColor(0xE1, 0x07, 0x00), 30));
}

TEST_F(BannerWidget, DestroyedBeforeTheAnswerDoesNotCrash) {
  LogoServer server(false);
  configure(QStringLiteral("#0066B3"), server.url() + QStringLiteral("?v=pending"), 3.9);
  auto* banner = new EKycBanner(0);
  QPointer<EKycBanner> alive(banner);
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.connections() > 0; }, 5000));
  delete banner;
  QTest::qWait(50);
  EXPECT_FALSE(alive);
}

class BannerHostileLogo : public HostilePictureTest {
 protected:
  void SetUp() override {
    HostilePictureTest::SetUp();
    EKycBanner::setLogoFetch(&NetworkPicture::fetchLogo);
  }
  void TearDown() override {
    HostilePictureTest::TearDown();
    unconfigure();
  }
};

// The logo is fetched with the limits of the card pictures: a server that never answers, or
// answers without end, has its transfer ended, and a later logo still arrives.
TEST_P(BannerHostileLogo, IsGivenUpAndTheNextLogoStillArrives) {
  configure(QStringLiteral("#0066B3"), hostileUrl(), 3.9);
  Screen screen(390, 400);
  auto* banner = screen.add(new EKycBanner(0));
  screen.finishLayout();
  expectTransferEnded();
  EXPECT_FALSE(banner->isLogoLoaded());
  EXPECT_EQ(banner->height(), 108) << "the band keeps its place";

  configure(QStringLiteral("#0066B3"), laterUrl(QStringLiteral("logo.png")), 3.9);
  Screen later(390, 400);
  auto* next = later.add(new EKycBanner(0));
  later.finishLayout();
  ASSERT_TRUE(pumpUntil([&] { return next->isLogoLoaded(); }, 3000));
}

INSTANTIATE_TEST_SUITE_P(Answers, BannerHostileLogo, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return testName(info.param); });

}  // namespace
