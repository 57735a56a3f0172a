// Keeps the audio sources of one engine and moves what is playing on each frame. A mixer reads
// them to produce samples for a backend; without one they advance in silence.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/engine_system.h"
#include "platform/audio.h"
#include "platform/object.h"

class AudioSystem : public EngineSystem {
public:
    int Order() const override { return 60; }
    void LateFrame(float scaledDelta, float unscaledDelta) override;
    void Add(AudioSource& source) { sources_.emplace_back(&source); }

    // Sources that are playing and may be heard (active objects, not being removed).
    template <class F> void ForEachAudible(F&& visit) const {
        for (const auto& ref : sources_) {
            AudioSource* s = ref.Get();
            if (s && s->IsPlaying() && !s->IsPendingRemoval() && s->Owner().ActiveInHierarchy()) visit(*s);
        }
    }

    float masterVolume = 1.0f;
    bool muted = false;
    // The window lost the player's attention: nothing is heard until it has it again, whatever
    // the game's own sound switch says.
    bool away = false;

private:
    std::vector<Ref<AudioSource>> sources_;
};

// Mixes the audible sources into interleaved stereo floats at the output's rate. Each voice
// keeps its own read position, started afresh on every Play, so the output is continuous
// however the frames fall against the device's buffers. Main thread only.
class AudioMixer {
public:
    explicit AudioMixer(int outputRate) : outputRate_(outputRate) {}
    void Mix(const AudioSystem& system, float* stereo, int frames);
    int OutputRate() const { return outputRate_; }

private:
    struct Voice {
        unsigned playCount = 0;
        double position = 0;  // in clip samples
        bool finished = false;
        bool seen = false;
    };
    int outputRate_;
    std::unordered_map<unsigned long long, Voice> voices_;
};
