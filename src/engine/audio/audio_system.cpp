/*
 * Plays sounds on two clocks. Each frame the system moves its sources on by unscaled time, which
 * decides when a sound wraps or ends, whether or not a mixer runs. The mixer keeps a finer read
 * position of its own per source and takes the source's time only when a voice is new or the play
 * count has changed. Clips supply the samples, made on first read if they came with a function.
 */
#include "engine/audio/audio_system.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"

// ---- clips and sources ----

AudioClip::AudioClip(std::string name, int sampleRate, std::vector<float> samples)
    : name_(std::move(name)),
      sampleRate_(sampleRate > 0 ? sampleRate : 1),
      sampleCount_(samples.size()),
      samples_(std::move(samples)) {}

// The count is given up front, so length and playback time can be worked out without running the
// function.
AudioClip::AudioClip(std::string name, int sampleRate, size_t sampleCount, std::function<std::vector<float>()> synthesise)
    : name_(std::move(name)),
      sampleRate_(sampleRate > 0 ? sampleRate : 1),
      sampleCount_(sampleCount),
      synthesise_(std::move(synthesise)) {}

const std::vector<float>& AudioClip::Samples() const {
    if (synthesise_) {
        // Later calls, from other threads too, wait for the first to finish and then share its
        // samples.
        std::call_once(synthesised_, [this] {
            samples_ = synthesise_();
            // The length was promised before the samples were made; it is what the clip plays.
            samples_.resize(sampleCount_, 0.0f);
        });
    }
    return samples_;
}

float AudioClip::Length() const { return static_cast<float>(sampleCount_) / static_cast<float>(sampleRate_); }

void AudioSource::EngineCreated() { Engine::Current().System<AudioSystem>().Add(*this); }

void AudioSource::EngineActivated(bool active) {
    if (!active) {
        // A switched-off object falls silent, as a player would expect.
        Stop();
        return;
    }
    // Only the first activation starts the sound; switching the object off and on again does not
    // replay it.
    if (playOnStart && !playedOnStart_) {
        playedOnStart_ = true;
        Play();
    }
}

void AudioSource::Play() {
    time_ = 0;
    loops_ = 0;
    // Counted even when already playing, since the mixer restarts its voice on a changed count.
    ++playCount_;
    playing_ = clip && clip->SampleCount() > 0;
}

void AudioSource::Stop() {
    playing_ = false;
    time_ = 0;
}

void AudioSource::Advance(float dt) {
    if (!playing_) return;
    if (!clip || clip->SampleCount() == 0) {
        playing_ = false;
        return;
    }
    // Written as negations so that NaN stops here too.
    if (!(dt > 0.0f) || !(pitch > 0.0f)) return;
    float length = clip->Length();
    time_ += dt * pitch;
    if (time_ < length) return;
    if (loop) {
        // A long step may pass several ends: at length 0.5, a time of 1.3 gives 2 wraps and leaves
        // 0.3.
        int wraps = static_cast<int>(time_ / length);
        loops_ += wraps;
        time_ -= static_cast<float>(wraps) * length;
    } else {
        playing_ = false;
        time_ = 0;
    }
}

// ---- system ----

void AudioSystem::LateFrame(float /*scaledDelta*/, float unscaledDelta) {
    std::erase_if(sources_, [](const Ref<AudioSource>& r) { return !r; });
    away = !Engine::Current().GetInput().hasFocus;
    for (const auto& ref : sources_) {
        AudioSource* s = ref.Get();
        if (s && !s->IsPendingRemoval()) s->Advance(unscaledDelta);
    }
}

void AudioListener::SetMuted(bool muted) { Engine::Current().System<AudioSystem>().muted = muted; }
bool AudioListener::Muted() { return Engine::Current().System<AudioSystem>().muted; }

// ---- mixer ----

void AudioMixer::Mix(const AudioSystem& system, float* stereo, int frames) {
    std::fill(stereo, stereo + static_cast<size_t>(frames) * 2, 0.0f);
    for (auto& [id, voice] : voices_) voice.seen = false;

    // Silence is a zero gain, not a skipped mix, so voices keep moving and return further along.
    const float master = system.muted || system.away ? 0.0f : std::clamp(system.masterVolume, 0.0f, 1.0f);
    system.ForEachAudible([&](const AudioSource& source) {
        Voice& voice = voices_[source.InstanceId()];
        voice.seen = true;
        const AudioClip& clip = *source.clip;
        if (voice.playCount != source.PlayCount()) {
            voice.playCount = source.PlayCount();
            voice.position = static_cast<double>(source.Time()) * clip.SampleRate();
            voice.finished = false;
        }
        if (voice.finished || source.mute || !(source.pitch > 0.0f)) return;
        const float gain = std::clamp(source.volume, 0.0f, 1.0f) * master;
        const std::vector<float>& samples = clip.Samples();
        const double count = static_cast<double>(samples.size());
        // Clip samples per output frame: pitch 1 with a 22050 Hz clip at 44100 Hz output gives
        // 0.5.
        const double step = static_cast<double>(source.pitch) * clip.SampleRate() / outputRate_;
        for (int i = 0; i < frames; ++i) {
            if (voice.position >= count) {
                if (!source.loop) {
                    voice.finished = true;
                    break;
                }
                // Keeps the overshoot, so the loop has no jump: 100.5 of 100 becomes 0.5.
                voice.position = std::fmod(voice.position, count);
            }
            auto index = static_cast<size_t>(voice.position);
            double frac = voice.position - static_cast<double>(index);
            // The last sample blends into the first when looping, otherwise into itself.
            size_t next = index + 1 < samples.size() ? index + 1 : (source.loop ? 0 : index);
            float value = static_cast<float>(samples[index] * (1.0 - frac) + samples[next] * frac) * gain;
            stereo[2 * i] += value;
            stereo[2 * i + 1] += value;
            voice.position += step;
        }
    });
    // Voices not visited in this mix are dropped; a source heard again later starts from its own
    // time.
    std::erase_if(voices_, [](const auto& entry) { return !entry.second.seen; });
    // A gentle limit, so several loud sounds at once do not crack.
    for (int i = 0; i < frames * 2; ++i) stereo[i] = std::tanh(stereo[i]);
}
