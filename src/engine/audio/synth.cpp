#include <cmath>
#include <cstdint>
#include <functional>
#include <map>

#include "platform/audio.h"
#include "platform/math.h"

namespace {
constexpr float kRate = static_cast<float>(Synth::kSampleRate);
constexpr float kTwoPi = 2.0f * math::kPi;

enum class Wave { Sine, Triangle, Square, Saw };

float Oscillate(Wave wave, float phase) {  // phase in cycles
    float p = phase - std::floor(phase);
    switch (wave) {
    case Wave::Sine: return std::sin(kTwoPi * p);
    case Wave::Triangle: return 4.0f * std::fabs(p - 0.5f) - 1.0f;
    case Wave::Square: return p < 0.5f ? 0.7f : -0.7f;  // softened: squares are loud
    case Wave::Saw: return 2.0f * p - 1.0f;
    }
    return 0.0f;
}

float NoteHz(int midi) { return 440.0f * std::pow(2.0f, (static_cast<float>(midi) - 69.0f) / 12.0f); }

// Attack, decay to sustain, release at the end of the note.
float Envelope(float t, float length, float attack, float decay, float sustain, float release) {
    if (t < 0 || t >= length) return 0.0f;
    float level = t < attack ? t / attack : (t < attack + decay ? 1.0f - (1.0f - sustain) * (t - attack) / decay : sustain);
    float tail = length - t;
    if (tail < release) level *= tail / release;
    return level;
}

struct Buffer {
    static size_t SamplesIn(float seconds) { return static_cast<size_t>(seconds * kRate); }
    std::vector<float> samples;
    explicit Buffer(float seconds) : samples(SamplesIn(seconds), 0.0f) {}
    // Adds a note with a smooth envelope; `bend` slides the pitch by that many semitones over the note.
    void Note(float start, float length, int midi, Wave wave, float gain, float bend = 0.0f, float vibrato = 0.0f) {
        double phase = 0;
        auto first = static_cast<size_t>(start * kRate);
        auto count = static_cast<size_t>(length * kRate);
        for (size_t i = 0; i < count && first + i < samples.size(); ++i) {
            float t = static_cast<float>(i) / kRate;
            float semis = bend * (t / length) + vibrato * std::sin(kTwoPi * 6.0f * t);
            float hz = NoteHz(midi) * std::pow(2.0f, semis / 12.0f);
            phase += hz / kRate;
            float env = Envelope(t, length, 0.008f, length * 0.3f, 0.6f, std::min(0.05f, length * 0.3f));
            samples[first + i] += Oscillate(wave, static_cast<float>(phase)) * env * gain;
        }
    }
    // A frequency sweep from `fromHz` to `toHz`, fading out.
    void Sweep(float start, float length, float fromHz, float toHz, Wave wave, float gain) {
        double phase = 0;
        auto first = static_cast<size_t>(start * kRate);
        auto count = static_cast<size_t>(length * kRate);
        for (size_t i = 0; i < count && first + i < samples.size(); ++i) {
            float k = static_cast<float>(i) / static_cast<float>(count);
            float hz = fromHz * std::pow(toHz / fromHz, k);
            phase += hz / kRate;
            float env = std::min(1.0f, k * 40.0f) * (1.0f - k) * (1.0f - k);
            samples[first + i] += Oscillate(wave, static_cast<float>(phase)) * env * gain;
        }
    }
    // Percussion: a falling sine thump (kick) or a short burst of noise (hat), from a fixed seed.
    void Kick(float start, float gain) { Sweep(start, 0.16f, 150.0f, 45.0f, Wave::Sine, gain); }
    void Hat(float start, float gain, uint32_t& noise) {
        auto first = static_cast<size_t>(start * kRate);
        auto count = static_cast<size_t>(0.04f * kRate);
        for (size_t i = 0; i < count && first + i < samples.size(); ++i) {
            noise = noise * 1664525u + 1013904223u;
            float white = static_cast<float>(noise >> 8) / 8388607.5f - 1.0f;
            float env = 1.0f - static_cast<float>(i) / static_cast<float>(count);
            samples[first + i] += white * env * env * gain;
        }
    }
    std::vector<float> Finish(float peak) {
        float loudest = 0;
        for (float s : samples) loudest = std::max(loudest, std::fabs(s));
        if (loudest > 0) {
            for (float& s : samples) s *= peak / loudest;
        }
        return std::move(samples);
    }
};

// The theme: four bars at 120 beats a minute over C - Am - F - G, a bouncy lead over a
// plucked bass with kick and hats. The last beat leads back into the first, so it loops.
constexpr float kThemeBeat = 0.5f;

void ComposeTheme(Buffer& b) {
    constexpr float beat = kThemeBeat;
    const int roots[4] = {48, 45, 41, 43};  // C3 A2 F2 G2
    // Lead: eight eighth notes a bar, -1 a rest.
    const int lead[4][8] = {
        {72, 76, 79, 76, 77, 76, 74, 72},
        {69, 72, 76, 72, 74, 72, 71, -1},
        {69, 72, 77, 81, 79, 77, 76, 74},
        {71, 74, 79, 74, 77, 76, 74, 71},
    };
    uint32_t noise = 12345u;
    for (int bar = 0; bar < 4; ++bar) {
        float barStart = static_cast<float>(bar) * 4 * beat;
        for (int i = 0; i < 8; ++i) {
            float t = barStart + static_cast<float>(i) * beat / 2;
            if (lead[bar][i] >= 0) b.Note(t, beat / 2 * 0.9f, lead[bar][i], Wave::Square, 0.22f);
            b.Note(t, beat / 2 * 0.8f, roots[bar] + (i % 2 ? 12 : 0), Wave::Triangle, 0.35f);
            b.Hat(t + beat / 4, 0.08f, noise);
        }
        for (int k = 0; k < 4; ++k) {
            float t = barStart + static_cast<float>(k) * beat;
            if (k % 2 == 0) b.Kick(t, 0.5f);
            // A soft chord pad under the lead: root, third and fifth an octave up.
            int third = (bar == 1) ? 3 : 4;
            b.Note(t, beat * 0.95f, roots[bar] + 12, Wave::Sine, 0.08f);
            b.Note(t, beat * 0.95f, roots[bar] + 12 + third, Wave::Sine, 0.06f);
            b.Note(t, beat * 0.95f, roots[bar] + 19, Wave::Sine, 0.06f);
        }
    }
}

void ComposeSuccess(Buffer& b) {
    const int notes[4] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i) {
        b.Note(0.07f * static_cast<float>(i), 0.16f, notes[i], Wave::Triangle, 0.6f);
        b.Note(0.07f * static_cast<float>(i), 0.12f, notes[i] + 12, Wave::Square, 0.15f);
    }
}

