#include "platform/qt_sound_player.h"

#include <QAudioOutput>
#include <QFile>
#include <QMediaPlayer>
#include <QUrl>

#include "platform/base/assets.h"
#include "platform/base/log.h"

QtSoundPlayer::QtSoundPlayer() {
  player_ = new QMediaPlayer(this);
  output_ = new QAudioOutput(player_);
  player_->setAudioOutput(output_);
  // A sound that cannot be decoded stops the player; it then reports not playing.
  connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& message) {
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
  player_->stop();
  delete player_.data();  // its output goes with it
}
