/*
 * Checks ray casts, sphere overlaps and the layer collision matrix in small scenes whose geometry
 * gives answers that can be worked out by hand. The fixture lines up three boxes and runs one
 * physics step, after which its tests query the same row with varying masks, trigger choices and
 * moved transforms. The matrix tests build their own engine and, where contacts matter, read them
 * back from the ContactLog that MakeBox puts on its boxes.
 */
#include <gtest/gtest.h>

#include "physics/physics_support.h"

using namespace physics_test;

namespace {

constexpr int kRoad = 8;
constexpr int kScenery = 9;

// A row of boxes along +z at z = 2, 4, 6: a solid one on the road layer, a trigger, one on scenery.
class RowOfBoxes : public ::testing::Test {
protected:
    // Unit boxes centred at z = 2, 4 and 6 cover 1.5 to 2.5, 3.5 to 4.5 and 5.5 to 6.5, and the
    // expected distances below rest on these faces. Far is dynamic, but MakeBox leaves gravity off
    // by default, so the step does not drop it out of the row.
    void SetUp() override {
        near_ = MakeBox({"Near", {0, 0, 2}, Vec3(1.0f), Kind::Static});
        near_->SetLayer(kRoad);
        middle_ = MakeBox({"Middle", {0, 0, 4}, Vec3(1.0f), Kind::Static, true});
        middle_->SetLayer(kRoad);
        far_ = MakeBox({"Far", {0, 0, 6}, Vec3(1.0f), Kind::Dynamic});
        far_->SetLayer(kScenery);
        Steps(engine_, 1);
    }
    Engine engine_;
    SceneObject* near_ = nullptr;
    SceneObject* middle_ = nullptr;
    SceneObject* far_ = nullptr;
};

TEST_F(RowOfBoxes, RaycastFindsTheNearestHitWithPointNormalAndDistance) {
    RaycastHit hit;
    // The direction has length 2, yet the distance must come back in world units: 1.5 to Near's
    // front face, not 0.75 lengths of the direction.
    ASSERT_TRUE(Physics::Raycast(Vec3(0, 0, 0), Vec3(0, 0, 2), &hit)) << "the direction need not be of unit length";
    EXPECT_EQ(hit.sceneObject, near_);
    EXPECT_EQ(hit.collider, near_->GetComponent<Collider>());
    EXPECT_EQ(hit.rigidBody, nullptr);
    EXPECT_NEAR(hit.distance, 1.5f, 1e-4f);
    EXPECT_NEAR(hit.point.z, 1.5f, 1e-4f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
    EXPECT_FALSE(Physics::Raycast(Vec3(0, 0, 0), Vec3(0, 0, 1), nullptr, 1.4f)) << "out of reach";
    EXPECT_FALSE(Physics::Raycast(Vec3(0, 0, 0), Vec3(0, 0, -1)));
}

TEST_F(RowOfBoxes, MasksAndTriggerChoiceSelectWhatIsHit) {
    struct Case {
        const char* name;
        int mask;
        QueryTriggers triggers;
        std::vector<std::string> expected;  // nearest first
    };
    const Case cases[] = {
        {"everything", Physics::kAllLayers, QueryTriggers::Collide, {"Near", "Middle", "Far"}},
        {"no triggers", Physics::kAllLayers, QueryTriggers::Ignore, {"Near", "Far"}},
        {"road only", 1 << kRoad, QueryTriggers::Collide, {"Near", "Middle"}},
        {"scenery only", 1 << kScenery, QueryTriggers::Collide, {"Far"}},
        {"an empty layer", 1 << 3, QueryTriggers::Collide, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> names;
        for (const RaycastHit& h : Physics::RaycastAll(Vec3(0, 0, 0), Vec3(0, 0, 1), Physics::kInfinity, c.mask, c.triggers)) {
            names.push_back(h.sceneObject->Name());
        }
        EXPECT_EQ(names, c.expected);
        // The single cast must agree with the head of the full list. The ASSERT on any also keeps
        // front() from being called on an empty vector.
        RaycastHit nearest;
        bool any = Physics::Raycast(Vec3(0, 0, 0), Vec3(0, 0, 1), &nearest, Physics::kInfinity, c.mask, c.triggers);
        ASSERT_EQ(any, !c.expected.empty());
        if (any) {
            EXPECT_EQ(nearest.sceneObject->Name(), c.expected.front());
        }
    }
}

TEST_F(RowOfBoxes, OverlapSphereListsTouchedCollidersInCreationOrder) {
    auto names = [](const std::vector<Collider*>& found) {
        std::vector<std::string> out;
        for (Collider* c : found) out.push_back(c->Owner().Name());
        return out;
    };
    EXPECT_EQ(names(Physics::OverlapSphere(Vec3(0, 0, 5), 1.6f)), (std::vector<std::string>{"Middle", "Far"}));
    // From z = 4 a radius of 3 reaches all three boxes, so the mask alone removes Far. Near is
    // listed before Middle although the centre lies inside Middle: the order is by creation, not
    // by distance.
    EXPECT_EQ(names(Physics::OverlapSphere(Vec3(0, 0, 4), 3.0f, 1 << kRoad)), (std::vector<std::string>{"Near", "Middle"}));
    EXPECT_EQ(names(Physics::OverlapSphere(Vec3(0, 0, 4), 3.0f, Physics::kAllLayers, QueryTriggers::Ignore)),
              (std::vector<std::string>{"Near", "Far"}));
    EXPECT_TRUE(Physics::OverlapSphere(Vec3(0, 0, 3), 0.4f).empty()) << "between the boxes";
}

TEST_F(RowOfBoxes, QueriesSeeTransformsMovedSinceTheLastStep) {
    // No step runs between this move and the cast, so the query itself has to pick up the new
    // transform.
    near_->GetTransform().SetPosition(Vec3(0, 10, 2));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(0, 0, 0), Vec3(0, 0, 1), &hit));
    EXPECT_EQ(hit.sceneObject, middle_);
    near_->SetActive(false);
    near_->GetTransform().SetPosition(Vec3(0, 0, 2));
    ASSERT_TRUE(Physics::Raycast(Vec3(0, 0, 0), Vec3(0, 0, 1), &hit));
    EXPECT_EQ(hit.sceneObject, middle_) << "inactive objects are not hit";
}

TEST(Queries, ARayNamesTheChildColliderOfACompoundBody) {
    Engine engine;
    SceneObject* car = SceneObject::Create("Car");
    car->AddComponent<RigidBody>(RigidBodySettings{1.0f, true});
    car->AddComponent<BoxCollider>(Vec3(1.0f));
    SceneObject* roof = SceneObject::Create("Roof", &car->GetTransform());
    roof->GetTransform().SetLocalPosition(Vec3(0, 1.0f, 0));
    roof->AddComponent<BoxCollider>(Vec3(0.5f));
    // Moving the car after the roof is attached carries the roof along. The roof's 0.5 box is
    // centred at y = 1 and covers 0.75 to 1.25, so the downward ray meets it first, while the
    // later ray at y = 0 passes beneath it and hits the car.
    car->GetTransform().SetPosition(Vec3(3, 0, 0));
    Steps(engine, 1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(3, 5, 0), Vec3(0, -1, 0), &hit));
    EXPECT_EQ(hit.sceneObject, roof);
    EXPECT_EQ(hit.rigidBody, car->GetComponent<RigidBody>());
    EXPECT_NEAR(hit.point.y, 1.25f, 1e-4f);
    ASSERT_TRUE(Physics::Raycast(Vec3(3, 0, -5), Vec3(0, 0, 1), &hit));
    EXPECT_EQ(hit.sceneObject, car);
}

