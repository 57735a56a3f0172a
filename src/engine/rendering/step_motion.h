// Where the things a frame draws stood before and after the last physics step, so a frame drawn
// between two steps shows them part of the way between, by how far the clock is into the next
// step. Without it a 60 Hz display shows the 50 Hz steps as a repeated picture every sixth frame.
// Render-side only: nothing the simulation reads is touched.
#pragma once

#include <vector>

#include "platform/math.h"

class SceneObject;
class Transform;

class StepMotion {
public:
    // Before a step: the placements of what frames draw (`drawables` in any order).
    void BeginStep(const std::vector<const Transform*>& drawables);
    // After the step: what moved in it.
    void EndStep();
    // An object's removal is taking effect: its transform may be reused by a new object.
    void Forget(const Transform& transform);

    // The placement to draw `transform` at, which stands at `current` now: what the last step
    // moved it by is taken back for the part of the next step that has not yet come
    // (`alpha` = 0 just after a step, 1 just before the next). Motion outside the steps (tweens,
    // animation, steering in the frame) stays as it is; a jump is drawn where it lands.
    Mat4 Drawn(const Transform& transform, const Mat4& current, float alpha) const;
    bool Moved(const Transform& transform) const { return Find(transform) != nullptr; }
    bool AnythingMoved() const { return !moved_.empty(); }

private:
    struct Pose {
        const Transform* transform = nullptr;
        Vec3 position{0};
        Quat rotation{1, 0, 0, 0};
    };
    struct Motion {
        const Transform* transform = nullptr;
        Vec3 offset{0};            // position after the step less before it
        Quat turn{1, 0, 0, 0};     // rotation after the step times the inverse of before
        Vec3 landed{0};            // where the step left it
    };
    const Motion* Find(const Transform& transform) const;

    std::vector<Pose> before_;
    std::vector<Motion> moved_;  // ordered by transform, for lookups
};
