/*
 * Checks what Destroy does to objects and components, and when. The call only marks its target,
 * and the removal happens at the end of a frame, so each test marks something, runs frames and
 * then looks at the journal and at Ref handles. A Ref reads as none once its target is gone, which
 * lets a test ask about an object whose plain pointer can no longer be used.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/time.h"

#include "engine/engine.h"
#include "support/recording_behaviour.h"

namespace {

TEST(Removal, TakesEffectAtTheEndOfTheFrameAndTheObjectCanBeReadUntilThen) {
    struct RemovesAndReads : Behaviour {
        Ref<SceneObject> target;
        std::string readAfterRemoval;
        void OnFrame() override {
            // Once the removal has happened the Ref reads as none, so a later frame would leave
            // here instead of touching the object.
            if (!target) return;
            Destroy(target.Get());
            readAfterRemoval = target->Name();  // still readable this frame
        }
    };
    Journal j;  // outlives the engine, whose teardown still writes to it
    Engine engine;
    SceneObject* road = SceneObject::Create("RoadPart");
    road->AddComponent<Recorder>(&j, "road");
    auto* remover = SceneObject::Create("Car")->AddComponent<RemovesAndReads>();
    remover->target = road;
    Ref<SceneObject> ref(road);

    engine.RunFrame(1.0 / 60);
    EXPECT_EQ(remover->readAfterRemoval, "RoadPart");
    EXPECT_FALSE(ref) << "removal has taken effect at the end of the frame";
    EXPECT_TRUE(j.Has("road.OnDestroy"));
}

TEST(Removal, ChildrenAreRemovedBeforeTheirParent) {
    Journal j;  // outlives the engine, whose teardown still writes to it
    Engine engine;
    SceneObject* car = SceneObject::Create("Car");
    car->AddComponent<Recorder>(&j, "car");
    // Builds a chain of car, seat and passenger, so the order is checked over more than one level.
    SceneObject* seat = SceneObject::Create("Seat", &car->GetTransform());
    seat->AddComponent<Recorder>(&j, "seat");
    SceneObject::Create("Passenger", &seat->GetTransform())->AddComponent<Recorder>(&j, "passenger");
    engine.RunFrame(1.0 / 60);
    j.lines.clear();
    Destroy(car);
    engine.RunFrame(1.0 / 60);
    std::vector<std::string> destroys;
    // Other hooks, such as OnDisable, are also logged during removal; only the OnDestroy lines
    // matter for the order.
    for (auto& l : j.lines) {
        if (l.find("OnDestroy") != std::string::npos) destroys.push_back(l);
    }
    EXPECT_EQ(destroys, (std::vector<std::string>{"passenger.OnDestroy", "seat.OnDestroy", "car.OnDestroy"}));
}

TEST(Removal, DelayedRemovalCountsScaledGameTime) {
    Engine engine;
    SceneObject* copy = SceneObject::Create("PartSimulakrum");
    Ref<SceneObject> ref(copy);
    Destroy(copy, 3.0f);
    // Leaves 0.1 s of the 3 s delay. The 5 s at time scale zero count for nothing, and the last
    // 0.2 s bring game time to 3.1 s, past the delay.
    engine.RunSeconds(2.9);
    EXPECT_TRUE(ref);
    Time::SetTimeScale(0.0f);
    engine.RunSeconds(5.0);
    EXPECT_TRUE(ref) << "a pause holds a timed removal";
    Time::SetTimeScale(1.0f);
    engine.RunSeconds(0.2);
    EXPECT_FALSE(ref);
}

TEST(Removal, RefsReadAsNoneOnceTheTargetIsGoneWhateverTheFrame) {
    Journal j;  // outlives the engine, whose teardown still writes to it
    Engine engine;
    SceneObject* o = SceneObject::Create("O");
    auto* r = o->AddComponent<Recorder>(&j, "r");
    Ref<SceneObject> objectRef(o);
    Ref<Recorder> componentRef(r);
    // Made from the Ref to the derived type, so the check also covers a handle converted to a base
    // class.
    Ref<Behaviour> baseRef(componentRef);
    // Nobody destroys the transform directly; it goes together with its object.
    Ref<Transform> transformRef(&o->GetTransform());
    Destroy(o);
    EXPECT_TRUE(objectRef) << "still there until the end of the frame";
    engine.RunFrame(1.0 / 60);
    EXPECT_FALSE(objectRef);
    EXPECT_FALSE(componentRef);
    EXPECT_FALSE(baseRef);
    EXPECT_FALSE(transformRef);
    EXPECT_EQ(componentRef.Get(), nullptr);
}

TEST(Removal, ARemovedComponentLeavesItsObject) {
    Journal j;  // outlives the engine, whose teardown still writes to it
    Engine engine;
    SceneObject* o = SceneObject::Create("Spawner");
    auto* r = o->AddComponent<Recorder>(&j, "r");
    engine.RunFrame(1.0 / 60);
    Destroy(r);
    // Lookup drops the component at once, although its OnDisable and OnDestroy are only checked
    // after the next frame.
    EXPECT_EQ(o->GetComponent<Recorder>(), nullptr) << "a component being removed is not found any more";
    engine.RunFrame(1.0 / 60);
    EXPECT_TRUE(j.Has("r.OnDisable"));
    EXPECT_TRUE(j.Has("r.OnDestroy"));
    EXPECT_TRUE(o->IsAlive());
    EXPECT_EQ(o->Components().size(), 1u) << "only the transform is left";
}

TEST(Removal, AnObjectMarkedForRemovalGetsNoMoreHooksAndIsToldOnce) {
    Journal j;  // outlives the engine, whose teardown still writes to it
    Engine engine;
    SceneObject* o = SceneObject::Create("O");
    o->AddComponent<Recorder>(&j, "r", true);
    engine.RunFrame(0.02);
    j.lines.clear();
    Destroy(o);
    // The second call must not bring a second OnDestroy.
    Destroy(o);
    engine.RunFrame(0.02);
    // The frame is long enough for a physics step, yet neither OnPhysicsStep nor OnFrame appears,
    // since the mark was set before the frame began.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"r.OnDisable", "r.OnDestroy"}));
}

}  // namespace
