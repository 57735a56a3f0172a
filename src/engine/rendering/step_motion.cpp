#include "engine/rendering/step_motion.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene_object.h"

namespace {
// Farther than this in one step is a placement, not motion: drawn where it lands, unsmeared.
constexpr float kLongestStep = 2.0f;
// A transform whose object changed since the step by more than this is not the one that moved.
constexpr float kFarthestSinceStep = 3.0f;
}  // namespace

void StepMotion::BeginStep(const std::vector<const Transform*>& drawables) {
    before_.clear();
    for (const Transform* t : drawables) before_.push_back({t, t->Position(), t->Rotation()});
}

void StepMotion::EndStep() {
    moved_.clear();
    for (const Pose& pose : before_) {
        Vec3 position = pose.transform->Position();
        Quat rotation = pose.transform->Rotation();
        if (position == pose.position && rotation == pose.rotation) continue;
        Vec3 offset = position - pose.position;
        if (glm::length(offset) > kLongestStep) continue;
        moved_.push_back({pose.transform, offset, rotation * glm::inverse(pose.rotation), position});
    }
    before_.clear();
    std::sort(moved_.begin(), moved_.end(), [](const Motion& a, const Motion& b) { return a.transform < b.transform; });
}

void StepMotion::Forget(const Transform& transform) {
    std::erase_if(moved_, [&](const Motion& m) { return m.transform == &transform; });
    std::erase_if(before_, [&](const Pose& p) { return p.transform == &transform; });
}

const StepMotion::Motion* StepMotion::Find(const Transform& transform) const {
    auto it = std::lower_bound(moved_.begin(), moved_.end(), &transform,
                               [](const Motion& m, const Transform* t) { return m.transform < t; });
    return it != moved_.end() && it->transform == &transform ? &*it : nullptr;
}

Mat4 StepMotion::Drawn(const Transform& transform, const Mat4& current, float alpha) const {
    const Motion* motion = Find(transform);
    if (!motion) return current;
    Vec3 position(current[3]);
    if (glm::length(position - motion->landed) > kFarthestSinceStep) return current;
    const float behind = 1.0f - std::clamp(alpha, 0.0f, 1.0f);
    if (behind <= 0.0f) return current;
    // The part of the step's turn not yet due, taken back about the object's own position.
    Quat undo = glm::slerp(Quat(1, 0, 0, 0), glm::inverse(motion->turn), behind);
    Mat4 turned = glm::mat4_cast(undo) * Mat4(Vec4(current[0]), Vec4(current[1]), Vec4(current[2]), Vec4(0, 0, 0, 1));
    turned[3] = Vec4(position - motion->offset * behind, 1.0f);
    return turned;
}
