// Where the player hears the game: the scenes bind the sound table's effects to the moments they
// belong to, since the game's own code plays only the theme. Every cue goes through the audio
// manager, so the player's sound switch silences them all, and none of them draws a random number.
#pragma once

#include "platform/object.h"
#include "platform/scene_object.h"

class CarCompositor;

namespace sound_cues {

// The soft click of a button or a switch, through the audio manager; nothing without one.
void PlayClick();

// On the main car: a pickup's parts switching on, a part knocked off and a trailing car joining
// the chain, read from the chain as it stands at the end of each frame.
class ChainSounds : public Behaviour {
protected:
    void OnStart() override;
    void OnFrame() override;

private:
    Ref<CarCompositor> car_;
    int parts_ = 0;
    int trailingCars_ = 0;
};

// Beside the game monitor: the win and the fail, once each as the level ends.
class OutcomeSounds : public Behaviour {
protected:
    void OnFrame() override;

private:
    bool ended_ = false;
};

}  // namespace sound_cues
