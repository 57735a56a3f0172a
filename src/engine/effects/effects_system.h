// Runs the particle effects and trails of one engine: it keeps a weak handle to each, advances
// them after the routines of every frame and removes finished effects that asked for it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/engine_system.h"
#include "platform/effects.h"
#include "platform/object.h"
#include "platform/trails.h"

class EffectsSystem : public EngineSystem {
public:
    // After tweens and animators, so particles start from where things were moved to this frame.
    int Order() const override { return 50; }
    void LateFrame(float scaledDelta, float unscaledDelta) override;

    void Add(ParticleEffect& effect);
    void Add(Trail& trail);
    // A fresh seed for one effect's own generator. The first call takes one draw from the
    // engine's seeded source, so a run's seed decides every effect while effects, however many,
    // never shift the game's own later draws.
    uint64_t NextEffectSeed();

    // Live effects and trails that are shown this frame (active, not being removed).
    template <class F> void ForEachShownEffect(F&& visit) const {
        for (const auto& ref : effects_) {
            ParticleEffect* e = ref.Get();
            if (e && Shown(*e)) visit(*e);
        }
    }
    template <class F> void ForEachShownTrail(F&& visit) const {
        for (const auto& ref : trails_) {
            Trail* t = ref.Get();
            if (t && Shown(*t)) visit(*t);
        }
    }

private:
    static bool Shown(const Component& c) {
        return !c.IsPendingRemoval() && c.Owner().ActiveInHierarchy() && !c.Owner().IsPendingRemoval();
    }

    std::vector<Ref<ParticleEffect>> effects_;
    std::vector<Ref<Trail>> trails_;
    bool seeded_ = false;
    uint64_t seedState_ = 0;
    // Effects that have played and not yet been found done, for removal when done.
};
