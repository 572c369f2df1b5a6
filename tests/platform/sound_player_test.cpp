/*
 * Tests the spoken prompts from the packaged files to playback. The prompt table lists the files,
 * and each must be found among the assets and start like MPEG audio. The real player is then
 * driven through open, play and release, with polling because playback starts and ends
 * asynchronously. The last test replaces the players made by the factory with recording fakes.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTest>

#include "platform/base/assets.h"
#include "platform/fake_sound_player.h"
#include "platform/qt_sound_player.h"

namespace {

// The prompt table the sounds were made from: file name, tab, text.
QStringList promptFiles() {
  QFile table(QStringLiteral(EKYC_SOURCE_DIR "/tools/sound_prompts/prompts.tsv"));
  EXPECT_TRUE(table.open(QIODevice::ReadOnly));
  QStringList files;
  for (const QString& line : QString::fromUtf8(table.readAll()).split(QLatin1Char('\n'))) {
    // Skips comments and the empty piece that split() leaves after the final line break.
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const QStringList columns = line.split(QLatin1Char('\t'));
    EXPECT_EQ(columns.size(), 2) << line.toStdString();
    // value(1) gives an empty string when the column is missing, so a malformed line fails the
    // check without an index out of range.
    EXPECT_FALSE(columns.value(1).trimmed().isEmpty()) << line.toStdString();
    files << columns.first();
  }
  return files;
}

TEST(SoundAssets, TwelvePromptsArePackagedAsMp3) {
  const QStringList files = promptFiles();
  EXPECT_EQ(files.size(), 12);
  for (const QString& file : files) {
    const auto bytes = Assets::load(QStringLiteral("assets/sounds/") + file);
    ASSERT_TRUE(bytes.has_value()) << file.toStdString();
    // An MPEG audio frame header (no tag in front of it).
    ASSERT_GT(bytes->size(), 1000);
    EXPECT_EQ(uchar(bytes->at(0)), 0xFF) << file.toStdString();
    // A frame starts with eleven set bits: the whole first byte and the top three of the second.
    // For example 0xFB & 0xE0 is 0xE0, while a leading ID3 tag would begin with the letter I,
    // 0x49.
    EXPECT_EQ(uchar(bytes->at(1)) & 0xE0, 0xE0) << file.toStdString();
  }
}

// The real player decodes a packaged prompt and plays it for its length, device or not.
TEST(QtSoundPlayer, PlaysAPromptToItsEndAndStopsWhenReleased) {
  QtSoundPlayer player;
  player.open(QStringLiteral("assets/sounds/sunglasses.mp3"));
  player.setVolume(1);
  player.play();
  // Waits for the start first; without this, the wait for the end below could succeed before any
  // sound had played.
  ASSERT_TRUE(QTest::qWaitFor([&] { return player.isPlaying(); }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !player.isPlaying(); }, 15000)) << "a prompt ends by itself";

  QtSoundPlayer again;
  // The leading "./" must lead to the same packaged asset as the plain path.
  again.open(QStringLiteral("./assets/sounds/turn_left.mp3"));
  again.play();
  ASSERT_TRUE(QTest::qWaitFor([&] { return again.isPlaying(); }, 10000));
  again.release();
  EXPECT_FALSE(again.isPlaying());
  again.play();  // a released player stays silent
  EXPECT_FALSE(again.isPlaying());
}

TEST(QtSoundPlayer, AMissingSoundNeverPlays) {
  QtSoundPlayer player;
  player.open(QStringLiteral("assets/sounds/nothing_here.mp3"));
  player.play();
  // Gives the event loop time in which a late start would show up.
  QTest::qWait(50);
  EXPECT_FALSE(player.isPlaying());
}

TEST(FakeSoundPlayers, RecordsEveryCallAndPlaysUntilFinished) {
  {
    // From here to the end of the block, SoundPlayer::create() returns fakes that report to this
    // object.
    FakeSoundPlayers fakes;
    auto first = SoundPlayer::create();
    first->open(QStringLiteral("assets/sounds/intro.mp3"));
    first->setVolume(1);
    first->play();
    EXPECT_TRUE(first->isPlaying());
    auto second = SoundPlayer::create();
    second->play();  // nothing opened: nothing plays
    EXPECT_FALSE(second->isPlaying());
    first->release();
    EXPECT_FALSE(first->isPlaying());
    using C = FakeSoundPlayers::Call;
    // The first number is the player's index in order of creation. The second player's play is
    // recorded although it had nothing to play, so the calls show what was asked for and played()
    // what was really started.
    EXPECT_EQ(fakes.calls(), (std::vector<C>{{0, "open", "assets/sounds/intro.mp3"}, {0, "volume", "1"}, {0, "play", ""},
                                             {1, "play", ""}, {0, "release", ""}}));
    EXPECT_EQ(fakes.played(), QStringList{QStringLiteral("assets/sounds/intro.mp3")});
    EXPECT_EQ(fakes.created(), 2);

    auto third = SoundPlayer::create();
    third->open(QStringLiteral("assets/sounds/cover.mp3"));
    third->play();
    EXPECT_TRUE(fakes.isPlaying());
    // Fakes don't end by themselves, so a test decides when the sound is over.
    fakes.finishAll();
    EXPECT_FALSE(third->isPlaying());
  }
  // Without the fakes the default player is back.
  EXPECT_NE(dynamic_cast<QtSoundPlayer*>(SoundPlayer::create().get()), nullptr);
}

}  // namespace
