#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "frame_helpers.h"
#include "platform/base/target_platform.h"
#include "utils/image_utils.h"

using namespace vision;
using namespace vision::testing;

namespace {
uint32_t rgba(int r, int g, int b) { return 0xFF000000u | (uint32_t(b) << 16) | (uint32_t(g) << 8) | uint32_t(r); }
uint32_t pixelAt(const QImage& img, int x, int y) {
  return reinterpret_cast<const uint32_t*>(img.constScanLine(y))[x];
}
}  // namespace

TEST(Yuv2Rgb, EdgeValues) {
  struct Row {
    int y, u, v;
    int r, g, b;
  };
  for (const Row& c : {Row{128, 128, 128, 129, 126, 128}, Row{0, 0, 0, 0, 135, 0}, Row{255, 255, 255, 255, 117, 255},
                       Row{0, 128, 128, 1, 0, 0}, Row{255, 0, 0, 76, 255, 28}}) {
    SCOPED_TRACE(::testing::Message() << c.y << "," << c.u << "," << c.v);
    EXPECT_EQ(ImageUtils::yuv2rgb(c.y, c.u, c.v), rgba(c.r, c.g, c.b));
  }
}

TEST(Yuv2Rgb, PackingPutsRedInTheLowestByteAndMatchesRgba8888Memory) {
  QImage img(1, 1, QImage::Format_RGBA8888);
  reinterpret_cast<uint32_t*>(img.scanLine(0))[0] = ImageUtils::yuv2rgb(128, 128, 128);
  EXPECT_EQ(img.pixelColor(0, 0), QColor(129, 126, 128, 255));
}

TEST(ConvertYuv, EachPixelUsesItsLumaAndTheChromaOfItsTwoByTwoBlock) {
  const CameraFrame f = makeYuvFrame(6, 4, 1);
  const auto img = ImageUtils::convertCameraImage(f);
  ASSERT_TRUE(img);
  ASSERT_EQ(img->size(), QSize(6, 4));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const int Y = uchar(f.planes[0].bytes[y * 6 + x]);
      const int U = uchar(f.planes[1].bytes[(y / 2) * 3 + x / 2]);
      const int V = uchar(f.planes[2].bytes[(y / 2) * 3 + x / 2]);
      EXPECT_EQ(pixelAt(*img, x, y), ImageUtils::yuv2rgb(Y, U, V)) << x << "," << y;
    }
}

TEST(ConvertYuv, PixelStrideTwoAndPaddedRowsGiveTheSamePicture) {
  const auto packed = ImageUtils::convertCameraImage(makeYuvFrame(10, 6, 1));
  ASSERT_TRUE(packed);
  struct Row {
    const char* name;
    int pixelStride, lumaStride, chromaStride;
  };
  for (const Row& r : {Row{"interleaved", 2, 0, 0}, Row{"padded luma", 1, 16, 0}, Row{"padded chroma", 1, 0, 8},
                       Row{"padded interleaved", 2, 64, 64}}) {
    SCOPED_TRACE(r.name);
    const auto img = ImageUtils::convertCameraImage(makeYuvFrame(10, 6, r.pixelStride, r.lumaStride, r.chromaStride));
    ASSERT_TRUE(img);
    EXPECT_EQ(*img, *packed);
  }
}

TEST(ConvertYuv, OddSizesAndRefusals) {
  const auto odd = ImageUtils::convertCameraImage(makeYuvFrame(5, 3, 2));
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->size(), QSize(5, 3));

  CameraFrame noPixelStride = makeYuvFrame(4, 4, 1);
  noPixelStride.planes[1].bytesPerPixel.reset();
  EXPECT_FALSE(ImageUtils::convertCameraImage(noPixelStride));

  CameraFrame shortLuma = makeYuvFrame(4, 4, 1);
  shortLuma.planes[0].bytes.chop(1);
  EXPECT_FALSE(ImageUtils::convertCameraImage(shortLuma));

  CameraFrame shortChroma = makeYuvFrame(4, 4, 2);
  shortChroma.planes[2].bytes.chop(2);
  EXPECT_FALSE(ImageUtils::convertCameraImage(shortChroma));

  CameraFrame twoPlanes = makeYuvFrame(4, 4, 1);
  twoPlanes.planes.pop_back();
  EXPECT_FALSE(ImageUtils::convertCameraImage(twoPlanes));
}

