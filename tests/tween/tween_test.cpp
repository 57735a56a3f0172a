/*
 * Checks the tween engine from outside: a test starts tweens through the Tween calls, steps an
 * Engine frame by frame, then reads back the value, the callbacks and the handle. TweenFixture
 * gives its tests an engine with one object to move, while a few tests build an engine of their
 * own. The eases are compared with the tweeny library's curves through a table; timing, loops,
 * clocks, ownership, shakes and bad arguments are checked on running tweens. Time scale and random
 * draws are shared state outside the handles, so tests that change the scale restore it and tests
 * that measure a shake seed first.
 */
#include <cstdint>
#include <tweeny.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/canvas.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"
#include "platform/tween.h"

namespace {

// One step at 60 frames a second. The tests count on RunFrames without a step using the same
// length, so that 30 frames are half a second.
constexpr double kFrame = 1.0 / 60.0;

// A scene object to move, made in an engine of the test's own.
int LinesContaining(const LogCapture& log, const std::string& part) {
    // Counts lines, not matches: a line that holds the text twice adds one. The tests use it to
    // check how many warnings a group of calls gave.
    int n = 0;
    for (const std::string& line : log.Texts()) n += line.find(part) != std::string::npos ? 1 : 0;
    return n;
}

struct TweenFixture : ::testing::Test {
    // Members are built in this order and it matters: the object is created while the engine
    // exists, and t refers into the object. After a test destroys the object, t must not be used.
    Engine engine;
    SceneObject* object = SceneObject::Create("Target");
    Transform& t = object->GetTransform();
};

// ---- eases ----

using Curve = float (*)(float);
// Turns a tweeny ease type into a plain function whose address fits the table. Run from 0 to 1,
// the library returns the eased fraction itself, which is what Evaluate is compared with.
template <class E>
float Direct(float p) {
    return E::template run<float>(p, 0.0f, 1.0f);
}

// Ties an ease to the name EaseName must give and to the curve it must follow.
struct EaseCase {
    Ease ease;
    const char* name;
    Curve reference;
};

const EaseCase kEases[] = {
    {Ease::Linear, "Linear", &Direct<tweeny::easing::linearEasing>},
    {Ease::InQuad, "InQuad", &Direct<tweeny::easing::quadraticInEasing>},
    {Ease::OutQuad, "OutQuad", &Direct<tweeny::easing::quadraticOutEasing>},
    {Ease::InOutQuad, "InOutQuad", &Direct<tweeny::easing::quadraticInOutEasing>},
    {Ease::InCubic, "InCubic", &Direct<tweeny::easing::cubicInEasing>},
    {Ease::OutCubic, "OutCubic", &Direct<tweeny::easing::cubicOutEasing>},
    {Ease::InOutCubic, "InOutCubic", &Direct<tweeny::easing::cubicInOutEasing>},
    {Ease::InQuart, "InQuart", &Direct<tweeny::easing::quarticInEasing>},
    {Ease::OutQuart, "OutQuart", &Direct<tweeny::easing::quarticOutEasing>},
    {Ease::InOutQuart, "InOutQuart", &Direct<tweeny::easing::quarticInOutEasing>},
    {Ease::InQuint, "InQuint", &Direct<tweeny::easing::quinticInEasing>},
    {Ease::OutQuint, "OutQuint", &Direct<tweeny::easing::quinticOutEasing>},
    {Ease::InOutQuint, "InOutQuint", &Direct<tweeny::easing::quinticInOutEasing>},
    {Ease::InSine, "InSine", &Direct<tweeny::easing::sinusoidalInEasing>},
    {Ease::OutSine, "OutSine", &Direct<tweeny::easing::sinusoidalOutEasing>},
    {Ease::InOutSine, "InOutSine", &Direct<tweeny::easing::sinusoidalInOutEasing>},
    {Ease::InExpo, "InExpo", &Direct<tweeny::easing::exponentialInEasing>},
    {Ease::OutExpo, "OutExpo", &Direct<tweeny::easing::exponentialOutEasing>},
    {Ease::InOutExpo, "InOutExpo", &Direct<tweeny::easing::exponentialInOutEasing>},
    {Ease::InCirc, "InCirc", &Direct<tweeny::easing::circularInEasing>},
    {Ease::OutCirc, "OutCirc", &Direct<tweeny::easing::circularOutEasing>},
    {Ease::InOutCirc, "InOutCirc", &Direct<tweeny::easing::circularInOutEasing>},
    {Ease::InBack, "InBack", &Direct<tweeny::easing::backInEasing>},
    {Ease::OutBack, "OutBack", &Direct<tweeny::easing::backOutEasing>},
    {Ease::InOutBack, "InOutBack", &Direct<tweeny::easing::backInOutEasing>},
    {Ease::InElastic, "InElastic", &Direct<tweeny::easing::elasticInEasing>},
    {Ease::OutElastic, "OutElastic", &Direct<tweeny::easing::elasticOutEasing>},
    {Ease::InOutElastic, "InOutElastic", &Direct<tweeny::easing::elasticInOutEasing>},
    {Ease::InBounce, "InBounce", &Direct<tweeny::easing::bounceInEasing>},
    {Ease::OutBounce, "OutBounce", &Direct<tweeny::easing::bounceOutEasing>},
    {Ease::InOutBounce, "InOutBounce", &Direct<tweeny::easing::bounceInOutEasing>},
};
// A new ease without a row here stops the build. Only the number of rows is compared, so a row
// entered twice in place of another would get past this.
static_assert(sizeof(kEases) / sizeof(kEases[0]) == static_cast<size_t>(Ease::Count));

TEST(Eases, EndPointsAreExactAndInnerPointsMatchTheReferenceCurves) {
    for (const EaseCase& c : kEases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(EaseName(c.ease), c.name);
        // The ends are compared exactly. A bare formula such as 2^(10(p - 1)) gives about 0.001 at
        // p = 0, and a tween with that ease would jump on its first step.
        EXPECT_EQ(Evaluate(c.ease, 0.0f), 0.0f);
        EXPECT_EQ(Evaluate(c.ease, 1.0f), 1.0f);
        for (float p : {0.1f, 0.25f, 0.5f, 0.75f, 0.9f}) EXPECT_FLOAT_EQ(Evaluate(c.ease, p), c.reference(p)) << p;
    }
}

TEST(Eases, MidpointsHaveTheirKnownValues) {
    // Values worked out by hand from the curves' formulas, so a mix-up of in and out shows.
    EXPECT_FLOAT_EQ(Evaluate(Ease::OutQuad, 0.5f), 0.75f);
    // In and out are told apart by pairs like this: InQuad gives 0.5 * 0.5 = 0.25 where OutQuad
    // gives 1 - 0.25 = 0.75. InOutQuad passes through the middle at 0.5.
    EXPECT_FLOAT_EQ(Evaluate(Ease::InQuad, 0.5f), 0.25f);
    EXPECT_FLOAT_EQ(Evaluate(Ease::InOutQuad, 0.5f), 0.5f);
    // 1 - 0.5^3 = 0.875.
    EXPECT_FLOAT_EQ(Evaluate(Ease::OutCubic, 0.5f), 0.875f);
    EXPECT_NEAR(Evaluate(Ease::OutSine, 0.5f), std::sin(math::kPi / 4), 1e-6f);
    EXPECT_LT(Evaluate(Ease::InBack, 0.2f), 0.0f);  // pulls back before it goes
}

TEST(Eases, PositionsOutsideTheRunAreClamped) {
    // OutBack goes past 1 on its way, so clamping the result would spoil the curve; it is the
    // position that is limited to 0 to 1.
    EXPECT_EQ(Evaluate(Ease::OutBack, -0.5f), 0.0f);
    EXPECT_EQ(Evaluate(Ease::OutBack, 1.5f), 1.0f);
    // NaN fails every comparison, so a plain clamp would let it through; it has to count as the
    // start.
    EXPECT_EQ(Evaluate(Ease::OutQuad, NAN), 0.0f);
}

// ---- timing and values ----

TEST_F(TweenFixture, StartsFromTheValueAtTheCallAndStepsFromTheNextFrame) {
    float field = 2.0f;
    // The getter is read during this call, so the start is 2 and the distance 10.
    Tween tween = Tween::Float([&] { return field; }, [&](float v) { field = v; }, 12.0f, 1.0f);
    field = 4.0f;  // a later change of the field does not move the start
    EXPECT_TRUE(tween.IsActive());
    engine.RunFrames(30);
    // Halfway OutQuad gives 0.75, so the field is 2 + 10 * 0.75 = 9.5. Had the start been taken
    // after the change to 4, it would be 4 + 8 * 0.75 = 10.
    EXPECT_NEAR(field, 2.0f + 10.0f * Evaluate(Ease::OutQuad, 0.5f), 1e-4f);
    engine.RunFrames(30);
    EXPECT_EQ(field, 12.0f);
    EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenFixture, TheDefaultEaseIsOutQuad) {
    Tween::LocalMoveX(t, 100.0f, 1.0f);
    engine.RunFrames(15);
    // No ease is set. A quarter of the way OutQuad gives 1 - 0.75^2 = 0.4375, so x is 43.75, where
    // a linear run would be at 25.
    EXPECT_NEAR(t.LocalPosition().x, 100.0f * Evaluate(Ease::OutQuad, 0.25f), 1e-3f);
}

TEST_F(TweenFixture, CompletionComesAfterTheFinalValueAndItsUpdate) {
    // The callbacks read the transform themselves, so each entry shows the value already written
    // when that callback ran.
    std::vector<std::string> journal;
    Tween::LocalPosition(t, Vec3(1, 2, 3), 0.25f)
        .OnUpdate([&] { journal.push_back("update " + std::to_string(t.LocalPosition().x)); })
        .OnComplete([&] {
            journal.push_back("complete at " + std::to_string(t.LocalPosition().x) + " frame " +
                              std::to_string(Time::FrameCount()));
        });
    // Five frames more than the run needs, so an update or a second completion after the end would
    // make the journal too long.
    engine.RunFrames(20);
    ASSERT_EQ(journal.size(), 16u);  // 15 updates over 0.25 s, the last one at the end, then completion
    EXPECT_EQ(journal[14], "update " + std::to_string(1.0f));
    EXPECT_EQ(journal[15], "complete at " + std::to_string(1.0f) + " frame 15");
    EXPECT_EQ(t.LocalPosition(), Vec3(1, 2, 3));
}

TEST_F(TweenFixture, EndValuesAreWrittenExactlyWhateverTheEase) {
    // These curves overshoot or bounce, and start + (end - start) * 1 can differ from end in the
    // last bit for floats like these. Equality holds only if the target itself is written at the
    // end.
    for (Ease ease : {Ease::OutQuad, Ease::OutElastic, Ease::InOutBack, Ease::OutBounce}) {
        SCOPED_TRACE(EaseName(ease));
        t.SetLocalPosition(Vec3(0.1f, 0.2f, 0.3f));
        Tween::LocalPosition(t, Vec3(0.7f, -1.3f, 1e-3f), 0.3f).SetEase(ease);
        engine.RunFrames(25);
        EXPECT_EQ(t.LocalPosition(), Vec3(0.7f, -1.3f, 1e-3f));
    }
}

TEST_F(TweenFixture, OneAxisLeavesTheOthersToOtherWriters) {
    Tween::LocalMoveX(t, 10.0f, 0.5f).SetEase(Ease::Linear);
    for (int i = 0; i < 40; ++i) {
        // Stands for another writer: y and z are replaced each frame and x is handed back as read.
        // A tween that wrote all three axes would put y and z back, and the final y would not be
        // the last i, 39.
        t.SetLocalPosition(Vec3(t.LocalPosition().x, static_cast<float>(i), 5.0f));
        engine.RunFrame(kFrame);
    }
    EXPECT_EQ(t.LocalPosition(), Vec3(10.0f, 39.0f, 5.0f));
}

TEST_F(TweenFixture, WorldPositionAndRotationTweensReachTheirTargetsUnderAParent) {
    SceneObject* parent = SceneObject::Create("Parent");
    // The parent is moved and turned, so world and local values differ and a world target written
    // as a local one would end up elsewhere.
    parent->GetTransform().SetPosition(Vec3(5, 0, 0));
    parent->GetTransform().SetEulerAngles(Vec3(0, 90, 0));
    t.SetParent(&parent->GetTransform(), true);
    Tween::Position(t, Vec3(1, 2, 3), 1.0f);
    Tween::EulerAngles(t, Vec3(0, 330, 0), 1.0f);
    engine.RunFrames(61);
    EXPECT_NEAR(glm::length(t.Position() - Vec3(1, 2, 3)), 0.0f, 1e-4f);
    // Compares only the final orientation, so it does not matter which way round the turn to 330
    // degrees went.
    EXPECT_NEAR(math::Angle(t.Rotation(), math::Euler(0, 330, 0)), 0.0f, 0.05f);
}

TEST_F(TweenFixture, RotationTakesTheShorterWayRound) {
    t.SetRotation(math::Euler(0, 350, 0));
    Tween::Rotation(t, math::Euler(0, 10, 0), 1.0f).SetEase(Ease::Linear);
    engine.RunFrames(30);
    // From 350 to 10 the short way is 20 degrees through 0, which is the middle of the run. The
    // long way would be at 180 by then.
    EXPECT_NEAR(math::Angle(t.Rotation(), math::Euler(0, 0, 0)), 0.0f, 0.5f);
}

TEST_F(TweenFixture, SnappingWritesWholeUnits) {
    // The last argument turns snapping on. Halfway the eased x is 7.5, which must come out as a
    // whole number.
    Tween::LocalPosition(t, Vec3(10, -7, 3), 1.0f, true);
    for (int i = 0; i < 60; ++i) {
        engine.RunFrame(kFrame);
        Vec3 p = t.LocalPosition();
        ASSERT_EQ(p, glm::round(p)) << "frame " << i;
    }
    EXPECT_EQ(t.LocalPosition(), Vec3(10, -7, 3));
}

TEST_F(TweenFixture, ADelayHoldsTheStartThenCountsFromItsEnd) {
    float field = 0;
    // The delay takes the first 30 frames and the run the next 30, so 15 frames after the delay a
    // linear run stands at 0.5.
    Tween::Float([&] { return field; }, [&](float v) { field = v; }, 1.0f, 0.5f).SetDelay(0.5f).SetEase(Ease::Linear);
    engine.RunFrames(30);
    EXPECT_EQ(field, 0.0f);
    engine.RunFrames(15);
    EXPECT_NEAR(field, 0.5f, 1e-3f);
    engine.RunFrames(15);
    EXPECT_EQ(field, 1.0f);
}

// Overlapping glides of one field, as the camera rig starts them: each takes the value of the
// moment as its start, and the one started last decides the end.
TEST_F(TweenFixture, OverlappingFloatTweensEndAtTheLastStartedOnesTarget) {
    float offset = 0;
    auto glide = [&](float by) {
        // The target is fixed at the call from the offset of that moment, and so is the start, so
        // two glides do not add up to the sum of their distances.
        Tween::Float([&] { return offset; }, [&](float v) { offset = v; }, offset + by, 1.0f);
    };
    glide(1.0f);
    engine.RunFrames(30);
    // Halfway through the first glide this is 0.75, so the second aims for 1.75 and not for 2.
    const float atSecondCall = offset;
    glide(1.0f);
    // The first glide finishes after 30 of these frames and the second after 60, so the last write
    // comes from the second whatever order they write in while they overlap.
    engine.RunFrames(90);
    EXPECT_EQ(offset, atSecondCall + 1.0f);
    EXPECT_LT(offset, 2.0f);
}

// ---- loops ----

struct LoopCase {
    const char* name;
    // The number of runs in all, not of extra repeats: 2 with Yoyo is once there and once back. 0
    // is treated as 1.
    int loops;
    LoopType type;
    float endValue;    // after every run
    float midValue;    // halfway through the second run (linear ease)
};

TEST_F(TweenFixture, LoopsEndWhereTheirCountAndTypeSay) {
    const LoopCase cases[] = {
        {"two to and fro", 2, LoopType::Yoyo, 0.0f, 5.0f},
        {"three to and fro", 3, LoopType::Yoyo, 10.0f, 5.0f},
        {"two restarts", 2, LoopType::Restart, 10.0f, 5.0f},
        {"no loop", 1, LoopType::Yoyo, 10.0f, 10.0f},
        {"zero means one", 0, LoopType::Restart, 10.0f, 10.0f},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        float field = 0;
        Tween tween = Tween::Float([&] { return field; }, [&](float v) { field = v; }, 10.0f, 0.5f)
                          .SetEase(Ease::Linear)
                          .SetLoops(c.loops, c.type);
        // A run takes 30 frames, so 45 end halfway through the second one. Yoyo is then on its way
        // from 10 to 0 and Restart from 0 to 10, and both pass 5. A tween of one run has already
        // finished at 10.
        engine.RunFrames(45);
        EXPECT_NEAR(field, c.midValue, 1e-3f);
        // 105 frames are 1.75 s, past the 1.5 s of the longest case. With Yoyo an even count ends
        // at the start and an odd one at the target.
        engine.RunFrames(60);
        EXPECT_EQ(field, c.endValue);
        EXPECT_FALSE(tween.IsActive());
    }
}

TEST_F(TweenFixture, AnEndlessToAndFroSwingStaysBetweenItsEndsAndKeepsItsPhase) {
    // The tutorial hand: local x from x0 to -x0 and back, 0.65 s a sweep, for ever.
    t.SetLocalPosition(Vec3(100, 0, 0));
    Tween swing = Tween::LocalMoveX(t, -100.0f, 0.65f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo);
    float lowest = 100, highest = -100;
    for (int i = 0; i < 60 * 13; ++i) {  // 13 s: 20 sweeps
        engine.RunFrame(kFrame);
        lowest = std::min(lowest, t.LocalPosition().x);
        highest = std::max(highest, t.LocalPosition().x);
    }
    EXPECT_TRUE(swing.IsActive());
    EXPECT_GE(lowest, -100.0f);
    EXPECT_LE(highest, 100.0f);
    // A sweep of 0.65 s is 39 whole frames, so a frame falls close to each turning point although
    // x travels about 5 units a frame.
    EXPECT_LT(lowest, -99.0f);
    EXPECT_GT(highest, 99.0f);
    // After 20 whole sweeps it is back at x0 (within a frame's travel).
    EXPECT_NEAR(t.LocalPosition().x, 100.0f, 200.0f / 0.65f * kFrame + 1e-3f);
    // 13 s divided by 0.65 s a sweep. Both directions count, so a full to and fro adds two.
    EXPECT_EQ(swing.CompletedLoops(), 20);
}

TEST_F(TweenFixture, AHandAtTheOriginDoesNotMove) {
    // Start and target are both 0, so the tween runs over no distance; it must leave x at 0 and
    // not turn it into NaN.
    Tween::LocalMoveX(t, -t.LocalPosition().x, 0.65f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo);
    engine.RunFrames(100);
    EXPECT_EQ(t.LocalPosition().x, 0.0f);
}

TEST_F(TweenFixture, AFrameLongerThanSeveralRunsCountsThemAll) {
    float field = 0;
    Tween tween = Tween::Float([&] { return field; }, [&](float v) { field = v; }, 1.0f, 0.1f)
                      .SetEase(Ease::Linear)
                      .SetLoops(-1, LoopType::Restart);
    engine.RunFrame(kFrame);      // the creation frame's successor takes the first step
    engine.RunFrame(0.25);        // 2.5 runs in one frame
    EXPECT_EQ(tween.CompletedLoops(), 2);
    // 0.0167 + 0.25 = 0.2667 s have passed. Two whole runs take 0.2 of them, and the remaining
    // 0.0667 of a 0.1 s run puts the field at 0.667.
    EXPECT_NEAR(field, (kFrame + 0.25 - 0.2) / 0.1, 1e-3);
}

TEST_F(TweenFixture, AnEndlessLoopOfTinyRunsKeepsGoing) {
    float field = 0;
    Tween tween = Tween::Float([&] { return field; }, [&](float v) { field = v; }, 1.0f, 1e-7f)
                      .SetEase(Ease::Linear)
                      .SetLoops(-1, LoopType::Yoyo);
    // A frame of 1/3 s holds about 3.3 million runs, so stepping through them one by one would be
    // far too slow. The total of about 2.7 billion is more than a 32-bit int can hold, so the
    // count must not wrap round and end the loop.
    engine.RunFrames(800, 1.0 / 3.0);  // millions of runs a frame, billions in all
    EXPECT_TRUE(tween.IsActive());
    EXPECT_GT(tween.CompletedLoops(), 1000000);
    // Written as two comparisons joined, so a NaN fails it too.
    EXPECT_TRUE(field >= 0.0f && field <= 1.0f);
}

// ---- clocks ----

TEST_F(TweenFixture, UnscaledTweensRunAtTimeScaleZeroAndScaledOnesWait) {
    struct Case {
        bool unscaled;
        float timeScale;
        float expected;  // after 30 frames of a linear 1 s tween from 0 to 1
    };
    // 30 frames are 0.5 s of real time. At scale 0.5 only 0.25 s of game time pass, which a scaled
    // tween follows and an unscaled one does not.
    const Case cases[] = {{true, 0.0f, 0.5f}, {false, 0.0f, 0.0f}, {false, 0.5f, 0.25f}, {true, 0.5f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unscaled ? "unscaled" : "scaled") + " at " + std::to_string(c.timeScale));
        Time::SetTimeScale(c.timeScale);
        float field = 0;
        Tween tween = Tween::Float([&] { return field; }, [&](float v) { field = v; }, 1.0f, 1.0f)
                          .SetEase(Ease::Linear)
                          .SetUpdate(c.unscaled);
        engine.RunFrames(30);
        EXPECT_NEAR(field, c.expected, 1e-3f);
        // The tween is only partly done, and its setter refers to a field that ends with this
        // round, so it has to stop before then.
        tween.Kill();
    }
    Time::SetTimeScale(1.0f);
}