// ---- the collision matrix ----

TEST(CollisionMatrix, IgnoredLayersNeitherCollideNorTrigger) {
    Engine engine;
    Physics::IgnoreLayerCollision(kRoad, kScenery);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(kScenery, kRoad)) << "the matrix is symmetric";
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(kRoad, kRoad));
    SceneObject* ground = MakeBox({"Ground", {0, -0.5f, 0}, {10.0f, 1.0f, 10.0f}, Kind::Static});
    ground->SetLayer(kRoad);
    SceneObject* ghost = MakeBox({"Ghost", {0, 1.0f, 0}, Vec3(0.5f), Kind::Dynamic, false, true});
    ghost->SetLayer(kScenery);
    SceneObject* brick = MakeBox({"Brick", {3, 1.0f, 0}, Vec3(0.5f), Kind::Dynamic, false, true});
    // The zone covers y = -2.5 to -1.5, under the ground's lower face at -1, so the ghost has to
    // pass through both on its way below -3.
    SceneObject* zone = MakeBox({"Zone", {0, -2.0f, 0}, Vec3(1.0f), Kind::Static, true});
    zone->SetLayer(kRoad);
    Steps(engine, 60);
    EXPECT_LT(ghost->GetTransform().Position().y, -3.0f) << "fell through the ground and the zone";
    EXPECT_EQ(LogOf(zone).Count("trigger+"), 0);
    EXPECT_EQ(LogOf(ghost).events.size(), 0u);
    // Brick was never given a layer, and it comes to rest half its 0.5 height above the ground's
    // top face at y = 0.
    EXPECT_NEAR(brick->GetTransform().Position().y, 0.25f, 0.05f) << "the default layer still meets the road";
    Physics::IgnoreLayerCollision(kRoad, kScenery, false);
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(kRoad, kScenery));
}

TEST(CollisionMatrix, LayerNumbersOutOfRangeAreRefused) {
    LogCapture log;
    Engine engine;
    // Each refused call logs its own warning, which is why two are counted below.
    Physics::IgnoreLayerCollision(32, 1);
    Physics::IgnoreLayerCollision(-1, 1);
    EXPECT_EQ(WarningsWith(log, "IgnoreLayerCollision"), 2);
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(40, 1));
}

}  // namespace