void ComposeWin(Buffer& b) {
    const int notes[4] = {67, 72, 76, 79};
    for (int i = 0; i < 4; ++i) b.Note(0.12f * static_cast<float>(i), 0.14f, notes[i], Wave::Square, 0.4f);
    b.Note(0.48f, 0.8f, 84, Wave::Square, 0.4f, 0.0f, 0.2f);
    b.Note(0.48f, 0.8f, 76, Wave::Triangle, 0.4f);
    b.Note(0.48f, 0.8f, 72, Wave::Triangle, 0.3f);
}

void ComposeJump(Buffer& b) {
    b.Sweep(0.0f, 0.2f, 300.0f, 750.0f, Wave::Triangle, 0.8f);
}

void ComposeSuperJump(Buffer& b) {
    b.Sweep(0.0f, 0.38f, 250.0f, 1200.0f, Wave::Triangle, 0.8f);
    b.Sweep(0.05f, 0.3f, 500.0f, 2400.0f, Wave::Square, 0.15f);
    b.Note(0.3f, 0.18f, 96, Wave::Sine, 0.3f);
}

void ComposeFail(Buffer& b) {
    const int notes[3] = {67, 66, 65};
    for (int i = 0; i < 3; ++i) b.Note(0.25f * static_cast<float>(i), 0.24f, notes[i], Wave::Saw, 0.35f);
    b.Note(0.75f, 0.6f, 64, Wave::Saw, 0.35f, -1.0f, 0.3f);
}

// A few milliseconds of a falling sine: heard as a tap, not as a note.
void ComposeClick(Buffer& b) {
    b.Sweep(0.0f, 0.03f, 1600.0f, 700.0f, Wave::Sine, 0.6f);
}

// What a clip is made of: its length and loudness, and the notes that fill it.
struct Recipe {
    const char* name;
    float seconds;
    float peak;
    void (*compose)(Buffer&);
};

// Made once, on first use, and shared from then on. The samples are synthesised the first
// time anything reads them, so a run that plays no sound never works them out.
SharedAudioClip Cached(const Recipe& recipe, SharedAudioClip& slot) {
    if (!slot) {
        slot = std::make_shared<AudioClip>(recipe.name, Synth::kSampleRate, Buffer::SamplesIn(recipe.seconds), [&recipe] {
            Buffer b(recipe.seconds);
            recipe.compose(b);
            return b.Finish(recipe.peak);
        });
    }
    return slot;
}

constexpr Recipe kTheme{"Theme", 16 * kThemeBeat, 0.7f, ComposeTheme};
constexpr Recipe kSuccess{"Success", 0.45f, 0.8f, ComposeSuccess};
constexpr Recipe kWin{"Win", 1.3f, 0.8f, ComposeWin};
constexpr Recipe kJump{"Jump", 0.22f, 0.8f, ComposeJump};
constexpr Recipe kSuperJump{"SuperJump", 0.5f, 0.8f, ComposeSuperJump};
constexpr Recipe kFail{"Fail", 1.4f, 0.7f, ComposeFail};
constexpr Recipe kClick{"Click", 0.035f, 0.45f, ComposeClick};
}  // namespace

namespace Synth {
SharedAudioClip Theme() { static SharedAudioClip c; return Cached(kTheme, c); }
SharedAudioClip Success() { static SharedAudioClip c; return Cached(kSuccess, c); }
SharedAudioClip Win() { static SharedAudioClip c; return Cached(kWin, c); }
SharedAudioClip Jump() { static SharedAudioClip c; return Cached(kJump, c); }
SharedAudioClip SuperJump() { static SharedAudioClip c; return Cached(kSuperJump, c); }
SharedAudioClip Fail() { static SharedAudioClip c; return Cached(kFail, c); }
SharedAudioClip Click() { static SharedAudioClip c; return Cached(kClick, c); }

SharedAudioClip ByName(const std::string& name) {
    static const std::pair<const char*, SharedAudioClip (*)()> table[] = {
        {"Theme", Theme}, {"Success", Success}, {"Win", Win}, {"Jump", Jump}, {"SuperJump", SuperJump}, {"Fail", Fail},
        {"Click", Click},
    };
    // Clips never change once made, and each scene load asks for the whole table again: make
    // each one once.
    static std::map<std::string, SharedAudioClip> made;
    if (auto it = made.find(name); it != made.end()) return it->second;
    for (const auto& [n, make] : table) {
        if (name == n) return made[name] = make();
    }
    return nullptr;
}
}  // namespace Synth