// ---- ownership ----

TEST_F(TweenFixture, ARemovedTargetStopsTheTweenSilently) {
    bool updatedAfterRemoval = false, completed = false;
    bool removed = false;
    // The removal frame may still step the tween, so an update counts as late only once removed is
    // set, after that frame.
    Tween tween = Tween::LocalScale(t, 3.0f, 1.0f)
                      .OnUpdate([&] { updatedAfterRemoval = updatedAfterRemoval || removed; })
                      .OnComplete([&] { completed = true; });
    engine.RunFrames(20);
    Destroy(object);
    engine.RunFrame(kFrame);  // the removal takes effect at the end of this frame
    removed = true;
    // Enough to finish the 1 s run if it were still alive, so a late completion would show.
    engine.RunFrames(60);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_FALSE(updatedAfterRemoval);
    EXPECT_FALSE(completed);
    // The tween's record is gone too, not merely cut off from its handle.
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenFixture, AGetterSetterTweenStopsWithItsOwner) {
    SceneObject* owner = SceneObject::Create("Owner");
    auto* behaviour = owner->AddComponent<Behaviour>();
    int writes = 0;
    // A getter and setter name no object, so the last argument ties the tween's life to the
    // behaviour. Without it nothing would stop the writes when the object goes.
    Tween tween = Tween::Float([] { return 0.0f; }, [&](float) { ++writes; }, 1.0f, 1.0f, behaviour);
    engine.RunFrames(10);
    EXPECT_EQ(writes, 10);
    Destroy(owner);
    engine.RunFrames(10);
    EXPECT_EQ(writes, 11);  // the frame of the removal still ran its step before the removal
    EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenFixture, InactiveTargetsAreStillTweened) {
    // Switching the object off does not pause its tweens: 40 frames cover the 30 of the run, and
    // it ends at the target.
    object->SetActive(false);
    Tween::LocalPosition(t, Vec3(4, 0, 0), 0.5f);
    engine.RunFrames(40);
    EXPECT_EQ(t.LocalPosition(), Vec3(4, 0, 0));
}

