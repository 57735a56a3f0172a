#include "engine/animation/animation_system.h"

#include <algorithm>

void AnimationSystem::LateFrame(float scaledDelta, float /*unscaledDelta*/) {
    std::erase_if(animators_, [](const Ref<Animator>& r) { return !r; });
    scratch_ = animators_;
    for (const auto& ref : scratch_) {
        Animator* a = ref.Get();
        if (!a || a->IsPendingRemoval() || a->Owner().IsPendingRemoval() || !a->Owner().ActiveInHierarchy()) continue;
        a->Update(scaledDelta);
    }
    scratch_.clear();
}
