/*
 * Turns changes of game state into sounds by comparing each frame with the one before. The
 * components only read the chain and the monitor, so the flow code needs no calls into them.
 */
#include "content/sound_cues.h"

#include "assembly/CarCompositor.h"
#include "assembly/CarDecompositor.h"
#include "content/audio_content.h"
#include "flow/GameMonitor.h"
#include "toolkit/AudioManager.h"
#include "toolkit/REnum.h"

namespace sound_cues {

namespace {
// The enum value's name is the key the audio manager plays by.
void Play(AudioManager::Sounds sound) {
    if (AudioManager* audio = AudioManager::Instance()) audio->Play(REnum::Name(sound));
}

// A car without a decompositor counts as having no parts.
int SwitchedOnParts(const CarCompositor& car) {
    CarDecompositor* decompositor = car.Decompositor();
    return decompositor ? decompositor->SwitchedOnPartCount() : 0;
}
}  // namespace

void PlayClick() {
    if (AudioManager* audio = AudioManager::Instance()) audio->Play(kClickSound);
}

void ChainSounds::OnStart() {
    // Counting here keeps the parts and cars present at the start silent.
    car_ = GetComponent<CarCompositor>();
    if (const CarCompositor* car = car_.Get()) {
        parts_ = SwitchedOnParts(*car);
        trailingCars_ = car->NextCarsCount();
    }
}

void ChainSounds::OnFrame() {
    const CarCompositor* car = car_.Get();
    if (!car) return;
    int parts = SwitchedOnParts(*car);
    int trailingCars = car->NextCarsCount();
    // A new car outsings the part that made it; a hit that costs several parts is one knock.
    if (trailingCars > trailingCars_) {
        Play(AudioManager::Sounds::SuperJump);
    } else if (parts > parts_) {
        Play(AudioManager::Sounds::Success);
    }
    // Separate from the test above: a car joining while parts drop plays both sounds.
    if (parts < parts_) Play(AudioManager::Sounds::Jump);
    parts_ = parts;
    trailingCars_ = trailingCars;
}

void OutcomeSounds::OnFrame() {
    GameMonitor* monitor = GameMonitor::Instance();
    bool ended = monitor && monitor->IsGameEnded();
    if (ended && !ended_) Play(monitor->IsGameWinned() ? AudioManager::Sounds::Win : AudioManager::Sounds::Fail);
    // Follows the monitor back to false, so a later ending sounds again.
    ended_ = ended;
}

}  // namespace sound_cues
