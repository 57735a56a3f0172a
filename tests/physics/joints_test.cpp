/*
 * Checks joints by stepping small scenes and comparing the resulting transforms with the geometry
 * the joints should preserve. The hinge and cone twist tests each build their own engine, place
 * two boxes so that the anchors meet, and step. The ragdoll tests share a fixture that makes the
 * ground and the limbs, plus a map of where each joint sits on the torso side. That map must be
 * filled by RememberAnchors before WorstJointGap is called, because the lookup throws for a joint
 * it does not hold.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "physics/physics_support.h"
#include "platform/random.h"

using namespace physics_test;

namespace {

TEST(Joints, AHingeSwingsAboutItsAxisWithinItsLimits) {
    Engine engine;
    SceneObject* post = MakeBox({"Post", {0, 2.0f, 0}, Vec3(0.2f), Kind::Kinematic});
    SceneObject* door = MakeBox({"Door", {0.6f, 2.0f, 0}, {1.0f, 0.1f, 0.1f}, Kind::Dynamic, false, true});
    HingeJointSettings hinge;
    hinge.connectedBody = post->GetComponent<RigidBody>();
    // The anchor is in the door's own space: 0.6 - 0.6 puts it at x = 0, the post's centre, so the
    // door's centre should circle the post at radius 0.6.
    hinge.anchor = Vec3(-0.6f, 0, 0);
    hinge.axis = Vec3(0, 0, 1);  // swings in the x-y plane
    hinge.lowerLimit = -30.0f;
    hinge.upperLimit = 30.0f;
    door->AddComponent<HingeJoint>(hinge);
    float lowest = 0.0f;
    for (int i = 0; i < 150; ++i) {
        Steps(engine, 1);
        Vec3 p = door->GetTransform().Position();
        // Zero is the starting pose and downward is negative, so resting on the lower limit reads
        // about -30. The bounds below leave 5 degrees short of it and 6 degrees of overshoot for a
        // soft limit.
        float angle = std::atan2(p.y - 2.0f, p.x) * math::kRad2Deg;
        lowest = std::min(lowest, angle);
        EXPECT_NEAR(glm::length(p - Vec3(0, 2.0f, 0)), 0.6f, 0.03f) << "the door stays on its hinge";
        EXPECT_NEAR(p.z, 0.0f, 0.01f) << "and in its plane";
    }
    EXPECT_LT(lowest, -25.0f) << "gravity swings it down to the limit";
    EXPECT_GT(lowest, -36.0f) << "but not past it";
}

TEST(Joints, BodiesHeldByAJointDoNotCollideWithEachOther) {
    Engine engine;
    SceneObject* a = MakeBox({"A", {0, 0, 0}, Vec3(1.0f), Kind::Dynamic});
    // Unit boxes with centres 0.9 apart overlap by 0.1. Contact response would drive them towards
    // 1.0, well outside the 0.02 tolerance checked at the end.
    SceneObject* b = MakeBox({"B", {0.9f, 0, 0}, Vec3(1.0f), Kind::Dynamic});  // overlapping
    ConeTwistJointSettings joint;
    joint.connectedBody = a->GetComponent<RigidBody>();
    b->AddComponent<ConeTwistJoint>(joint);
    Steps(engine, 20);
    EXPECT_EQ(LogOf(a).Count("collision+"), 0);
    EXPECT_NEAR(b->GetTransform().Position().x - a->GetTransform().Position().x, 0.9f, 0.02f) << "not pushed apart";
}

TEST(Joints, RemovingAJointedBodyLeavesTheOtherFree) {
    Engine engine;
    SceneObject* anchor = MakeBox({"Anchor", {0, 2.0f, 0}, Vec3(0.2f), Kind::Kinematic});
    SceneObject* weight = MakeBox({"Weight", {0, 1.0f, 0}, Vec3(0.2f), Kind::Dynamic, false, true});
    ConeTwistJointSettings joint;
    joint.connectedBody = anchor->GetComponent<RigidBody>();
    // One unit above the weight's centre is y = 2, the centre of the kinematic box, so the joint
    // starts without any stretch.
    joint.anchor = Vec3(0, 1.0f, 0);
    weight->AddComponent<ConeTwistJoint>(joint);
    Steps(engine, 20);
    EXPECT_NEAR(weight->GetTransform().Position().y, 1.0f, 0.05f) << "hangs";
    // The joint component sits on the weight, so this removes the body at its far end while the
    // joint's owner lives on.
    Destroy(anchor);
    Steps(engine, 30);
    EXPECT_LT(weight->GetTransform().Position().y, 0.0f) << "falls once its anchor is gone";
}

// ---- ragdolls ----

class RagdollTest : public ::testing::Test {
protected:
    void SetUp() override {
        MakeBox({"Ground", {0, -0.5f, 0}, {40.0f, 1.0f, 200.0f}, Kind::Static});
        root_ = SceneObject::Create("Passenger");
        limbs_ = RagdollBuilder::Build(*root_);
        // The limbs are children of the root, so moving it after the build carries the whole
        // ragdoll without changing the limbs' relative poses.
        root_->GetTransform().SetPosition(Vec3(0, 1.0f, 0));
    }
    // Where each joint's two sides are, per limb: they should stay together.
    float WorstJointGap() const {
        float worst = 0.0f;
        for (Joint* j : root_->GetComponentsInChildren<Joint>()) {
            auto* cone = dynamic_cast<ConeTwistJoint*>(j);
            // Both sides are brought into world space before measuring; an intact joint gives
            // nearly the same point twice, and the distance between them is the separation.
            Vec3 limbSide = j->GetTransform().TransformPoint(cone->Settings().anchor);
            Transform& torso = j->ConnectedBody()->GetTransform();
            Vec3 torsoSide = torso.TransformPoint(anchorsOnTorso_.at(j));
            worst = std::max(worst, glm::length(limbSide - torsoSide));
        }
        return worst;
    }
    // Stores each limb's anchor as seen from the connected body, which makes the gap zero at this
    // moment. Call it while the joints are undisturbed, or an existing stretch becomes part of the
    // reference.
    void RememberAnchors() {
        for (Joint* j : root_->GetComponentsInChildren<Joint>()) {
            auto* cone = dynamic_cast<ConeTwistJoint*>(j);
            Vec3 world = j->GetTransform().TransformPoint(cone->Settings().anchor);
            anchorsOnTorso_[j] = j->ConnectedBody()->GetTransform().InverseTransformPoint(world);
        }
    }

    // Declared first so that it exists before SetUp creates objects.
    Engine engine_{EngineSettings{11}};
    SceneObject* root_ = nullptr;
    RagdollLimbs limbs_;
    std::map<Joint*, Vec3> anchorsOnTorso_;
};

TEST_F(RagdollTest, HasTheLimbsItPromisesEachWithABodyAndACapsule) {
    std::vector<SceneObject*> all = {limbs_.torso, limbs_.head, limbs_.leftArm, limbs_.rightArm, limbs_.leftLeg, limbs_.rightLeg};
    // Bodies are matched to limbs by index, so the list above must keep the builder's order, torso
    // first. The size check guards the indexing.
    ASSERT_EQ(limbs_.bodies.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        ASSERT_NE(all[i], nullptr);
        EXPECT_EQ(all[i]->Parent(), root_);
        EXPECT_EQ(all[i]->GetComponent<RigidBody>(), limbs_.bodies[i]);
        EXPECT_NE(all[i]->GetComponent<CapsuleCollider>(), nullptr);
    }
    // Six bodies need five joints to hang together as one tree.
    EXPECT_EQ(root_->GetComponentsInChildren<Joint>().size(), 5u);
    EXPECT_GT(limbs_.head->GetTransform().Position().y, limbs_.torso->GetTransform().Position().y);
    EXPECT_LT(limbs_.leftArm->GetTransform().Position().x, 0.0f) << "left is -x";
}

TEST_F(RagdollTest, AFlungRagdollFliesTumblesAndLandsInOnePiece) {
    Steps(engine_, 1);
    RememberAnchors();
    Quat before = limbs_.torso->GetTransform().Rotation();
    // The game's fling: the same impulse on every body of the ragdoll.
    float k = 20.0f;
    for (RigidBody* b : root_->GetComponentsInChildren<RigidBody>()) b->AddForce(Vec3(0, 1.5f * k, 3.0f * k), ForceMode::Impulse);
    float highest = 0.0f;
    float worstGapFlying = 0.0f;
    float worstGapLanding = 0.0f;
    for (int i = 0; i < 250; ++i) {
        Steps(engine_, 1);
        highest = std::max(highest, limbs_.torso->GetTransform().Position().y);
        // Each step counts towards one of two maxima, chosen by torso height, so the looser
        // landing tolerance cannot hide a joint that stretches in flight.
        bool landing = limbs_.torso->GetTransform().Position().y < 1.0f;
        (landing ? worstGapLanding : worstGapFlying) = std::max(landing ? worstGapLanding : worstGapFlying, WorstJointGap());
    }
    Vec3 torso = limbs_.torso->GetTransform().Position();
    EXPECT_GT(highest, 2.0f) << "thrown up";
    EXPECT_GT(torso.z, 3.0f) << "and forward";
    EXPECT_LT(torso.y, 0.6f) << "and down again";
    EXPECT_GT(math::Angle(before, limbs_.torso->GetTransform().Rotation()), 20.0f) << "it tumbled";
    EXPECT_LT(worstGapFlying, 0.08f) << "the joints hold while it flies";
    EXPECT_LT(worstGapLanding, 0.25f) << "and give only a little when it hits the ground at speed";
    for (RigidBody* b : limbs_.bodies) {
        Vec3 p = b->GetTransform().Position();
        // An infinite height would pass the ground check below, and x and z are not checked there
        // at all.
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        EXPECT_GT(p.y, -0.1f) << b->Owner().Name() << " stays above the ground";
    }
}

}  // namespace