TEST_F(TweenFixture, KillingWithOrWithoutCompletion) {
    struct Case {
        bool complete;
        // Read only in the completing case. A plain kill is checked against the value found
        // halfway, so the -1 there is not used.
        float value;
        int completions;
    };
    for (const Case c : {Case{false, -1.0f, 0}, Case{true, 8.0f, 1}}) {
        SCOPED_TRACE(c.complete ? "complete" : "plain");
        t.SetLocalPosition(Vec3(0));
        int completions = 0;
        Tween tween = Tween::LocalMoveX(t, 8.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
        engine.RunFrames(30);
        const float halfway = t.LocalPosition().x;
        tween.Kill(c.complete);
        tween.Kill(c.complete);  // a second kill finds nothing
        // Together with the first 30 this goes past the end of the run, so a tween that survived
        // the kill would move x on or complete again.
        engine.RunFrames(40);
        EXPECT_EQ(t.LocalPosition().x, c.complete ? c.value : halfway);
        EXPECT_EQ(completions, c.completions);
        EXPECT_FALSE(tween.IsActive());
    }
}

TEST_F(TweenFixture, KillAllFindsTweensByTransformObjectOrOwner) {
    auto* script = object->AddComponent<Behaviour>();
    SceneObject* other = SceneObject::Create("Other");
    // Starts four tweens: two on the transform, one owned by the script and one on another object,
    // which a kill by the first object must leave alone.
    auto startAll = [&] {
        Tween::LocalMoveX(t, 5.0f, 1.0f);
        Tween::LocalScale(t, 2.0f, 1.0f);
        Tween::Float([] { return 0.0f; }, [](float) {}, 1.0f, 1.0f, script);
        Tween::LocalMoveY(other->GetTransform(), 1.0f, 1.0f);
    };
    struct Case {
        const char* name;
        const Object* target;
        int killed;
    };
    const Case cases[] = {
        {"the transform", &t, 2},
        {"the object: its transform's and its behaviours' tweens", object, 3},
        {"the owner of a getter/setter tween", script, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAll();
        EXPECT_EQ(Tween::KillAll(*c.target), c.killed);
        // What was not asked for must still be running: killing by the object takes 2 + 1 of the
        // four and leaves the one on the other object.
        EXPECT_EQ(Tween::ActiveCount(), 4 - c.killed);
        // Clears what the case left over, so the next one starts counting from 0.
        Tween::KillAll(*object);
        Tween::KillAll(*other);
        ASSERT_EQ(Tween::ActiveCount(), 0);
    }
}

TEST_F(TweenFixture, KillAllWithCompletionJumpsToTheEnd) {
    bool done = false;
    Tween::LocalPosition(t, Vec3(3, 3, 3), 1.0f).OnComplete([&] { done = true; });
    engine.RunFrames(5);
    // The end value and the completion come within this call; no frame runs before they are
    // checked.
    EXPECT_EQ(Tween::KillAll(t, true), 1);
    EXPECT_TRUE(done);
    EXPECT_EQ(t.LocalPosition(), Vec3(3, 3, 3));
}

// The pop-in of a part: grow, and on completion shrink back; both runs end exactly.
TEST_F(TweenFixture, ACompletionCallbackMayStartTheNextTween) {
    const Vec3 s0 = t.LocalScale();
    float largest = 0;
    // The callback starts a tween on the same transform while the first is finishing. Its start is
    // the grown scale, as the end value is written before completion.
    Tween::LocalScale(t, s0 * 2.0f, 0.15f).OnComplete([&] { Tween::LocalScale(t, s0, 0.15f); });
    // Two runs of 9 frames each. largest reaches exactly 2 only if the first run writes its end,
    // and s0 is back only if the second starts without losing a frame.
    for (int i = 0; i < 18; ++i) {
        engine.RunFrame(kFrame);
        largest = std::max(largest, t.LocalScale().x);
    }
    EXPECT_EQ(largest, 2.0f);
    EXPECT_EQ(t.LocalScale(), s0);
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenFixture, ACallbackKillingItsOwnTweenOrStartingManyIsSafe) {
    Tween self;
    int updates = 0;
    // The callback refers to self and not to a copy. That works because the first update comes
    // with a frame, after the assignment is done.
    self = Tween::LocalMoveX(t, 1.0f, 1.0f).OnUpdate([&] {
        ++updates;
        self.Kill();
        // Enough to need fresh room for records while this one is being stepped.
        for (int i = 0; i < 1200; ++i) Tween::LocalMoveY(t, static_cast<float>(i), 0.1f);
    });
    // The tweens started in the callback last 0.1 s, about 6 frames, so all 1200 are over by the
    // end and the active count must be 0.
    engine.RunFrames(20);
    // No further update follows the kill, although the kill came from inside the tween's own step.
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenFixture, ASetterThatKillsItsOwnTweenEndsItOnce) {
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "killed completing" : "killed");
        Tween self;
        int writes = 0, updates = 0, completions = 0;
        self = Tween::Float([] { return 0.0f; },
                            [&](float) {
                                ++writes;
                                // With completion this call writes the end value, which runs the
                                // setter and this kill once more. The inner call must find the
                                // tween already ending, or it would go on without end.
                                self.Kill(complete);
                            },
                            1.0f, 1.0f)
                   .OnUpdate([&] { ++updates; })
                   .OnComplete([&] { ++completions; });
        engine.RunFrames(3);
        EXPECT_FALSE(self.IsActive());
        // Completing from inside the setter writes the end once more and then completes.
        EXPECT_EQ(writes, complete ? 2 : 1);
        // A plain kill in the setter ends the step there, with no update. A completing one gives
        // one update and one completion, however often Kill is called.
        EXPECT_EQ(updates, complete ? 1 : 0);
        EXPECT_EQ(completions, complete ? 1 : 0);
        // Killing from outside, with completion, while the setter kills again.
        writes = updates = completions = 0;
        self = Tween::Float([] { return 0.0f; },
                            [&](float) {
                                ++writes;
                                self.Kill(true);
                            },
                            1.0f, 1.0f)
                   .OnComplete([&] { ++completions; });
        // No frame has run, so the single write is the end value of this call; the kill inside the
        // setter must not add a second write or completion.
        self.Kill(true);
        EXPECT_EQ(writes, 1);
        EXPECT_EQ(completions, 1);
    }
}

