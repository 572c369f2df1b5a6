#pragma once

#include <QPointer>

#include "platform/sound_player.h"

class QAudioOutput;
class QMediaPlayer;

// The sound player over Qt Multimedia (GStreamer here: MP3 needs its "good" plugins). Without
// an output device the sound still runs for its length, so playing ends as on a phone.
class QtSoundPlayer : public SoundPlayer {
  Q_OBJECT
 public:
  QtSoundPlayer();
  ~QtSoundPlayer() override;

  void open(const QString& assetKey) override;
  void setVolume(double volume) override;
  void play() override;
  bool isPlaying() const override;
  void release() override;

 private:
  QPointer<QMediaPlayer> player_;
  QPointer<QAudioOutput> output_;
  bool failed_ = false;
};
