#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "platform/log.h"

#include "engine/engine.h"
#include "platform/scenes.h"
#include "support/recording_behaviour.h"

namespace {

TEST(Lifecycle, SceneObjectsAreCreatedTogetherThenEnabledThenStartedInCreationOrder) {
    Journal j;  // outlives the engine, whose teardown still writes to it
    Engine engine;
    Scenes::Register("Hooks", [&](Scene& scene) {
        SceneObject* a = scene.CreateObject("A");
        a->AddComponent<Recorder>(&j, "a");
        SceneObject* b = scene.CreateObject("B");
        b->AddComponent<Recorder>(&j, "b");
    });
    engine.LoadSceneNow("Hooks");
    // Both creations precede either enabling, so the OnEnable of one object can already rely on
    // the others in its scene having been created.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"a.OnCreate", "b.OnCreate", "a.OnEnable", "b.OnEnable"}));
    engine.RunFrame(1.0 / 60);
    EXPECT_EQ(j.IndexOf("a.OnStart"), 4);
    EXPECT_EQ(j.IndexOf("b.OnStart"), 5);
}

TEST(Lifecycle, StartComesBeforeTheFirstPhysicsStepAndFrame) {
    Journal j;  // outlives the engine, whose teardown still writes to it
    Engine engine;
    SceneObject* o = SceneObject::Create("O");
    // Tests that look for OnFrame or OnPhysicsStep lines in the journal pass true as the last
    // argument.
    o->AddComponent<Recorder>(&j, "r", true);
    engine.RunFrame(0.02);  // exactly one physics step
    EXPECT_EQ(j.lines, (std::vector<std::string>{"r.OnCreate", "r.OnEnable", "r.OnStart", "r.OnPhysicsStep",
                                                 "r.OnFrame"}));
}

// Creates a recorder from inside a frame hook.
class Spawner : public Behaviour {
public:
    explicit Spawner(Journal* j) : j_(j) {}
    Recorder* spawned = nullptr;

protected:
    void OnFrame() override {
        // Later frames must not replace the first recorder, because the test reads the frame count
        // of that same one after a second frame.
        if (spawned) return;
        spawned = SceneObject::Create("Late")->AddComponent<Recorder>(j_, "late", true);
    }

private:
    Journal* j_;
};

TEST(Lifecycle, ABehaviourCreatedDuringAFrameStartsOnTheNextFrame) {
    Journal j;  // outlives the engine, whose teardown still writes to it
    Engine engine;
    auto* spawner = SceneObject::Create("S")->AddComponent<Spawner>(&j);
    engine.RunFrame(1.0 / 60);
    ASSERT_NE(spawner->spawned, nullptr);
    EXPECT_TRUE(j.Has("late.OnCreate"));
    EXPECT_FALSE(j.Has("late.OnStart"));
    // The newcomer misses the rest of the pass that made it, then gets its start and one frame
    // hook in the next, so the count goes from 0 to 1.
    EXPECT_EQ(spawner->spawned->frameCount, 0);
    engine.RunFrame(1.0 / 60);
    EXPECT_TRUE(j.Has("late.OnStart"));
    EXPECT_EQ(spawner->spawned->frameCount, 1);
}

// In its frame hook: makes a behaviour and removes it at once, then builds the scene "Next" in
// place of the one it is in, which removes itself and everything after it in the pass.
class SceneSwitcher : public Behaviour {
public:
    explicit SceneSwitcher(Journal* j) : j_(j) {}

protected:
    void OnFrame() override {
        // The scene load below destroys this behaviour, so j_ cannot be read after it. The copy on
        // the stack stays valid, and the journal itself belongs to the test.
        Journal* j = j_;
        // Owner() makes this remove the whole object, not just the recorder, before it has had a
        // frame in which to start.
        Destroy(&SceneObject::Create("Fleeting")->AddComponent<Recorder>(j, "fleeting", true)->Owner());
        Engine::Current().LoadSceneNow("Next");  // this behaviour is gone from here on
        j->Add("switched");
    }

private:
    Journal* j_;
};

// One recorder stands before the switcher and one after it, so the pass is caught with one object
// already served and one still to come.
TEST(Lifecycle, AHookThatSwitchesScenesEndsThePassAndTheNewSceneRunsNextFrameInOrder) {
    Journal j;  // outlives the engine, whose teardown still writes to it
    Engine engine;
    Scenes::Register("First", [&](Scene& scene) {
        scene.CreateObject("Before")->AddComponent<Recorder>(&j, "before", true);
        scene.CreateObject("Switch")->AddComponent<SceneSwitcher>(&j);
        scene.CreateObject("After")->AddComponent<Recorder>(&j, "after", true);
    });
    Scenes::Register("Next", [&](Scene& scene) {
        for (const char* name : {"n1", "n2", "n3"}) scene.CreateObject(name)->AddComponent<Recorder>(&j, name, true);
    });
    engine.LoadSceneNow("First");
    // Drops the lines of the load, so that what follows looks at this one frame only.
    j.lines.clear();
    engine.RunFrame(1.0 / 60);
    EXPECT_TRUE(j.Has("before.OnFrame"));
    EXPECT_TRUE(j.Has("switched"));
    EXPECT_FALSE(j.Has("after.OnFrame")) << "removed before its turn came";
    EXPECT_FALSE(j.Has("fleeting.OnStart"));
    EXPECT_FALSE(j.Has("n1.OnFrame")) << "not started in the pass that made it";
    j.lines.clear();
    engine.RunFrame(1.0 / 60);
    std::vector<std::string> frames;
    // Other hooks may write lines in this frame too; only the OnFrame lines are kept, to compare
    // their order.
    for (const std::string& line : j.lines) {
        if (line.find(".OnFrame") != std::string::npos) frames.push_back(line);
    }
    EXPECT_EQ(frames, (std::vector<std::string>{"n1.OnFrame", "n2.OnFrame", "n3.OnFrame"}));
    EXPECT_FALSE(j.Has("fleeting.OnFrame"));
}

TEST(Lifecycle, DisabledBehavioursAndInactiveObjectsGetNoHooks) {
    Journal j;  // outlives the engine, whose teardown still writes to it
    Engine engine;
    SceneObject* o = SceneObject::Create("O");
    auto* r = o->AddComponent<Recorder>(&j, "r");
    // A frame of 0.02 s holds one physics step, so three frames give three of each hook.
    engine.RunFrames(3, 0.02);
    EXPECT_EQ(r->frameCount, 3);
    EXPECT_EQ(r->stepCount, 3);

    r->SetEnabled(false);
    engine.RunFrames(2, 0.02);
    EXPECT_EQ(r->frameCount, 3);
    EXPECT_EQ(r->stepCount, 3);

    // The behaviour is enabled again before its object goes inactive, so in this part the inactive
    // object alone keeps the hooks away.
    r->SetEnabled(true);
    o->SetActive(false);
    engine.RunFrames(2, 0.02);
    EXPECT_EQ(r->frameCount, 3);
    // Still the last line after two more frames, so nothing was called once the object had gone
    // inactive.
    EXPECT_EQ(j.lines.back(), "r.OnDisable");

    o->SetActive(true);
    engine.RunFrame(0.02);
    EXPECT_EQ(r->frameCount, 4);
    EXPECT_EQ(std::count(j.lines.begin(), j.lines.end(), "r.OnStart"), 1) << "OnStart runs once";
}

// Takes only some of the per-frame and per-step hooks; the others are the empty defaults.
class PartialHooks : public Behaviour {
public:
    PartialHooks(Journal* journal, std::string name, bool frames, bool steps)
        : journal_(journal), name_(std::move(name)), frames_(frames), steps_(steps) {}

protected:
    void OnFrame() override {
        if (frames_) {
            journal_->Add(name_ + ".OnFrame");
        } else {
            Behaviour::OnFrame();
        }
    }
    void OnPhysicsStep() override {
        if (steps_) {
            journal_->Add(name_ + ".OnPhysicsStep");
        } else {
            Behaviour::OnPhysicsStep();
        }
    }

private:
    Journal* journal_;
    std::string name_;
    bool frames_;
    bool steps_;
};

// Behaviours that leave a pass (their hook is the empty default) must not take the others' order
// or their calls with them, whatever comes and goes around them.
TEST(Lifecycle, EachPassCallsItsHooksInCreationOrderWhateverLeavesIt) {
    Journal j;
    Engine engine;
    struct Made {
        const char* name;
        bool frames, steps;
    };
    const Made made[] = {{"a", true, true}, {"b", false, true}, {"c", true, false}, {"d", false, false}, {"e", true, true}};
    std::vector<PartialHooks*> hooks;
    for (const Made& m : made) hooks.push_back(SceneObject::Create(m.name)->AddComponent<PartialHooks>(&j, m.name, m.frames, m.steps));
    auto frame = [&] {
        j.lines.clear();
        engine.RunFrame(0.04);  // two physics steps
        return j.lines;
    };
    using Lines = std::vector<std::string>;
    const Lines all{"a.OnPhysicsStep", "b.OnPhysicsStep", "e.OnPhysicsStep", "a.OnPhysicsStep", "b.OnPhysicsStep",
                    "e.OnPhysicsStep", "a.OnFrame",       "c.OnFrame",       "e.OnFrame"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(frame(), all) << "frame " << i;

    hooks[1]->SetEnabled(false);
    Destroy(&hooks[2]->Owner());
    SceneObject::Create("f")->AddComponent<PartialHooks>(&j, "f", true, false);
    frame();  // f starts
    EXPECT_EQ(frame(), (Lines{"a.OnPhysicsStep", "e.OnPhysicsStep", "a.OnPhysicsStep", "e.OnPhysicsStep", "a.OnFrame",
                              "e.OnFrame", "f.OnFrame"}));
    hooks[1]->SetEnabled(true);
    EXPECT_EQ(frame(), (Lines{"a.OnPhysicsStep", "b.OnPhysicsStep", "e.OnPhysicsStep", "a.OnPhysicsStep",
                              "b.OnPhysicsStep", "e.OnPhysicsStep", "a.OnFrame", "e.OnFrame", "f.OnFrame"}));
}

TEST(Lifecycle, AnInactiveBehaviourStartsOnTheFirstFrameItIsActive) {
    Journal j;  // outlives the engine, whose teardown still writes to it
    Engine engine;
    SceneObject* parent = SceneObject::Create("Parent");
    // The parent is inactive before the child exists, so the child is inactive from birth although
    // its own flag was never cleared.
    parent->SetActive(false);
    SceneObject* child = SceneObject::Create("Child", &parent->GetTransform());
    child->AddComponent<Recorder>(&j, "c");
    EXPECT_FALSE(child->ActiveInHierarchy());
    engine.RunFrames(2);
    EXPECT_FALSE(j.Has("c.OnStart"));
    parent->SetActive(true);
    // Enabling happens inside SetActive, with no frame in between, while OnStart waits for the
    // next frame.
    EXPECT_TRUE(j.Has("c.OnEnable"));
    engine.RunFrame(1.0 / 60);
    EXPECT_TRUE(j.Has("c.OnStart"));
}

TEST(Lifecycle, ABehaviourDisabledBeforeItsFirstFrameStartsWhenEnabledMuchLater) {
    Journal j;  // outlives the engine, whose teardown still writes to it
    Engine engine;
    auto* r = SceneObject::Create("Part")->AddComponent<Recorder>(&j, "r");
    r->SetEnabled(false);
    // The start stays owed through all 30 frames and must not be lost while the behaviour is
    // disabled.
    engine.RunFrames(30);
    EXPECT_FALSE(j.Has("r.OnStart"));
    r->SetEnabled(true);
    engine.RunFrame(1.0 / 60);
    EXPECT_TRUE(j.Has("r.OnStart"));
    EXPECT_EQ(r->frameCount, 1);
}

TEST(Lifecycle, AnExceptionInAHookIsLoggedAndTheLoopGoesOn) {
    struct Thrower : Behaviour {
        int frames = 0;
        void OnFrame() override {
            // Counted before the throw, so the number shows how often the hook was entered, not
            // how often it finished.
            ++frames;
            throw std::out_of_range("index 3 outside the list");
        }
    };
    Engine engine;
    LogCapture log;
    auto* t = SceneObject::Create("Thrower")->AddComponent<Thrower>();
    engine.RunFrames(2);
    // A count of 2 means the first exception neither ended the loop nor stopped later calls to
    // this behaviour.
    EXPECT_EQ(t->frames, 2);
    EXPECT_TRUE(log.Contains("OnFrame of 'Thrower' failed: index 3 outside the list", LogLevel::Error));
}

}  // namespace
