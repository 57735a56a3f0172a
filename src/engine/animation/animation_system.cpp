#include "engine/animation/animation_system.h"

#include <algorithm>

void AnimationSystem::LateFrame(float scaledDelta, float /*unscaledDelta*/) {
    std::erase_if(animators_, [](const Ref<Animator>& r) { return !r; });
    // By index, up to those there now: an animator made during the pass starts on the next one.
    const size_t count = animators_.size();
    for (size_t i = 0; i < count; ++i) {
        Animator* a = animators_[i].Get();
        if (!a || a->IsPendingRemoval() || a->Owner().IsPendingRemoval() || !a->Owner().ActiveInHierarchy()) continue;
        a->Update(scaledDelta);
    }
}
