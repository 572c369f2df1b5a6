#include "platform/fake_sound_player.h"

struct FakeSoundPlayers::Journal {
  std::vector<Call> calls;
  QStringList played;
  std::vector<bool> playing;  // per player
  int created = 0;
};

namespace {

class FakeSoundPlayer : public SoundPlayer {
 public:
  FakeSoundPlayer(std::shared_ptr<FakeSoundPlayers::Journal> journal, int index)
      : journal_(std::move(journal)), index_(index) {}

  void open(const QString& assetKey) override {
    asset_ = assetKey;
    record(QStringLiteral("open"), assetKey);
  }
  void setVolume(double volume) override { record(QStringLiteral("volume"), QString::number(volume)); }
  void play() override {
    record(QStringLiteral("play"), QString());
    if (released_ || asset_.isEmpty()) return;
    journal_->playing[index_] = true;
    journal_->played.append(asset_);
  }
  bool isPlaying() const override { return !released_ && journal_->playing[index_]; }
  void release() override {
    record(QStringLiteral("release"), QString());
    released_ = true;
    journal_->playing[index_] = false;
  }

 private:
  void record(const QString& name, const QString& argument) { journal_->calls.push_back({index_, name, argument}); }

  std::shared_ptr<FakeSoundPlayers::Journal> journal_;
  int index_;
  QString asset_;
  bool released_ = false;
};

}  // namespace

FakeSoundPlayers::FakeSoundPlayers() : journal_(std::make_shared<Journal>()) {
  std::weak_ptr<Journal> weak = journal_;
  SoundPlayer::setFactory([weak]() -> std::unique_ptr<SoundPlayer> {
    auto journal = weak.lock();
    if (!journal) journal = std::make_shared<Journal>();
    journal->playing.push_back(false);
    return std::make_unique<FakeSoundPlayer>(journal, journal->created++);
  });
}

FakeSoundPlayers::~FakeSoundPlayers() { SoundPlayer::setFactory({}); }

const std::vector<FakeSoundPlayers::Call>& FakeSoundPlayers::calls() const { return journal_->calls; }
QStringList FakeSoundPlayers::played() const { return journal_->played; }
int FakeSoundPlayers::created() const { return journal_->created; }
bool FakeSoundPlayers::isPlaying() const { return !journal_->playing.empty() && journal_->playing.back(); }

void FakeSoundPlayers::finishAll() {
  for (size_t i = 0; i < journal_->playing.size(); ++i) journal_->playing[i] = false;
}

void FakeSoundPlayers::clear() {
  journal_->calls.clear();
  journal_->played.clear();
}
