/*
 * Plays one sound at a time on a media player borrowed from a shared idle list. The constructor
 * takes a player, open gives it a source, and release or the destructor hands it back; after that
 * the other methods do nothing.
 */
#include "platform/qt_sound_player.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QFile>
#include <QMediaPlayer>
#include <QUrl>
#include <vector>

#include "platform/base/assets.h"
#include "platform/base/log.h"

namespace {

// Media players not in use, each joined to its audio output; they live until the application goes.
std::vector<QPointer<QMediaPlayer>>& idlePlayers() {
  static std::vector<QPointer<QMediaPlayer>> idle;
  return idle;
}

// Entries whose player has been deleted are dropped on the way. A new player is made only when
// none is left.
QMediaPlayer* takePlayer() {
  auto& idle = idlePlayers();
  while (!idle.empty()) {
    QPointer<QMediaPlayer> player = idle.back();
    idle.pop_back();
    if (player) return player;
  }
  auto* player = new QMediaPlayer(QCoreApplication::instance());
  player->setAudioOutput(new QAudioOutput(player));
  return player;
}

void givePlayerBack(QMediaPlayer* player) {
  player->stop();
  player->setSource(QUrl());
  idlePlayers().push_back(player);
}

}  // namespace

QtSoundPlayer::QtSoundPlayer() {
  player_ = takePlayer();
  output_ = player_->audioOutput();
  // A sound that cannot be decoded stops the player; it then reports not playing.
  errors_ = connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& message) {
    failed_ = true;
    Log::write(QStringLiteral("Sound failed: ") + message);
  });
}

QtSoundPlayer::~QtSoundPlayer() { release(); }

void QtSoundPlayer::open(const QString& assetKey) {
  if (!player_) return;
  const QString resource = Assets::resourcePath(assetKey);
  if (!QFile::exists(resource)) {
    failed_ = true;
    Log::write(QStringLiteral("Sound not found: ") + assetKey);
    return;
  }
  failed_ = false;
  // Qt names a resource ":/x" as a file but "qrc:/x" as a URL, hence the prefix.
  player_->setSource(QUrl(QStringLiteral("qrc") + resource));
}

void QtSoundPlayer::setVolume(double volume) {
  if (output_) output_->setVolume(float(qBound(0.0, volume, 1.0)));
}

void QtSoundPlayer::play() {
  if (player_ && !failed_) player_->play();
}

bool QtSoundPlayer::isPlaying() const {
  return player_ && !failed_ && player_->playbackState() == QMediaPlayer::PlayingState;
}

void QtSoundPlayer::release() {
  if (!player_) return;
  // The player lives on and may serve another sound, whose errors must not mark this one as
  // failed. The volume is reset for the same reason.
  disconnect(errors_);
  if (output_) output_->setVolume(1);
  givePlayerBack(player_);
  player_ = nullptr;
  output_ = nullptr;
}
