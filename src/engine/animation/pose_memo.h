// Poses sampled at one moment of a clip, kept for the next animator that samples the same
// clip at the very same moment. Animators step their clocks by the same frame time from the
// moment they enter a state, so a car that joins the chain later walks through the very clip
// times the first one did; the sines, angles and rotations of a pose are then worked out once.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/animation.h"

class PoseMemo {
public:
    // Clips with more bones than this are sampled afresh every time.
    static constexpr size_t kMaxBones = 6;

    struct Entry {
        SharedClip clip;  // held, so that its address names no other clip while kept
        std::array<SampledChannel, kMaxBones> channels;
    };

    // The kept pose of `clip` at that clip time and weight, or null.
    const Entry* Find(const AnimationClip* clip, float time, float weight) const {
        if (keys_.empty()) return nullptr;
        const size_t slot = Slot(clip, Bits(time), Bits(weight));
        const Key& k = keys_[slot];
        return k.clip == clip && k.time == Bits(time) && k.weight == Bits(weight) ? &entries_[slot] : nullptr;
    }
    // The slot to fill for that moment, after the one it held is forgotten.
    Entry& Claim(const SharedClip& clip, float time, float weight) {
        if (keys_.empty()) {
            keys_.resize(kSlots);
            entries_.resize(kSlots);
        }
        const size_t slot = Slot(clip.get(), Bits(time), Bits(weight));
        keys_[slot] = {clip.get(), Bits(time), Bits(weight)};
        Entry& e = entries_[slot];
        if (e.clip != clip) e.clip = clip;
        return e;
    }

private:
    // Enough for the clip times the game's animators go through in a level: a car entered at the
    // start is still well inside it when the last trailing car joins.
    static constexpr int kSlotBits = 13;
    static constexpr size_t kSlots = size_t{1} << kSlotBits;
    static uint32_t Bits(float v) {
        uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    }
    static size_t Slot(const AnimationClip* clip, uint32_t time, uint32_t weight) {
        uint64_t h = reinterpret_cast<uintptr_t>(clip) ^ (static_cast<uint64_t>(time) << 32 | weight);
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        return static_cast<size_t>(h >> (64 - kSlotBits));
    }
    // The keys apart from the poses: a lookup, hit or miss, reads one small line.
    struct Key {
        const AnimationClip* clip = nullptr;
        uint32_t time = 0, weight = 0;
    };
    std::vector<Key> keys_;
    std::vector<Entry> entries_;
};
