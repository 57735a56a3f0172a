/*
 * Runs coroutines and delayed calls on the engine's simulated clock and checks the exact frame,
 * step or second at which each one goes on. Small behaviours leave marks in a trace or a counter,
 * and the tests read these between calls that advance the engine by a known time. The same marks
 * show what a time scale of zero holds back and what ends a routine for good. The engine has to be
 * created before any object, and time passes only inside its run calls, so the numbers repeat
 * exactly.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "platform/log.h"
#include "platform/routine.h"
#include "platform/time.h"

namespace {

// All routines of one instance append to the same trace, so a test that starts several can check
// the order in which they finish as well as whether they do.
class Steps : public Behaviour {
public:
    std::vector<std::string> trace;
    // Goes through three kinds of wait in turn, with one trace entry after each, so the length of
    // the trace tells which wait it is held at: 2 entries mean the physics step, 3 mean the
    // one-second wait.
    Routine Sequence() {
        trace.push_back("begin");
        co_await WaitFrame();
        trace.push_back("after frame " + std::to_string(Time::FrameCount()));
        co_await WaitPhysicsStep();
        trace.push_back("after step");
        co_await WaitSeconds(1.0f);
        // Adding 0.5 before the cast rounds to the nearest hundredth of a second instead of
        // cutting off: a game time of 1.036 is written as 104.
        trace.push_back("after 1 s at " + std::to_string(static_cast<int>(Time::GameTime() * 100 + 0.5)));
    }
    // Differs from Scaled only in the clock it waits on, so starting both with the same length
    // isolates the effect of the time scale.
    Routine Unscaled(float seconds) {
        co_await WaitUnscaledSeconds(seconds);
        trace.push_back("unscaled done");
    }
    Routine Scaled(float seconds) {
        co_await WaitSeconds(seconds);
        trace.push_back("scaled done");
    }
    // Has no end of its own, so it stops only when something outside ends it. The wait inside the
    // loop is what gives control back; without it StartRoutine would not return.
    Routine Forever() {
        while (true) {
            trace.push_back("tick");
            co_await WaitFrame();
        }
    }
};

TEST(Routines, RunAtOnceUpToTheirFirstWaitThenResumeAtTheirLoopPoints) {
    Engine engine;
    auto* s = SceneObject::Create("S")->AddComponent<Steps>();
    s->StartRoutine(s->Sequence());
    EXPECT_EQ(s->trace, (std::vector<std::string>{"begin"}));
    // A frame of 1/60 s is shorter than the 0.02 s physics step, so this one only ends the frame
    // wait. The next brings the total to about 0.037 s, enough for one step.
    engine.RunFrame(1.0 / 60);
    ASSERT_EQ(s->trace.size(), 2u);
    EXPECT_EQ(s->trace[1], "after frame 1");
    engine.RunFrame(0.02);
    EXPECT_EQ(s->trace.size(), 3u);
    // The one-second wait is checked from both sides: 0.9 s is too short and 1.1 s is enough, with
    // a margin wide enough that frame rounding doesn't matter.
    engine.RunSeconds(0.9);
    EXPECT_EQ(s->trace.size(), 3u);
    engine.RunSeconds(0.2);
    EXPECT_EQ(s->trace.size(), 4u);
}

// The routine is started from OnFrame in frame 1 and must not be picked up again in that same
// frame, or a loop of frame waits could run more than once per frame.
TEST(Routines, AFrameWaitStartedDuringAFrameResumesOnTheNextOne) {
    struct StartsInFrame : Behaviour {
        // Frame numbers are not negative, so -1 means the routine has not resumed yet.
        int resumedOnFrame = -1;
        bool started = false;
        Routine R() {
            co_await WaitFrame();
            resumedOnFrame = static_cast<int>(Time::FrameCount());
        }
        void OnFrame() override {
            if (!started) {
                started = true;
                StartRoutine(R());
            }
        }
    };
    Engine engine;
    auto* b = SceneObject::Create("B")->AddComponent<StartsInFrame>();
    engine.RunFrame(1.0 / 60);
    EXPECT_EQ(b->resumedOnFrame, -1);
    engine.RunFrame(1.0 / 60);
    EXPECT_EQ(b->resumedOnFrame, 2);
}

TEST(Routines, UnscaledWaitsRunWhileTheGameIsPausedAndScaledOnesHold) {
    Engine engine;
    auto* s = SceneObject::Create("S")->AddComponent<Steps>();
    s->StartRoutine(s->Unscaled(0.25f));
    s->StartRoutine(s->Scaled(0.25f));
    // Set before any frame runs, so the scaled wait still has its full 0.25 s to go when the pause
    // ends, and the 0.3 s run afterwards covers it.
    Time::SetTimeScale(0.0f);
    engine.RunSeconds(1.0);
    EXPECT_EQ(s->trace, (std::vector<std::string>{"unscaled done"}));
    Time::SetTimeScale(1.0f);
    engine.RunSeconds(0.3);
    EXPECT_EQ(s->trace, (std::vector<std::string>{"unscaled done", "scaled done"}));
}

TEST(Routines, TimeScaleZeroRunsNoPhysicsStepSoStepWaitsHold) {
    struct StepWaiter : Behaviour {
        int steps = 0;
        Routine R() {
            while (true) {
                co_await WaitPhysicsStep();
                ++steps;
            }
        }
    };
    Engine engine;
    auto* w = SceneObject::Create("W")->AddComponent<StepWaiter>();
    w->StartRoutine(w->R());
    // Each 0.02 s frame holds exactly one physics step, so ten frames give ten resumptions. The
    // count must then stand still over ten paused frames.
    engine.RunFrames(10, 0.02);
    EXPECT_EQ(w->steps, 10);
    Time::SetTimeScale(0.0f);
    engine.RunFrames(10, 0.02);
    EXPECT_EQ(w->steps, 10);
}

TEST(Routines, EndWithTheirOwnerRemovedOrDeactivated) {
    struct Case {
        const char* what;
        void (*end)(SceneObject*);
    };
    const Case cases[] = {
        {"removed", [](SceneObject* o) { Destroy(o); }},
        {"deactivated", [](SceneObject* o) { o->SetActive(false); }},
        {"parent deactivated", [](SceneObject* o) { o->Parent()->SetActive(false); }},
    };
    // Each case gets an engine of its own, so the routine count starts from nothing and no object
    // is left over from the case before.
    for (const Case& c : cases) {
        Engine engine;
        SceneObject* parent = SceneObject::Create("Parent");
        SceneObject* o = SceneObject::Create("Owner", &parent->GetTransform());
        auto* s = o->AddComponent<Steps>();
        // Tells later whether the behaviour still exists. The raw pointer can't be used for that,
        // since it dangles once the owner has been removed.
        Ref<Steps> alive(s);
        s->StartRoutine(s->Forever());
        engine.RunFrames(2);
        EXPECT_EQ(engine.Scheduler().ActiveCount(), 1u) << c.what;
        c.end(o);
        engine.RunFrames(3);
        EXPECT_EQ(engine.Scheduler().ActiveCount(), 0u) << c.what;
        if (alive) {
            size_t ticks = s->trace.size();
            // Which of the two was switched off depends on the case, so both are switched on; the
            // owner is active in the hierarchy only if its parent is too.
            o->SetActive(true);
            parent->SetActive(true);
            engine.RunFrames(3);
            EXPECT_EQ(s->trace.size(), ticks) << c.what << ": a stopped routine does not come back";
        }
    }
}

TEST(Routines, StopOneOrAll) {
    Engine engine;
    auto* s = SceneObject::Create("S")->AddComponent<Steps>();
    RoutineHandle a = s->StartRoutine(s->Forever());
    s->StartRoutine(s->Forever());
    EXPECT_EQ(engine.Scheduler().ActiveCount(), 2u);
    s->StopRoutine(a);
    // The second routine is still running here, so a repeated stop that hit the wrong one would
    // bring the count to 0 instead of leaving it at 1.
    s->StopRoutine(a);  // a stale handle is ignored
    EXPECT_EQ(engine.Scheduler().ActiveCount(), 1u);
    s->StopAllRoutines();
    EXPECT_EQ(engine.Scheduler().ActiveCount(), 0u);
}

TEST(DelayedCalls, ByMethodNameCountScaledTimeAndCanBeCancelled) {
    struct Loader : Behaviour {
        int loads = 0;
        // C++ can't look up a method by a name held in a string, so the behaviour ties the name to
        // a lambda itself.
        void OnCreate() override { RegisterMethod("LoadInterstitial", [this] { ++loads; }); }
    };
    Engine engine;
    LogCapture log;
    auto* l = SceneObject::Create("Ads")->AddComponent<Loader>();
    l->Invoke("LoadInterstitial", 2.0f);
    EXPECT_TRUE(l->IsInvoking("LoadInterstitial"));
    engine.RunSeconds(1.9);
    EXPECT_EQ(l->loads, 0);
    // The call has 0.1 s left at this point. Three paused seconds must not use it up; the 0.2 s
    // after the pause does.
    Time::SetTimeScale(0.0f);
    engine.RunSeconds(3.0);
    EXPECT_EQ(l->loads, 0);
    Time::SetTimeScale(1.0f);
    engine.RunSeconds(0.2);
    EXPECT_EQ(l->loads, 1);

    l->Invoke("LoadInterstitial", 1.0f);
    l->CancelInvoke("LoadInterstitial");
    engine.RunSeconds(2.0);
    EXPECT_EQ(l->loads, 1);

    // An unknown name is reported when the call comes due, and two frames are run to show that it
    // is reported once and not again on the next frame.
    l->Invoke("NoSuchMethod", 0.0f);
    engine.RunFrames(2);
    EXPECT_EQ(log.Count("Delayed call Ads.NoSuchMethod: no such method"), 1);
}

}  // namespace

namespace {

TEST(Routines, ARealTimeDelayResumesOnTheMainThreadAfterItsMillisecondsEvenWhilePaused) {
    struct Delayed : Behaviour {
        double resumedAt = -1;
        Routine R() {
            co_await WaitRealMilliseconds(100);
            resumedAt = Time::UnscaledTime();
        }
    };
    Engine engine;
    auto* d = SceneObject::Create("Delay")->AddComponent<Delayed>();
    Time::SetTimeScale(0.0f);
    d->StartRoutine(d->R());
    // Five frames come to 0.083 s and the sixth reaches 0.1 s. The tolerance below is far smaller
    // than a frame, so resuming on the seventh, at 0.117 s, would fail.
    engine.RunFrames(5);  // 0.083 s
    EXPECT_LT(d->resumedAt, 0);
    engine.RunFrames(2);
    EXPECT_NEAR(d->resumedAt, 0.1, 1e-4);
}

}  // namespace
