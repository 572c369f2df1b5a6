/*
 * Drives CardValidation with a scripted card model and records what reaches its callback. Pictures
 * come in three ways: as an image, as a camera frame and as a file read later. Each is scored by
 * the model, and the highest output together with the configured step decides the class and
 * whether it is valid. The model loads only once the event loop has run, so tests call settle()
 * after building the validator and before scripting scores. Failures differ by route: a bad frame
 * still makes a callback, a bad file does not.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <cmath>
#include <limits>

#include "card_validation/card_validation.h"
#include "frame_helpers.h"
#include "model_fixture.h"
#include "platform/base/target_platform.h"

using namespace vision;
using namespace vision::testing;

namespace {

// Keeps the callbacks in order, so a test can check how often it was called as well as what it was
// given. Empty optionals are stored as they come, which tells "no result" from a result that is
// invalid.
struct Recorder : CardValidationCallBack {
  struct Call {
    std::optional<QImage> image;
    std::optional<CardValidationClass> result;
    bool isValid;
  };
  std::vector<Call> calls;
  void takePicture(std::optional<QImage> image, std::optional<CardValidationClass> result, bool isValid) override {
    calls.push_back({std::move(image), result, isValid});
  }
};

// The mask is given in the units of the screen size, not in picture pixels. The default window of
// 200 x 500 is therefore 2.5 times as high as it is wide, whatever the frame's resolution.
std::shared_ptr<SdkConfig> config(ValidationStep step, QSizeF screen = {390, 844}, MaskView mask = {20, 100, 200, 500}) {
  auto c = std::make_shared<SdkConfig>();
  c->step = step;
  c->screenSize = screen;
  c->maskView = mask;
  return c;
}

// A JPEG of `picture` carrying an EXIF orientation tag.
QByteArray jpegWithOrientation(const QImage& picture, quint16 orientation) {
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(95);
  EXPECT_TRUE(writer.write(picture.convertToFormat(QImage::Format_RGB32)));
  // The lengths are passed explicitly because these literals contain zero bytes, at which a plain
  // C string would end.
  QByteArray tiff("II*\0\x08\0\0\0", 8);
  tiff += QByteArray("\x01\0", 2);                                 // one entry
  tiff += QByteArray("\x12\x01\x03\0\x01\0\0\0", 8);               // orientation, SHORT, 1 value
  // The "II" header declares little-endian order, so the low byte goes first.
  tiff += char(orientation & 0xFF);
  tiff += char(orientation >> 8);
  tiff += QByteArray("\0\0", 2);
  tiff += QByteArray("\0\0\0\0", 4);                               // no next directory
  const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
  QByteArray segment("\xFF\xE1", 2);
  // A JPEG segment's length counts its own two bytes but not the marker: 6 + 26 + 2 = 34. Unlike
  // the TIFF values it is stored high byte first.
  const int length = payload.size() + 2;
  segment += char(length >> 8);
  segment += char(length & 0xFF);
  segment += payload;
  // The segment goes straight after the two-byte start-of-image marker, ahead of everything the
  // writer produced.
  return jpeg.left(2) + segment + jpeg.mid(2);
}

}  // namespace

using CardValidationTest = ScriptedModels;

// The same output can be right for one step and wrong for the other: 1 is a valid front for
// CARDFRONT but invalid_SIDE for CARDBACK. Output 25, the passport, is valid for both. Outputs
// that name a defect keep their own class instead of becoming invalid_SIDE.
TEST_F(CardValidationTest, SideRuleTable) {
  using C = CardValidationClass;
  struct Row {
    ValidationStep step;
    int output;
    C result;
    bool valid;
  };
  const Row rows[] = {
      {ValidationStep::CARDFRONT, 1, C::valid_front_CCCD, true},
      {ValidationStep::CARDFRONT, 3, C::valid_front_CMND, true},
      {ValidationStep::CARDFRONT, 17, C::valid_front_chip, true},
      {ValidationStep::CARDFRONT, 2, C::invalid_SIDE, false},
      {ValidationStep::CARDFRONT, 18, C::invalid_SIDE, false},
      {ValidationStep::CARDFRONT, 10, C::invalid_spotlight_CCCD_back, false},
      {ValidationStep::CARDFRONT, 25, C::valid_PASSPORT, true},
      {ValidationStep::CARDFRONT, 0, C::invalid_background, false},
      {ValidationStep::CARDBACK, 18, C::valid_back_chip, true},
      {ValidationStep::CARDBACK, 4, C::valid_back_CMND, true},
      {ValidationStep::CARDBACK, 1, C::invalid_SIDE, false},
      {ValidationStep::CARDBACK, 5, C::invalid_hand_cover_CCCD_front, false},
      {ValidationStep::CARDBACK, 25, C::valid_PASSPORT, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << int(r.step) << " output " << r.output);
    Recorder recorder;
    CardValidation validation(config(r.step), &recorder);
    // Without this the model would still be absent and the callback would get no result.
    settle();
    cardScores->setOneHot(r.output);
    validation.detectImage(gradient(900, 600));
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].result, r.result);
    EXPECT_EQ(recorder.calls[0].isValid, r.valid);
    ASSERT_TRUE(recorder.calls[0].image);
    // The 900 x 600 picture is handed over scaled by 0.8, with its proportions kept.
    EXPECT_EQ(recorder.calls[0].image->size(), QSize(720, 480));
  }
}

// The scan starts from index 0 and moves only to a strictly greater score. Ties therefore stay
// with the first, and since a comparison with NaN is false, a NaN at the start holds the scan at 0
// even against 0.9.
TEST_F(CardValidationTest, HighestScoreScan) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    const char* name;
    std::vector<std::pair<int, float>> scores;
    int index;
  };
  const Row rows[] = {
      {"equal highest: the first wins", {{1, 0.6f}, {3, 0.6f}}, 1},
      {"NaN never moves the scan", {{0, nan}, {5, 0.9f}}, 0},
      {"NaN later is skipped", {{4, 0.5f}, {6, nan}}, 4},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<float> s(26, 0.0f);
    for (auto [i, v] : r.scores) s[i] = v;
    EXPECT_EQ(CardValidation::_getMaxIndex(s), r.index);
  }
}

TEST_F(CardValidationTest, BeforeTheModelHasLoadedTheCallbackGetsNothing) {
  Recorder recorder;
  CardValidation validation(config(ValidationStep::CARDFRONT), &recorder);
  // There is no settle() before this call, so the load is still waiting. The caller is answered
  // all the same, once, with both optionals empty.
  validation.detectImage(gradient(100, 100));
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_FALSE(recorder.calls[0].image);
  EXPECT_FALSE(recorder.calls[0].result);
  EXPECT_FALSE(recorder.calls[0].isValid);
}

TEST_F(CardValidationTest, DetectCropsTheWindowOfTheFrameTurnedOnAndroid) {
  const TargetPlatform previous = PlatformQuery::current();
  struct Row {
    TargetPlatform platform;
    QSize handedOver;
  };
  // An exact 2.5 window would be 640 x 1600. Whole pixels shift that a little: a 171 x 427 crop
  // scaled to 640 wide is 1598 high, a 303 x 758 crop 1601. The two heights thus tell the frame as
  // stored from the frame turned upright.
  for (const Row& r : {Row{TargetPlatform::iOS, {640, 1598}}, Row{TargetPlatform::Android, {640, 1601}}}) {
    PlatformQuery::setCurrent(r.platform);
    Recorder recorder;
    auto c = config(ValidationStep::CARDFRONT);
    c->camera.sensorOrientation = 90;
    CardValidation validation(c, &recorder);
    settle();
    cardScores->setOneHot(1);
    validation.detect(makeYuvFrame(1280, 720, 2));
    ASSERT_EQ(recorder.calls.size(), 1u);
    ASSERT_TRUE(recorder.calls[0].image);
    EXPECT_EQ(recorder.calls[0].image->size(), r.handedOver);
    EXPECT_TRUE(recorder.calls[0].isValid);
  }
  // The platform is shared by the whole process, so later tests need the earlier value back.
  PlatformQuery::setCurrent(previous);
}

TEST_F(CardValidationTest, AFrameThatCannotBeConvertedReportsNothing) {
  Recorder recorder;
  CardValidation validation(config(ValidationStep::CARDFRONT), &recorder);
  settle();
  CameraFrame frame = makeYuvFrame(64, 64, 1);
  // The planes stay YUV while the format says JPEG, so conversion fails although the model is
  // ready.
  frame.format = ImageFormatGroup::Jpeg;
  validation.detect(frame);
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_FALSE(recorder.calls[0].image);
  EXPECT_FALSE(recorder.calls[0].isValid);
}

TEST_F(CardValidationTest, DetectFromFileAppliesExifOrientationAndSignalsAfterTheCallback) {
  QTemporaryDir dir;
  // Stored 40 x 20, left half red; orientation 6 shows it turned clockwise, 20 x 40, red on top.
  QImage stored(40, 20, QImage::Format_RGB32);
  stored.fill(Qt::blue);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) stored.setPixelColor(x, y, Qt::red);
  const QString path = dir.filePath(QStringLiteral("card.jpg"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(jpegWithOrientation(stored, 6));
  file.close();

  Recorder recorder;
  // The mask covers the whole 20 x 40 screen, so nothing is cropped and the turned picture is only
  // enlarged 32 times, to 640 x 1280.
  CardValidation validation(config(ValidationStep::CARDBACK, {20, 40}, {0, 0, 20, 40}), &recorder);
  settle();
  cardScores->setOneHot(2);
  bool finished = false;
  size_t callsAtFinish = 0;
  validation.detectFromFile(path, [&](const QString& error) {
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    finished = true;
    // The count is taken inside the completion handler: 1 here proves that the callback came
    // first.
    callsAtFinish = recorder.calls.size();
  });
  EXPECT_TRUE(recorder.calls.empty());  // the file is read later
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 5000));
  EXPECT_EQ(callsAtFinish, 1u);
  ASSERT_TRUE(recorder.calls[0].image);
  const QImage shown = *recorder.calls[0].image;
  EXPECT_EQ(shown.size(), QSize(640, 1280));
  // Row 100 falls in stored row 3 of the turned picture, row 1180 in row 36, both far from the
  // edge at 20. The limit of 200 leaves room for JPEG loss.
  EXPECT_GT(shown.pixelColor(320, 100).red(), 200);
  EXPECT_GT(shown.pixelColor(320, 1180).blue(), 200);
  EXPECT_EQ(recorder.calls[0].result, CardValidationClass::valid_back_CCCD);
  EXPECT_TRUE(recorder.calls[0].isValid);
}

TEST_F(CardValidationTest, AnUnreadableOrNonJpegFileEndsWithAnErrorAndNoCallback) {
  QTemporaryDir dir;
  const QString png = dir.filePath(QStringLiteral("card.png"));
  ASSERT_TRUE(gradient(30, 30).save(png, "PNG"));
  const QString pngNamedJpeg = dir.filePath(QStringLiteral("png.jpg"));
  ASSERT_TRUE(QFile::copy(png, pngNamedJpeg));
  // A GIF of two 1 x 1 frames: a multi-frame file, whatever its name says.
  const QByteArray frame("\x2C\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0", 15);
  const QByteArray gif = QByteArray("GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xFF\xFF\xFF", 19) + frame + frame + "\x3B";
  const QString twoFrames = dir.filePath(QStringLiteral("frames.jpg"));
  QFile gifFile(twoFrames);
  ASSERT_TRUE(gifFile.open(QIODevice::WriteOnly));
  gifFile.write(gif);
  gifFile.close();
  Recorder recorder;
  CardValidation validation(config(ValidationStep::CARDFRONT), &recorder);
  settle();
  // The cases are a missing file, a PNG under its own name, the same PNG named as a JPEG, and the
  // two-frame file. The copies named .jpg show that the content decides, not the extension.
  for (const QString& path : {dir.filePath(QStringLiteral("missing.jpg")), png, pngNamedJpeg, twoFrames}) {
    SCOPED_TRACE(path.toStdString());
    QString error;
    bool finished = false;
    validation.detectFromFile(path, [&](const QString& e) {
      error = e;
      finished = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 5000));
    EXPECT_FALSE(error.isEmpty());
  }
  // A file failure is reported through the completion handler alone, unlike a frame failure in
  // detect.
  EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(CardValidationTest, ChangeCameraIsSeenThroughTheSharedConfig) {
  Recorder recorder;
  auto shared = config(ValidationStep::CARDFRONT);
  CardValidation validation(shared, &recorder);
  CameraDescription back;
  back.lensDirection = CameraLensDirection::Front;
  back.sensorOrientation = 270;
  validation.changeCamera(back);
  // The test reads its own pointer: the change must land in the shared object, not in a private
  // copy.
  EXPECT_EQ(shared->camera, back);
}
