/*
 * Checks callbacks that are delayed by physics steps or by game seconds and are tied to a host
 * component. The fixture creates an object with such a host; each test starts delays, steps the
 * engine by known amounts and looks at the number of calls. A pending delay ends with its object,
 * so the host must live for as long as the callback is wanted.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "platform/log.h"
#include "platform/scene_object.h"
#include "platform/time.h"
#include "toolkit/ClassDelay.h"

namespace {

class Host : public Behaviour {};

class ClassDelayFixture : public ::testing::Test {
protected:
    void SetUp() override {
        object = SceneObject::Create("Host");
        host = object->AddComponent<Host>();
    }
    Engine engine;
    SceneObject* object = nullptr;
    Host* host = nullptr;
    int calls = 0;
};

TEST_F(ClassDelayFixture, FrameDelaysCountPhysicsStepsAndNoneCallsAtOnce) {
    for (int count : {0, -2}) {
        calls = 0;
        ClassDelay::DelayFramesCallBack(host, count, [this] { ++calls; });
        EXPECT_EQ(calls, 1) << "count " << count;
    }

    calls = 0;
    long long stepAtCall = -1;
    ClassDelay::DelayFramesCallBack(host, 3, [&] {
        ++calls;
        stepAtCall = engine.GetClock().physicsStep;
    });
    // Frames of 0.01 s hold one physics step every second frame.
    engine.RunFrames(5, 0.01);
    // Five frames make 0.05 s, which holds two physics steps; the sixth reaches 0.06 s and with it
    // the third step.
    EXPECT_EQ(calls, 0);
    engine.RunFrames(1, 0.01);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(stepAtCall, 3);
}

TEST_F(ClassDelayFixture, SecondDelaysRunOnGameTimeAndWaitOutAPause) {
    ClassDelay::DelaySecondCallBack(host, 0.0f, [this] { ++calls; });
    EXPECT_EQ(calls, 0) << "a seconds delay always waits for a later frame";
    engine.RunFrame(1.0 / 60);
    EXPECT_EQ(calls, 1);

    calls = 0;
    ClassDelay::DelaySecondCallBack(host, 1.0f, [this] { ++calls; });
    engine.RunSeconds(0.5);
    Time::SetTimeScale(0);
    engine.RunSeconds(3);
    EXPECT_EQ(calls, 0);
    Time::SetTimeScale(1);
    // The running time so far is 0.5 + 0.45 = 0.95 s, just short of the delay. The next 0.1 s
    // passes it, and the 3 s of pause add nothing.
    engine.RunSeconds(0.45);
    EXPECT_EQ(calls, 0);
    engine.RunSeconds(0.1);
    EXPECT_EQ(calls, 1);
}

TEST_F(ClassDelayFixture, ADelayWhoseObjectGoesAwayNeverCallsBack) {
    ClassDelay::DelaySecondCallBack(host, 0.5f, [this] { ++calls; });
    ClassDelay::DelayFramesCallBack(host, 10, [this] { ++calls; });
    engine.RunFrames(3);
    Destroy(object);
    // Two seconds are longer than either delay, so one that had survived its object would have
    // called by now.
    engine.RunSeconds(2);
    EXPECT_EQ(calls, 0);
}

TEST_F(ClassDelayFixture, AnEmptyCallbackIsSkipped) {
    // Calling an empty one would throw, and the routine's end by an error is only a log line.
    LogCapture log;
    // A count of 0 takes the immediate path and the other two calls wait first, so the check for
    // an empty callback is needed on both paths.
    ClassDelay::DelayFramesCallBack(host, 0, nullptr);
    ClassDelay::DelayFramesCallBack(host, 2, nullptr);
    ClassDelay::DelaySecondCallBack(host, 0.1f, ClassDelay::CallBack{});
    engine.RunSeconds(0.5);
    // The message after the check is built only when it fails, and then there is an entry for
    // front to return.
    EXPECT_TRUE(log.Entries().empty()) << log.Texts().front();
}

}  // namespace
