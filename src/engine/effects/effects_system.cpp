#include "engine/effects/effects_system.h"

#include <algorithm>

#include "engine/engine.h"
#include "platform/random.h"

namespace {
uint64_t SplitMix(uint64_t& state) {
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
}  // namespace

void EffectsSystem::Add(ParticleEffect& effect) { effects_.emplace_back(&effect); }
void EffectsSystem::Add(Trail& trail) { trails_.emplace_back(&trail); }

uint64_t EffectsSystem::NextEffectSeed() {
    if (!seeded_) {
        seeded_ = true;
        seedState_ = (static_cast<uint64_t>(Random::NextUInt()) << 32) ^ 0x5eedf00dull;
    }
    return SplitMix(seedState_);
}

void EffectsSystem::LateFrame(float scaledDelta, float unscaledDelta) {
    std::erase_if(effects_, [](const Ref<ParticleEffect>& r) { return !r; });
    std::erase_if(trails_, [](const Ref<Trail>& r) { return !r; });

    // In a run that draws nothing, effects still start, live and end as they would (one that is
    // done may remove its object, which play can see), but their particles stay where they were
    // emitted and the wheel marks lay no points: only a drawing reads those.
    Presenter* presenter = Engine::Current().GetPresenter();
    const bool drawn = !presenter || presenter->DrawsFrames();

    // Simulating may add effects (a script reacting is not possible here, but presets can be
    // added by anything): by index, up to those there now, so the list may grow meanwhile.
    const size_t count = effects_.size();
    for (size_t i = 0; i < count; ++i) {
        ParticleEffect* e = effects_[i].Get();
        if (!e || !Shown(*e)) continue;
        e->Simulate(e->Settings().useUnscaledTime ? unscaledDelta : scaledDelta, drawn);
        if (e->Settings().removeWhenDone && e->HasPlayed() && !e->IsAlive()) Destroy(&e->Owner());
    }
    if (!drawn) return;
    for (const auto& ref : trails_) {
        Trail* t = ref.Get();
        if (!t || !Shown(*t)) continue;
        t->Simulate(t->useUnscaledTime ? unscaledDelta : scaledDelta);
    }
}