TEST(TweenHandles, StaleAndEmptyHandlesIgnoreEveryCall) {
    Engine engine;
    Tween empty;
    // Each setter returns a handle even when there is no tween behind it, so the chain goes on.
    // FAIL in the callback shows if anything completes.
    empty.SetEase(Ease::InQuad).SetLoops(3).OnComplete([] { FAIL(); }).Kill(true);
    EXPECT_FALSE(empty.IsActive());
    float field = 0;
    // With no duration it is over after its first step, which leaves old pointing at a finished
    // tween.
    Tween old = Tween::Float([&] { return field; }, [&](float v) { field = v; }, 1.0f, 0.0f);
    engine.RunFrames(2);
    Tween fresh = Tween::Float([&] { return field; }, [&](float v) { field = v; }, 5.0f, 1.0f);
    old.Kill(true);  // its slot may hold the fresh tween now: that one must live on
    EXPECT_TRUE(fresh.IsActive());
    // The handles must differ even if both name the same slot.
    EXPECT_FALSE(old == fresh);
}

// Subsystems are made on first use, and that use may come from inside another system's step:
// the first tween of a run started by a contact, or a canvas made in a tween's callback.
TEST(TweenSystems, TheFirstTweenMayStartInsideAnotherSystemsStep) {
    struct Filler : EngineSystem {};
    // Starts one tween in its first LateFrame and then clears the target, so later frames do
    // nothing. The completion makes a canvas, which brings in another system during the tween
    // step.
    struct Starter : EngineSystem {
        Transform* target = nullptr;
        void LateFrame(float, float) override {
            if (!target) return;
            Tween::LocalMoveX(*target, 1.0f, 0.1f).OnComplete([] { RectTransform::Create("Late")->Owner().AddComponent<Canvas>(); });
            target = nullptr;
        }
    };
    Engine engine;
    auto starter = std::make_unique<Starter>();
    SceneObject* object = SceneObject::Create("Target");
    // Set before the move below, after which starter is empty.
    starter->target = &object->GetTransform();
    engine.AddSystem(std::move(starter));
    // Eight systems fill the list's room, so adding the tween engine must move it while the
    // systems after the starter still wait for their step.
    for (int i = 0; i < 7; ++i) engine.AddSystem(std::make_unique<Filler>());
    // The tween needs about 6 frames, which leaves the new canvas several more to be stepped in.
    engine.RunFrames(12);
    EXPECT_EQ(object->GetTransform().LocalPosition().x, 1.0f);
    // A canvas of this name exists only if the completion callback ran.
    EXPECT_EQ(SceneObject::FindFirstObjectOfType<Canvas>()->Owner().Name(), "Late");
}

