#include "platform/sound_player.h"

#include "platform/qt_sound_player.h"

namespace {
SoundPlayer::Factory& factorySlot() {
  static SoundPlayer::Factory factory;
  return factory;
}
}  // namespace

std::unique_ptr<SoundPlayer> SoundPlayer::create() {
  if (const Factory& factory = factorySlot()) return factory();
  return std::make_unique<QtSoundPlayer>();
}

void SoundPlayer::setFactory(Factory factory) { factorySlot() = std::move(factory); }
