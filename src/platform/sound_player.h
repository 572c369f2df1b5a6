#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// A player for one sound packaged with the module ("assets/sounds/intro.mp3"). Opening and
// playing go on in the background; failures (an asset that is missing or cannot be decoded,
// no output device) are never reported: the player then simply does not play.
class SoundPlayer : public QObject {
  Q_OBJECT
 public:
  ~SoundPlayer() override = default;

  virtual void open(const QString& assetKey) = 0;
  // 0 (silent) to 1 (full).
  virtual void setVolume(double volume) = 0;
  virtual void play() = 0;
  virtual bool isPlaying() const = 0;
  // Stops and frees the sound; afterwards the player neither plays nor reports playing.
  virtual void release() = 0;

  using Factory = std::function<std::unique_ptr<SoundPlayer>()>;
  // A new player from the factory in use (by default the Qt Multimedia one).
  static std::unique_ptr<SoundPlayer> create();
  // Empty: back to the default. Tests install fakes through it.
  static void setFactory(Factory factory);
};
