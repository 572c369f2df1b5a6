#pragma once

#include <QMetaObject>
#include <QPointer>

#include "platform/sound_player.h"

class QAudioOutput;
class QMediaPlayer;

// The sound player over Qt Multimedia (GStreamer here: MP3 needs its "good" plugins). Without
// an output device a sound still runs for its length, so playing ends as on a phone. Making a
// media player and joining it to the audio output takes tens of milliseconds, so released
// players go back to a pool of the process and the next player takes one from there.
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
  QMetaObject::Connection errors_;
  bool failed_ = false;
};