// ---- shakes and punches ----

TEST_F(TweenFixture, ShakesAndPunchesMoveAndReturnExactlyToTheStart) {
    struct Case {
        const char* name;
        // start begins the tween and read returns the value it moves as a Vec3, so one loop can
        // check positions, scales and anchored positions alike.
        std::function<Tween()> start;
        std::function<Vec3()> read;
    };
    SceneObject* canvasRoot = SceneObject::CreateWithTransform("Canvas", std::make_unique<RectTransform>());
    auto* rect = RectTransform::Create("Popup", &canvasRoot->GetTransform());
    // Uneven values on purpose: adding an offset and taking it away again need not give them back
    // exactly, so the tween has to write the stored start.
    t.SetLocalPosition(Vec3(0.3f, -1.7f, 2.9f));
    t.SetLocalScale(Vec3(0.7f, 1.1f, 1.3f));
    rect->SetAnchoredPosition(Vec2(12.5f, -40.25f));
    auto position = [&] { return t.LocalPosition(); };
    auto scale = [&] { return t.LocalScale(); };
    auto anchored = [&] { return Vec3(rect->AnchoredPosition(), 0.0f); };
    const Case cases[] = {
        {"shake position", [&] { return Tween::ShakePosition(t, 1.35f, 2.0f); }, position},
        {"shake position, no fade", [&] { return Tween::ShakePosition(t, 0.5f, 1.0f, 30, 180, false, false); }, position},
        {"shake anchored position", [&] { return Tween::ShakeAnchoredPosition(*rect, 1.35f, 30, 10, 90, false, true); }, anchored},
        {"shake scale", [&] { return Tween::ShakeScale(t, 0.8f); }, scale},
        {"punch scale", [&] { return Tween::PunchScale(t, Vec3(0.5f), 1.35f, 10, 1.0f); }, scale},
        {"punch position", [&] { return Tween::PunchPosition(t, Vec3(0, 1, 0), 0.6f, 12, 0.5f); }, position},
        {"punch anchored position", [&] { return Tween::PunchAnchoredPosition(*rect, Vec2(0, 50), 0.6f); }, anchored},
    };
    Random::Seed(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3 start = c.read();
        Tween tween = c.start();
        float farthest = 0;
        // 90 frames are 1.5 s, enough for the longest case of 1.35 s. The loop stops early once
        // the tween is over.
        for (int i = 0; i < 90 && tween.IsActive(); ++i) {
            engine.RunFrame(kFrame);
            farthest = std::max(farthest, glm::length(c.read() - start));
        }
        EXPECT_FALSE(tween.IsActive());
        // Without this a tween that did nothing would pass, since it also ends at its start.
        EXPECT_GT(farthest, 0.05f);
        EXPECT_EQ(c.read(), start);
    }
}

