// Advances every animator of one engine after the routines of each frame.
#pragma once

#include <vector>

#include "engine/engine_system.h"
#include "platform/animation.h"
#include "platform/object.h"

class AnimationSystem : public EngineSystem {
public:
    // After tweens (which may place a model) and before particles (which start from the bones).
    int Order() const override { return 40; }
    void LateFrame(float scaledDelta, float unscaledDelta) override;
    void Add(Animator& animator) { animators_.emplace_back(&animator); }

private:
    std::vector<Ref<Animator>> animators_;
};