TEST(ConvertBgra, BytesTwoOneZeroThreeBecomeRgbaAndPaddingIsSkipped) {
  QImage src = gradient(7, 3);
  src.setPixelColor(2, 1, QColor(10, 20, 30, 40));
  for (int stride : {0, 7 * 4 + 12}) {
    SCOPED_TRACE(stride);
    const auto img = ImageUtils::convertCameraImage(makeBgraFrame(src, stride));
    ASSERT_TRUE(img);
    ASSERT_EQ(img->size(), QSize(7, 3));
    EXPECT_EQ(img->pixelColor(2, 1), QColor(10, 20, 30, 40));
    EXPECT_EQ(*img, src.convertToFormat(QImage::Format_RGBA8888));
  }
}

TEST(ConvertBgra, UsesThePlaneSizeAndRefusesWithoutIt) {
  CameraFrame f = makeBgraFrame(gradient(4, 2));
  f.width = 99;  // the plane's own size rules
  ASSERT_TRUE(ImageUtils::convertCameraImage(f));
  EXPECT_EQ(ImageUtils::convertCameraImage(f)->size(), QSize(4, 2));
  f.planes[0].width.reset();
  EXPECT_FALSE(ImageUtils::convertCameraImage(f));
  CameraFrame shortPlane = makeBgraFrame(gradient(4, 2));
  shortPlane.planes[0].bytes.chop(1);
  EXPECT_FALSE(ImageUtils::convertCameraImage(shortPlane));
}

TEST(ConvertCameraImage, OtherFormatsGiveNothing) {
  for (ImageFormatGroup g : {ImageFormatGroup::Unknown, ImageFormatGroup::Jpeg, ImageFormatGroup::Nv21}) {
    CameraFrame f = makeYuvFrame(4, 4, 1);
    f.format = g;
    EXPECT_FALSE(ImageUtils::convertCameraImage(f));
  }
}

TEST(Rotation, QuarterTurnsClockwise) {
  const QImage src = gradient(3, 2);
  const QImage r90 = ImageUtils::rotateClockwise(src, 90);
  ASSERT_EQ(r90.size(), QSize(2, 3));
  // Clockwise: the bottom-left source pixel becomes the top-left one.
  EXPECT_EQ(r90.pixelColor(0, 0), src.pixelColor(0, 1));
  EXPECT_EQ(r90.pixelColor(1, 0), src.pixelColor(0, 0));
  EXPECT_EQ(r90.pixelColor(0, 2), src.pixelColor(2, 1));
  const QImage r180 = ImageUtils::rotateClockwise(src, 180);
  EXPECT_EQ(r180.pixelColor(0, 0), src.pixelColor(2, 1));
  const QImage r270 = ImageUtils::rotateClockwise(src, 270);
  ASSERT_EQ(r270.size(), QSize(2, 3));
  EXPECT_EQ(r270.pixelColor(0, 0), src.pixelColor(2, 0));
  EXPECT_EQ(ImageUtils::rotateClockwise(r90, 270), src);
  EXPECT_EQ(ImageUtils::rotateClockwise(src, 0), src);
}

TEST(Rotation, OnlyAndroidTurnsBySensorOrientation) {
  const TargetPlatform previous = PlatformQuery::current();
  CameraDescription camera;
  camera.sensorOrientation = 90;
  const QImage src = gradient(4, 2);
  PlatformQuery::setCurrent(TargetPlatform::Android);
  EXPECT_EQ(ImageUtils::orientForPlatform(src, camera).size(), QSize(2, 4));
  PlatformQuery::setCurrent(TargetPlatform::iOS);
  EXPECT_EQ(ImageUtils::orientForPlatform(src, camera).size(), QSize(4, 2));
  PlatformQuery::setCurrent(previous);
}

