#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "platform/sound_player.h"

// Stands in for the sound players while it lives: every player made records its calls here,
// and a played sound goes on "playing" until the test ends it. Puts the default factory back
// when destroyed.
class FakeSoundPlayers {
 public:
  struct Call {
    int player;        // 0 for the first player made
    QString name;      // "open", "volume", "play", "release"
    QString argument;  // asset key for open, volume as text ("1", "0")
    bool operator==(const Call&) const = default;
  };

  FakeSoundPlayers();
  ~FakeSoundPlayers();
  FakeSoundPlayers(const FakeSoundPlayers&) = delete;
  FakeSoundPlayers& operator=(const FakeSoundPlayers&) = delete;

  const std::vector<Call>& calls() const;
  // Asset keys of the sounds that started playing, in order.
  QStringList played() const;
  int created() const;
  // Whether the newest player reports playing now.
  bool isPlaying() const;
  // Ends the sound of every player (as when the prompt is over).
  void finishAll();
  void clear();

  // What the players share with this record (defined in the .cpp).
  struct Journal;

 private:
  std::shared_ptr<Journal> journal_;
};
