/*
 * Runs the card, face liveness and detector models against scripted interpreters, from loading to
 * returned scores or faces. A model built without an interpreter loads when the event loop next
 * runs, which settle() brings about; until then predict logs and gives nothing. One built around a
 * given interpreter is ready at once. The fakes keep their last input, so the tests can check
 * exactly which numbers a picture becomes.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "model_fixture.h"
#include "platform/base/target_platform.h"
#include "support/log_capture.h"

using namespace vision;
using namespace vision::testing;

using Classifiers = ScriptedModels;

TEST_F(Classifiers, PredictBeforeTheLoadHasRunGivesNothing) {
  LogCapture log;
  CardLiveness card;
  Detector detector;
  FaceLiveness face;
  EXPECT_FALSE(card.predict(QImage(8, 8, QImage::Format_RGBA8888)));
  EXPECT_FALSE(detector.predict(QImage(8, 8, QImage::Format_RGBA8888)));
  EXPECT_FALSE(face.predict(QImage(8, 8, QImage::Format_RGBA8888)));
  // One entry for each of the three models: a refused call is logged every time, not only once.
  EXPECT_EQ(log.entries().count(QStringLiteral("Interpreter not initialized")), 3);
  settle();
  cardScores->setOneHot(7);
  const auto scores = card.predict(QImage(8, 8, QImage::Format_RGBA8888));
  ASSERT_TRUE(scores);
  EXPECT_EQ(scores->size(), 26u);
  EXPECT_FLOAT_EQ((*scores)[7], 0.9f);
  EXPECT_TRUE(detector.predict(QImage(8, 8, QImage::Format_RGBA8888)));
}

TEST_F(Classifiers, AFailedLoadLogsAndLeavesTheModelAbsentForGood) {
  failLoads = true;
  LogCapture log;
  CardLiveness card;
  Detector detector;
  settle();
  EXPECT_EQ(log.entries().count(QStringLiteral("Error while creating interpreter: scripted load failure")), 2);
  failLoads = false;
  // Loading would now succeed, but running the event loop again does not retry it: a failed model
  // has to be constructed anew.
  settle();
  EXPECT_FALSE(card.predict(QImage(4, 4, QImage::Format_RGBA8888)));
  EXPECT_FALSE(detector.predict(QImage(4, 4, QImage::Format_RGBA8888)));
  EXPECT_TRUE(log.contains(QStringLiteral("Interpreter not initialized")));
}

// A plain TEST, without the fixture that scripts loads, so the real lookup in the empty directory
// is what fails.
TEST(ClassifierAssets, AMissingModelFileIsALoadError) {
  QTemporaryDir empty;
  ModelSource::setDirectory(empty.path());
  LogCapture log;
  FaceLiveness face;
  QCoreApplication::processEvents();
  // Reset only after the events have run, because the waiting load reads the directory then and
  // not in the constructor.
  ModelSource::setDirectory(QString());
  EXPECT_TRUE(log.anyStartsWith(QStringLiteral("Error while creating interpreter: ")));
  EXPECT_FALSE(face.interpreter());
}

TEST_F(Classifiers, CardModelGetsTheGpuDelegateOnAndroidOnly) {
  const TargetPlatform previous = PlatformQuery::current();
  for (auto [platform, gpu] : {std::pair{TargetPlatform::Android, true}, std::pair{TargetPlatform::iOS, false}}) {
    PlatformQuery::setCurrent(platform);
    CardLiveness card;
    settle();
    // lastOptions holds only the latest load, so each model is settled and checked before the next
    // is built.
    EXPECT_EQ(lastOptions.useGpuDelegate, gpu);
    FaceLiveness face;
    settle();
    EXPECT_FALSE(lastOptions.useGpuDelegate);
  }
  PlatformQuery::setCurrent(previous);
}

TEST_F(Classifiers, AGivenInterpreterIsReadyAtOnceAndGetsRgbFloatsOfTheStretchedPicture) {
  auto fake = std::make_shared<FakeInterpreter>(std::vector<int>{1, 2, 3, 3}, std::vector<std::vector<int>>{{1, 5}},
                                                [](const std::vector<float>&) {
                                                  return std::vector<std::vector<float>>{{0.1f, 0.2f, 0.3f, 0.4f, 0.5f}};
                                                });
  ForwardingInterpreter handle(fake);
  FaceLiveness face(&handle);
  // 6 x 2 picture to a 3 x 2 input: columns 0, 2, 4.
  QImage picture(6, 2, QImage::Format_RGBA8888);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 6; ++x) picture.setPixelColor(x, y, QColor(x * 10, y * 100, 255, 7));
  const auto scores = face.predict(picture);
  ASSERT_TRUE(scores);
  EXPECT_EQ(*scores, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f}));
  // Values stay in 0 to 255, row by row as red, green, blue. The columns taken are 0, 2 and 4,
  // giving reds 0, 20 and 40, and the second row has green 100. The alpha of 7 neither appears nor
  // scales the colours.
  const std::vector<float> expected{0, 0, 255, 20, 0, 255, 40, 0, 255, 0, 100, 255, 20, 100, 255, 40, 100, 255};
  EXPECT_EQ(fake->lastInput(), expected);

  // A 1 x 1 picture fills the input uniformly; other pixel formats are read by colour.
  QImage dot(1, 1, QImage::Format_ARGB32);
  dot.setPixelColor(0, 0, QColor(1, 2, 3));
  ASSERT_TRUE(face.predict(dot));
  const std::vector<float> in = fake->lastInput();
  for (size_t i = 0; i < in.size(); ++i) EXPECT_EQ(in[i], float(i % 3 + 1));
}

TEST_F(Classifiers, DetectorInputIsNormalisedToMinusOneOne) {
  // A null interpreter counts as none given: the detector loads its own, hence the settle().
  Detector detector(nullptr);
  settle();
  QImage picture(1, 1, QImage::Format_RGBA8888);
  picture.setPixelColor(0, 0, QColor(0, 255, 191));
  ASSERT_TRUE(detector.predict(picture));
  const std::vector<float> in = detectorFake->lastInput();
  ASSERT_EQ(in.size(), 256u * 256 * 3);
  // Each channel becomes (v - 127.5) / 127.5, so 0 gives -1, 255 gives 1 and 191 about 0.498.
  EXPECT_FLOAT_EQ(in[0], -1.0f);
  EXPECT_FLOAT_EQ(in[1], 1.0f);
  EXPECT_FLOAT_EQ(in[2], float((191 - 127.5) / 127.5));
  // The second last value is the green of the last pixel, which shows that the single pixel filled
  // the input to its end.
  EXPECT_FLOAT_EQ(in[in.size() - 2], 1.0f);
}

TEST_F(Classifiers, ModelErrorsComeBackAsErrorsNotResults) {
  Detector detector;
  CardLiveness card;
  // The load must succeed first, so that the errors below come from the run and not from an absent
  // model.
  settle();
  detectorFake->setFailRuns(true);
  cardFake->setFailRuns(true);
  QString error;
  EXPECT_FALSE(detector.predict(QImage(4, 4, QImage::Format_RGBA8888), &error));
  EXPECT_EQ(error, QStringLiteral("scripted failure"));
  error.clear();
  EXPECT_FALSE(card.predict(QImage(4, 4, QImage::Format_RGBA8888), &error));
  EXPECT_EQ(error, QStringLiteral("scripted failure"));

  // A detector model with the wrong number of rows is refused, not read past its end.
  auto small = std::make_shared<FakeInterpreter>(std::vector<int>{1, 256, 256, 3},
                                                 std::vector<std::vector<int>>{{1, 10, 16}, {1, 10, 1}},
                                                 [](const std::vector<float>&) {
                                                   return std::vector<std::vector<float>>{};
                                                 });
  ForwardingInterpreter handle(small);
  Detector wrong(&handle);
  EXPECT_FALSE(wrong.predict(QImage(4, 4, QImage::Format_RGBA8888), &error));
}

TEST_F(Classifiers, DetectorReturnsDecodedSuppressedFacesBestFirst) {
  Detector detector;
  settle();
  // The raw scores 2, 5, 3 and 9 all pass the 0.8 threshold; even 2 gives 0.88. The first two
  // boxes overlap by 0.28 / 0.32 = 0.875, so the better one stays. The last rounds to 89, 2, 9, 9
  // percent, the fixed false detection, and goes despite its top score.
  faces->push({ScriptedFace{0.1, 0.1, 0.3, 0.3, {}, 2.0}, ScriptedFace{0.12, 0.1, 0.3, 0.3, {}, 5.0},
               ScriptedFace{0.6, 0.5, 0.2, 0.2, {}, 3.0}, ScriptedFace{0.89, 0.02, 0.09, 0.09, {}, 9.0}});
  const auto found = detector.predict(QImage(320, 240, QImage::Format_RGBA8888));
  ASSERT_TRUE(found);
  ASSERT_EQ(found->size(), 2u);  // duplicate suppressed, the corner box dropped
  EXPECT_NEAR((*found)[0].xMin, 0.12, 1e-6);
  EXPECT_NEAR((*found)[1].xMin, 0.6, 1e-6);
  EXPECT_GT((*found)[0].score, (*found)[1].score);
  faces->push({});
  // No faces is a successful run: the optional is set and the list empty.
  EXPECT_TRUE(detector.predict(QImage(320, 240, QImage::Format_RGBA8888))->empty());
}