TEST(CropRect, CoverFittedPreviewTable) {
  struct Row {
    const char* name;
    QSize picture;
    QSizeF screen;
    MaskView mask;
    QRect expected;
  };
  const Row rows[] = {
      {"landscape frame on a portrait screen", {1280, 720}, {390, 844}, {20, 100, 350, 220}, {491, 85, 299, 188}},
      {"rotated frame on a portrait screen", {720, 1280}, {390, 844}, {20, 100, 350, 220}, {95, 152, 531, 334}},
      {"whole screen of a rotated frame", {720, 1280}, {390, 844}, {0, 0, 390, 844}, {64, 0, 591, 1280}},
      {"picture fills the width", {1000, 1000}, {400, 300}, {50, 50, 300, 200}, {125, 250, 750, 500}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SdkConfig c;
    c.screenSize = r.screen;
    c.maskView = r.mask;
    EXPECT_EQ(ImageUtils::cropRect(r.picture, c), r.expected);
  }
}

TEST(Crop, TakesThePixelsUnderTheWindowAndShrinksAtTheEdges) {
  const QImage src = gradient(100, 80);
  const QImage inside = ImageUtils::crop(src, QRect(10, 20, 30, 40));
  ASSERT_EQ(inside.size(), QSize(30, 40));
  EXPECT_EQ(inside.pixelColor(0, 0), src.pixelColor(10, 20));
  EXPECT_EQ(inside.pixelColor(29, 39), src.pixelColor(39, 59));

  const QImage pastEdge = ImageUtils::crop(src, QRect(90, 70, 30, 40));
  ASSERT_EQ(pastEdge.size(), QSize(10, 10));
  EXPECT_EQ(pastEdge.pixelColor(9, 9), src.pixelColor(99, 79));

  // A negative origin is clamped to 0 and keeps its size.
  const QImage before = ImageUtils::crop(src, QRect(-5, -5, 20, 20));
  ASSERT_EQ(before.size(), QSize(20, 20));
  EXPECT_EQ(before.pixelColor(0, 0), src.pixelColor(0, 0));

  SdkConfig c;
  c.screenSize = QSizeF(400, 300);
  c.maskView = {300, 50, 200, 200};
  EXPECT_EQ(ImageUtils::cropImage(gradient(1000, 1000), c).size(), QSize(250, 500));
}

// A crop shares the picture's pixels: it must read exactly the window's pixels, outlive the
// picture, and neither side may see the other's later writes.
TEST(Crop, SharedPixelsStayTheWindowsOwn) {
  struct Row {
    QRect asked, taken;
  };
  for (const Row& r : {Row{{10, 20, 30, 40}, {10, 20, 30, 40}}, Row{{90, 70, 30, 40}, {90, 70, 10, 10}},
                       Row{{-5, -5, 20, 20}, {0, 0, 20, 20}}, Row{{0, 0, 100, 80}, {0, 0, 100, 80}}}) {
    QImage src = gradient(100, 80);
    const QImage reference = src.copy(r.taken);
    QImage crop = ImageUtils::crop(src, r.asked);
    EXPECT_EQ(crop, reference) << r.asked.x() << "," << r.asked.y();
    src.fill(Qt::black);
    EXPECT_EQ(crop, reference) << "after the picture was written";
    src = QImage();
    EXPECT_EQ(crop, reference) << "after the picture was dropped";
    QImage copy = crop;
    crop.setPixel(0, 0, 0xff0000ffu);
    EXPECT_EQ(copy, reference) << "a copy of the crop after the crop was written";
  }
  const QImage rgb = gradient(100, 80).convertToFormat(QImage::Format_RGB888);
  const QImage crop = ImageUtils::crop(rgb, QRect(10, 20, 30, 40));
  EXPECT_EQ(crop.format(), QImage::Format_RGBA8888);
  EXPECT_EQ(crop, rgb.copy(10, 20, 30, 40).convertToFormat(QImage::Format_RGBA8888));
}

TEST(Resize, TargetSizesCover640By480) {
  struct Row {
    QSize in, out;
  };
  for (const Row& r : {Row{{800, 600}, {640, 480}}, Row{{480, 640}, {640, 853}}, Row{{1000, 500}, {960, 480}},
                       Row{{1920, 1080}, {853, 480}}, Row{{640, 480}, {640, 480}}, Row{{900, 600}, {720, 480}},
                       Row{{600, 900}, {640, 960}}, Row{{1, 1}, {640, 640}}}) {
    SCOPED_TRACE(::testing::Message() << r.in.width() << "x" << r.in.height());
    EXPECT_EQ(ImageUtils::resize(gradient(r.in.width(), r.in.height())).size(), r.out);
  }
}

TEST(Resize, NearestNeighbourTakesFloorOfScaledPosition) {
  const QImage src = gradient(5, 3);
  const QImage out = ImageUtils::resizeNearest(src, QSize(3, 7));
  ASSERT_EQ(out.size(), QSize(3, 7));
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(out.pixelColor(x, y), src.pixelColor(x * 5 / 3, y * 3 / 7)) << x << "," << y;
  const QImage same = gradient(640, 480);
  EXPECT_EQ(ImageUtils::resize(same), same);
}

TEST(Yuv2Rgb, MatchesTheDoubleFormulaForEverySample) {
  auto nearest = [](double v) { return static_cast<int>(std::llround(v)); };
  auto clamp = [](int v) { return std::clamp(v, 0, 255); };
  for (int y = 0; y < 256; ++y)
    for (int u = 0; u < 256; ++u)
      for (int v = 0; v < 256; ++v) {
        const int r = clamp(nearest(y + (v * 1436) / 1024.0 - 179));
        const int g = clamp(nearest(y - (u * 46549) / 131072.0 + 44 - (v * 93604) / 131072.0 + 91));
        const int b = clamp(nearest(y + (u * 1814) / 1024.0 - 227));
        if (ImageUtils::yuv2rgb(y, u, v) != rgba(r, g, b)) {
          FAIL() << y << "," << u << "," << v;
        }
      }
}

TEST(ConvertAndOrient, GivesTheConvertedPictureTurnedForEveryAngleAndLayout) {
  const TargetPlatform before = PlatformQuery::current();
  PlatformQuery::setCurrent(TargetPlatform::Android);
  struct Row {
    int w, h, pixelStride, lumaStride, chromaStride;
  };
  for (const Row& r : {Row{10, 6, 1, 0, 0}, Row{7, 5, 2, 9, 12}, Row{33, 70, 2, 40, 40}, Row{1, 1, 1, 0, 0},
                       Row{64, 31, 1, 64, 32}}) {
    const CameraFrame f = makeYuvFrame(r.w, r.h, r.pixelStride, r.lumaStride, r.chromaStride);
    for (int degrees : {0, 90, 180, 270, 45, -90, 450}) {
      SCOPED_TRACE(::testing::Message() << r.w << "x" << r.h << " at " << degrees);
      CameraDescription camera;
      camera.sensorOrientation = degrees;
      const auto fused = ImageUtils::convertAndOrient(f, camera);
      const auto converted = ImageUtils::convertCameraImage(f);
      ASSERT_TRUE(fused && converted);
      EXPECT_EQ(*fused, ImageUtils::orientForPlatform(*converted, camera));
    }
  }
  CameraFrame shortFrame = makeYuvFrame(8, 8, 1);
  shortFrame.planes[0].bytes.chop(1);
  CameraDescription camera;
  camera.sensorOrientation = 90;
  EXPECT_FALSE(ImageUtils::convertAndOrient(shortFrame, camera));
  PlatformQuery::setCurrent(TargetPlatform::iOS);
  const CameraFrame f = makeYuvFrame(6, 4, 1);
  EXPECT_EQ(*ImageUtils::convertAndOrient(f, camera), *ImageUtils::convertCameraImage(f));
  PlatformQuery::setCurrent(before);
}

TEST(SampleNearestRgb, EqualsResizingThenReadingThroughTheTable) {
  QImage src(37, 23, QImage::Format_RGBA8888);
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x) src.setPixelColor(x, y, QColor((x * 7) % 256, (y * 11) % 256, (x * y) % 256));
  float table[256];
  for (int v = 0; v < 256; ++v) table[v] = static_cast<float>(v) * 0.5f - 3.0f;
  for (const QSize size : {QSize(16, 16), QSize(37, 23), QSize(80, 5), QSize(1, 1)}) {
    std::vector<float> got(static_cast<size_t>(size.width()) * size.height() * 3);
    ImageUtils::sampleNearestRgb(src, size, table, got.data());
    const QImage resized = ImageUtils::resizeNearest(src, size);
    size_t i = 0;
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) {
        const uchar* p = resized.constScanLine(y) + 4 * x;
        for (int c = 0; c < 3; ++c, ++i) ASSERT_EQ(got[i], table[p[c]]) << size.width() << "x" << size.height();
      }
  }
}
