// Sound: clips made in code at start, and audio sources on scene objects that play them.
// The engine keeps what is playing and how far it has got, in unscaled time (music plays on
// through a pause); a backend, when there is one, mixes and outputs it. With no backend or no
// sound device everything runs the same, silently.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/scene_object.h"

// Mono samples from -1 to 1 at a fixed rate. Immutable once made, so sources share it freely.
class AudioClip {
public:
    AudioClip(std::string name, int sampleRate, std::vector<float> samples);
    // A clip of known length whose samples are worked out when first read (a synthesised sound
    // costs nothing until something mixes it). `synthesise` gives `sampleCount` samples.
    AudioClip(std::string name, int sampleRate, size_t sampleCount, std::function<std::vector<float>()> synthesise);
    const std::string& Name() const { return name_; }
    int SampleRate() const { return sampleRate_; }
    const std::vector<float>& Samples() const;
    int SampleCount() const { return static_cast<int>(sampleCount_); }
    float Length() const;  // seconds

private:
    std::string name_;
    int sampleRate_;
    size_t sampleCount_;
    std::function<std::vector<float>()> synthesise_;
    mutable std::once_flag synthesised_;
    mutable std::vector<float> samples_;
};
using SharedAudioClip = std::shared_ptr<const AudioClip>;

class AudioSource : public Component {
public:
    SharedAudioClip clip;
    float volume = 1.0f;  // 0 to 1; the mixer clamps
    float pitch = 1.0f;   // playback speed and pitch together; 0 or less holds the sound still
    bool loop = false;
    bool mute = false;
    bool playOnStart = false;  // play as soon as the object is first switched on

    // From the start of the clip, even if it was playing. No clip: nothing plays.
    void Play();
    void Stop();
    bool IsPlaying() const { return playing_; }
    // Seconds into the clip.
    float Time() const { return time_; }
    // How many times a looping clip has wrapped round since Play.
    int LoopCount() const { return loops_; }
    // Bumped by every Play, so a mixer knows to start its read position afresh.
    unsigned PlayCount() const { return playCount_; }

    // Moves the play position on; the engine calls it once a frame with unscaled time.
    void Advance(float dt);

protected:
    void EngineCreated() override;
    void EngineActivated(bool active) override;

private:
    bool playing_ = false;
    bool playedOnStart_ = false;
    float time_ = 0;
    int loops_ = 0;
    unsigned playCount_ = 0;
};

// Everything the game plays, at once: what the player's sound switch turns off. While muted the
// sources play on unheard, so the music is where it would be when the sound comes back.
class AudioListener {
public:
    static void SetMuted(bool muted);
    static bool Muted();
};

// The game's sounds, synthesised: short envelopes over simple waves, the same on every run.
namespace Synth {
constexpr int kSampleRate = 22050;
SharedAudioClip Theme();      // the looping tune, a few bars long
SharedAudioClip Success();    // a bright rising arpeggio
SharedAudioClip Win();        // a little fanfare
SharedAudioClip Jump();       // an upward swoop
SharedAudioClip SuperJump();  // a longer, higher swoop with a sparkle
SharedAudioClip Fail();       // a falling "wah-wah"
SharedAudioClip Click();      // a soft tick for buttons
// One of the above by its name ("Theme", "Success", …); none for any other name.
SharedAudioClip ByName(const std::string& name);
}  // namespace Synth
