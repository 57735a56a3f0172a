/*
 * Builds a jointed figure under a root object: a torso and five limbs, each a scene object with a
 * rigid body and a capsule. Build replaces unusable settings, scales the fixed proportions to the
 * requested height, and makes the torso first because each limb's joint connects to the torso's
 * body.
 */
#include <cmath>

#include "platform/log.h"
#include "platform/physics.h"

namespace {

struct LimbPlan {
    const char* name;
    Vec3 center;      // standing, for a figure 1.8 units tall
    float radius;
    float height;
    // A relative weight: Build divides it by the sum of all the shares, so the shares need not add
    // up to 1.
    float massShare;
    Vec3 anchor;      // where it hangs on the torso, in its own space
    float swing;      // degrees either way
    float twist;
};

// Proportions of a figure 1.8 units tall; arms hang beside the torso, clear of it.
const LimbPlan kTorso{"Torso", {0.0f, 1.2f, 0.0f}, 0.15f, 0.6f, 0.3f, {}, 0, 0};
// The order must match the slots array in Build, which pairs entries by index. Anchors sit near
// the limb's end: a leg centred at 0.45 with its anchor 0.43 higher hangs at 0.88, just above the
// torso's lower end at 0.9 - 0.02.
const LimbPlan kLimbs[] = {
    {"Head", {0.0f, 1.65f, 0.0f}, 0.11f, 0.26f, 0.1f, {0.0f, -0.13f, 0.0f}, 30.0f, 30.0f},
    {"LeftArm", {-0.23f, 1.2f, 0.0f}, 0.06f, 0.6f, 0.1f, {0.0f, 0.27f, 0.0f}, 80.0f, 30.0f},
    {"RightArm", {0.23f, 1.2f, 0.0f}, 0.06f, 0.6f, 0.1f, {0.0f, 0.27f, 0.0f}, 80.0f, 30.0f},
    {"LeftLeg", {-0.1f, 0.45f, 0.0f}, 0.08f, 0.9f, 0.15f, {0.0f, 0.43f, 0.0f}, 50.0f, 15.0f},
    {"RightLeg", {0.1f, 0.45f, 0.0f}, 0.08f, 0.9f, 0.15f, {0.0f, 0.43f, 0.0f}, 50.0f, 15.0f},
};

}  // namespace

RagdollLimbs RagdollBuilder::Build(SceneObject& root, const RagdollSettings& requested) {
    RagdollSettings settings = requested;
    if (!std::isfinite(settings.height) || settings.height <= 0) {
        Log::Warning("Ragdoll under '" + root.Name() + "' asked for a height that is not positive: 1.8 is used");
        settings.height = 1.8f;
    }
    if (!std::isfinite(settings.totalMass) || settings.totalMass <= 0) {
        Log::Warning("Ragdoll under '" + root.Name() + "' asked for a mass that is not positive: 20 is used");
        settings.totalMass = 20.0f;
    }
    const float f = settings.height / 1.8f;
    // The shares add up to 0.9, so a total mass of 20 gives the torso 20 * 0.3 / 0.9, about 6.67,
    // and the six masses together still make 20.
    float shares = kTorso.massShare;
    for (const LimbPlan& p : kLimbs) shares += p.massShare;

    auto make = [&](const LimbPlan& plan) {
        SceneObject* limb = SceneObject::Create(plan.name, &root.GetTransform());
        limb->SetLayer(settings.layer);
        limb->GetTransform().SetLocalPosition(plan.center * f);
        RigidBodySettings body;
        body.mass = settings.totalMass * plan.massShare / shares;
        body.angularDrag = 0.2f;
        auto* rb = limb->AddComponent<RigidBody>(body);
        limb->AddComponent<CapsuleCollider>(plan.radius * f, plan.height * f, Axis::Y);
        return std::pair<SceneObject*, RigidBody*>(limb, rb);
    };

    RagdollLimbs limbs;
    auto [torso, torsoBody] = make(kTorso);
    limbs.torso = torso;
    limbs.bodies.push_back(torsoBody);
    SceneObject** slots[] = {&limbs.head, &limbs.leftArm, &limbs.rightArm, &limbs.leftLeg, &limbs.rightLeg};
    for (size_t i = 0; i < std::size(kLimbs); ++i) {
        const LimbPlan& plan = kLimbs[i];
        auto [limb, body] = make(plan);
        ConeTwistJointSettings joint;
        joint.connectedBody = torsoBody;
        joint.anchor = plan.anchor * f;
        joint.twistAxis = Vec3(0.0f, 1.0f, 0.0f);
        joint.swingLimit1 = plan.swing;
        joint.swingLimit2 = plan.swing;
        joint.twistLimit = plan.twist;
        limb->AddComponent<ConeTwistJoint>(joint);
        *slots[i] = limb;
        // bodies holds the torso first, then the limbs in the order of kLimbs.
        limbs.bodies.push_back(body);
    }
    return limbs;
}