TEST(TweenShakes, TheSameSeedShakesTheSameWay) {
    auto run = [](uint64_t seed) {
        // A new engine for each run, seeded through its settings, so nothing carries over from the
        // run before.
        Engine engine(EngineSettings{seed});
        Transform& t = SceneObject::Create("Shaken")->GetTransform();
        Tween::ShakePosition(t, 1.0f, 1.0f);
        std::vector<Vec3> path;
        for (int i = 0; i < 60; ++i) {
            engine.RunFrame(kFrame);
            path.push_back(t.LocalPosition());
        }
        return path;
    };
    // Whole paths are compared exactly, point by point, so one differing draw in 60 frames shows.
    EXPECT_EQ(run(5), run(5));
    EXPECT_NE(run(5), run(6));
}

TEST_F(TweenFixture, AFadingShakeShrinksTowardsItsEnd) {
    Random::Seed(3);
    Tween::ShakePosition(t, 2.0f, 1.0f, 10, 90, false, true);
    float firstQuarter = 0, lastQuarter = 0;
    for (int i = 0; i < 120; ++i) {
        engine.RunFrame(kFrame);
        float d = glm::length(t.LocalPosition());
        // The run is 120 frames, so these are its first and last quarters, each judged by its
        // farthest point.
        if (i < 30) firstQuarter = std::max(firstQuarter, d);
        if (i >= 90) lastQuarter = std::max(lastQuarter, d);
    }
    EXPECT_GT(firstQuarter, 0.6f);
    // The strength of 1 limits the distance from the start; the small extra allows for rounding.
    EXPECT_LE(firstQuarter, 1.0f + 1e-4f);
    // With a strength that falls evenly, no more than a quarter of it is left here, 0.25 against
    // the bound of 0.3.
    EXPECT_LT(lastQuarter, 0.3f);
}

