/*
 * Checks that a ray starts at its object's position with a direction of length 1, and that the
 * component can remove itself without its object.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "toolkit/RayCreator.h"

namespace {

TEST(RayCreator, RaysStartAtTheObjectAlongTheUnitDirection) {
    Engine engine;
    SceneObject* object = SceneObject::Create("Caster");
    object->GetTransform().SetPosition({1, 2, 3});
    RayCreator* caster = object->AddComponent<RayCreator>();
    // The given length is dropped: (0, 0, 5) comes out as (0, 0, 1).
    caster->SetDirection({0, 0, 5});
    IRayCreator& creator = *caster;
    IRayCreator::Ray ray = creator.CreateRay();
    EXPECT_EQ(ray.origin, Vec3(1, 2, 3));
    EXPECT_EQ(ray.direction, Vec3(0, 0, 1));

    caster->SetDirection({0, 0, 0});
    ray = caster->CreateRay();
    EXPECT_EQ(ray.direction, Vec3(0, 0, 0)) << "no direction gives no direction, not NaN";

    creator.Suicide();
    // The removal is checked after a frame has run.
    engine.RunFrame(1.0 / 60);
    EXPECT_EQ(object->GetComponent<RayCreator>(), nullptr);
    EXPECT_TRUE(object->IsAlive()) << "the object stays";
}

}  // namespace
