/*
 * Registers builders under a path-like name, runs them through Instantiate and checks the object
 * trees that come out: names, placement, parent and wiring. The builder fills the root it is
 * handed, and the creation callback has to wait until it returns. Looking up an unregistered name
 * gives an empty template, and passing that on gives null and an error line.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "platform/log.h"
#include "platform/templates.h"
#include "support/recording_behaviour.h"

namespace {

// A behaviour whose OnCreate reads a reference its builder wired after adding it.
struct Wired : Behaviour {
    Ref<SceneObject> partner;
    bool partnerSeenAtCreate = false;
    void OnCreate() override { partnerSeenAtCreate = static_cast<bool>(partner); }
};

TEST(Templates, InstantiateBuildsAFreshTreeAtAPlaceAndWiresBeforeCreation) {
    Engine engine;
    Template car = Templates::Register("Prefabs/TestCar", [](SceneObject& root) {
        SceneObject* body = SceneObject::Create("Body", &root.GetTransform());
        body->GetTransform().SetLocalPosition({0, 0.5f, 0});
        auto* w = root.AddComponent<Wired>();
        // Set after AddComponent has returned, so partnerSeenAtCreate turns true only if OnCreate
        // waits for the rest of the builder.
        w->partner = body;
    });
    SceneObject* a = Instantiate(car, {1, 0, 5}, math::Euler(0, 180, 0));
    SceneObject* b = Instantiate(Resources::Load("Prefabs/TestCar"), {2, 0, 5}, Quat(1, 0, 0, 0));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The root takes the part of the registered name after the slash.
    EXPECT_EQ(a->Name(), "TestCar");
    EXPECT_NE(a->GetComponent<Wired>()->partner.Get(), b->GetComponent<Wired>()->partner.Get());
    EXPECT_TRUE(a->GetComponent<Wired>()->partnerSeenAtCreate);
    EXPECT_NEAR(a->GetTransform().Position().z, 5.0f, 1e-5f);
    // The root stands at y 0 and its half turn about y leaves heights alone, so the body is at 0 +
    // 0.5.
    EXPECT_NEAR(a->Children()[0]->GetTransform().Position().y, 0.5f, 1e-5f);
}

TEST(Templates, UnderAParentTheWorldPlacementIsKept) {
    Engine engine;
    Template t = Templates::Register("Prefabs/Dot", [](SceneObject&) {});
    SceneObject* parent = SceneObject::Create("Panel");
    parent->GetTransform().SetPosition({10, 0, 0});
    SceneObject* dot = Instantiate(t, {12, 0, 0}, Quat(1, 0, 0, 0), &parent->GetTransform());
    EXPECT_EQ(dot->Parent(), parent);
    // The panel is neither turned nor scaled, so 12 - 10 = 2 remains as the local x.
    EXPECT_NEAR(dot->GetTransform().LocalPosition().x, 2.0f, 1e-5f);
}

TEST(Templates, AnUnknownNameIsAnErrorLineNeverACrash) {
    Engine engine;
    LogCapture log;
    Template missing = Templates::Find("Prefabs/Nothing Here");
    EXPECT_FALSE(missing);
    EXPECT_EQ(Instantiate(missing, {0, 0, 0}, Quat(1, 0, 0, 0)), nullptr);
    EXPECT_TRUE(log.Contains("Template 'Prefabs/Nothing Here' was not found", LogLevel::Error));
    EXPECT_TRUE(log.Contains("Instantiate was given an empty template", LogLevel::Error));
}

}  // namespace