TEST_F(TweenFixture, AShakeWithoutRandomnessStaysOnOneLine) {
    Random::Seed(11);
    SceneObject* holder = SceneObject::CreateWithTransform("Line", std::make_unique<RectTransform>());
    auto* line = RectTransform::Of(*holder);
    Tween::ShakeAnchoredPosition(*line, 1.0f, 10, 10, 0, false, false);
    Vec2 first(0);
    // Stops one frame before the end, where the shake is back at its start and has no direction.
    for (int i = 0; i < 59; ++i) {
        engine.RunFrame(kFrame);
        Vec2 p = line->AnchoredPosition();
        // Keeps the first offset long enough to have a direction; all later ones are held against
        // it.
        if (glm::length(first) < 1e-3f) first = p;
        if (glm::length(p) > 1e-3f) {
            // The cross product divided by both lengths is the sine of the angle between them. It
            // is 0 for the same and for the opposite direction, so swinging to both sides passes:
            // (3, 4) and (-6, -8) give 3 * -8 - 4 * -6 = 0.
            float cross = first.x * p.y - first.y * p.x;
            EXPECT_NEAR(cross / (glm::length(first) * glm::length(p)), 0.0f, 1e-3f) << "frame " << i;
        }
    }
}

TEST_F(TweenFixture, PunchElasticityDecidesHowFarItSwingsBack) {
    for (float elasticity : {0.0f, 1.0f}) {
        SCOPED_TRACE(elasticity);
        t.SetLocalPosition(Vec3(0));
        Tween::PunchPosition(t, Vec3(0, 1, 0), 1.0f, 10, elasticity);
        float lowest = 0, highest = 0;
        // Ten frames past the end of the 1 s punch, so the return to the start is covered too.
        for (int i = 0; i < 70; ++i) {
            engine.RunFrame(kFrame);
            lowest = std::min(lowest, t.LocalPosition().y);
            highest = std::max(highest, t.LocalPosition().y);
        }
        // Elasticity affects only the swing back: the first swing reaches the full punch in both
        // cases.
        EXPECT_NEAR(highest, 1.0f, 0.05f);
        if (elasticity == 0.0f) {
            // With no elasticity the value may come back to the start but not pass it.
            EXPECT_GE(lowest, 0.0f);
        } else {
            EXPECT_LT(lowest, -0.5f);
        }
    }
}

// ---- bad arguments ----

TEST_F(TweenFixture, BadArgumentsAreClampedOrRefusedWithAWarning) {
    LogCapture log;
    float field = 1;
    auto setter = [&](float v) { field = v; };
    auto getter = [&] { return field; };

    // A negative duration is taken as 0, not refused, so the tween still reaches its target on the
    // next frame.
    Tween negative = Tween::Float(getter, setter, 5.0f, -2.0f);
    EXPECT_TRUE(log.Contains("Tween Float: duration -2 is not a length of time; using 0", LogLevel::Warning));
    engine.RunFrame(kFrame);
    EXPECT_EQ(field, 5.0f);
    EXPECT_FALSE(negative.IsActive());

    log.Clear();
    Tween nanTarget = Tween::LocalPosition(t, Vec3(NAN, 0, 0), 1.0f);
    // A refused tween gives back a handle that is not active, and callers can go on using it.
    EXPECT_FALSE(nanTarget.IsActive());
    EXPECT_TRUE(log.Contains("Tween LocalPosition not started: the target value is not a finite number", LogLevel::Warning));

    log.Clear();
    // Each bad value is replaced in turn: the endless duration becomes 0, the delay is dropped,
    // and a loop without end over no duration must finish or the frame would never return.
    Tween::Float(getter, setter, 9.0f, INFINITY).SetDelay(NAN).SetLoops(-1);
    EXPECT_EQ(LinesContaining(log, "Tween"), 3);  // the duration, the delay and the endless loop of no duration
    engine.RunFrame(kFrame);
    EXPECT_EQ(field, 9.0f);

    log.Clear();
    // These are refused because no usable value could replace them: there is nothing to write
    // with, the strength is not a number, and a quaternion of zeros describes no rotation.
    EXPECT_FALSE(Tween::Float(getter, nullptr, 1.0f, 1.0f).IsActive());
    EXPECT_FALSE(Tween::ShakePosition(t, 1.0f, NAN).IsActive());
    EXPECT_FALSE(Tween::Rotation(t, Quat(0, 0, 0, 0), 1.0f).IsActive());
    EXPECT_EQ(LinesContaining(log, "not started"), 3);
    engine.RunFrames(5);
    // No NaN from a refused call reached the transform.
    EXPECT_TRUE(std::isfinite(t.LocalPosition().x));
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

}  // namespace
