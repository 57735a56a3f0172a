/*
 * Drives particle effects through an Engine with fixed frames and checks what can be read back
 * from them: counts, places, sizes, colours and the playing state. The tests that step an effect
 * construct the Engine first, build settings (mostly from Still), attach them through MakeEffect,
 * then call Play or Emit and run frames. Where an object may be removed along the way, a Ref is
 * tested instead of the raw pointer. Later tests compare whole runs with each other, by seed or by
 * whether frames are drawn, and the last one goes through the presets by way of the collected
 * render data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "engine/effects/particle_render_data.h"
#include "engine/engine.h"
#include "platform/effects.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"
#include "platform/trails.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// Particles that live long and stand still, so counts and places read plainly.
ParticleSettings Still() {
    ParticleSettings s;
    // 100 seconds outlasts every run that keeps this value, so a count taken at the end equals the
    // number emitted. Tests about dying particles set a shorter life of their own.
    s.startLifetime = 100.0f;
    s.startSpeed = 0.0f;
    s.shape = EmitterShape::Point;
    s.maxParticles = 1000;
    return s;
}

// The effect is only attached here, not started: the caller has to use Play, Emit or playOnStart.
// The pointer belongs to the new object, so it must not be read once that object may have been
// destroyed.
ParticleEffect* MakeEffect(const ParticleSettings& settings, Vec3 at = {0, 0, 0}) {
    SceneObject* o = SceneObject::Create("Effect");
    o->GetTransform().SetPosition(at);
    return o->AddComponent<ParticleEffect>(settings);
}

TEST(ParticleCurve, StraightLinesBetweenKeysAndFlatBeyondThem) {
    struct Case {
        ParticleCurve curve;
        float t;
        float expected;
    };
    // Between keys the value is interpolated: with keys (0.2, 2) and (0.6, 0), t=0.4 is halfway,
    // so 2 + (0 - 2) * 0.5 = 1. Before 0.2 it stays at 2 and after 0.6 at 0. A curve without keys
    // counts as 1, which leaves whatever it multiplies unchanged. At the step, t=0.5 itself still
    // takes the earlier key's 1, and 0.51 already has the later key's 3.
    const Case cases[] = {
        {ParticleCurve{}, 0.3f, 1.0f},
        {ParticleCurve::Constant(0.4f), 0.9f, 0.4f},
        {ParticleCurve::Linear(1.0f, 0.0f), 0.25f, 0.75f},
        {ParticleCurve{{0.2f, 2.0f}, {0.6f, 0.0f}}, 0.0f, 2.0f},
        {ParticleCurve{{0.2f, 2.0f}, {0.6f, 0.0f}}, 0.4f, 1.0f},
        {ParticleCurve{{0.2f, 2.0f}, {0.6f, 0.0f}}, 1.0f, 0.0f},
        // Two keys at one time: a step, never a division by zero.
        {ParticleCurve{{0.0f, 1.0f}, {0.5f, 1.0f}, {0.5f, 3.0f}, {1.0f, 3.0f}}, 0.5f, 1.0f},
        {ParticleCurve{{0.0f, 1.0f}, {0.5f, 1.0f}, {0.5f, 3.0f}, {1.0f, 3.0f}}, 0.51f, 3.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.curve.Evaluate(c.t), c.expected, 1e-4f) << "at t=" << c.t;
    }
}

// How many particles a run of emission gives, whatever the frames.
TEST(ParticleEffect, EmitsBurstsAndRatesAtTheirTimes) {
    struct Case {
        const char* what;
        std::vector<ParticleBurst> bursts;
        float rate;
        float duration;
        bool looping;
        int maxParticles;
        double seconds;
        int expected;
    };
    // A burst reads as time, count, cycles and interval. Four particles in 3 cycles 0.2 apart come
    // at 0, 0.2 and 0.4, which makes 12 by 0.5 s. The loop of 0.5 s starts runs at 0, 0.5 and 1.0
    // within 1.2 s, so its burst of 4 also makes 12. The end times keep clear of the moments a
    // burst falls due, so that rounding in the frame sum can't decide a case.
    const Case cases[] = {
        {"a burst at 0 fires on Play", {{0.0f, 10, 1, 0.1f}}, 0, 1, false, 1000, 0.0, 10},
        {"a later burst waits", {{0.5f, 5, 1, 0.1f}}, 0, 1, false, 1000, 0.4, 0},
        {"a later burst fires when due", {{0.5f, 5, 1, 0.1f}}, 0, 1, false, 1000, 0.6, 5},
        {"repeated cycles", {{0.0f, 4, 3, 0.2f}}, 0, 1, false, 1000, 0.5, 12},
        {"a burst after the duration never fires", {{1.5f, 5, 1, 0.1f}}, 0, 1, false, 1000, 3.0, 0},
        {"the rate over a whole run is exact", {}, 20, 1, false, 1000, 1.5, 20},
        {"the rate stops with the duration", {}, 10, 0.5f, false, 1000, 2.0, 5},
        {"a loop fires its bursts on each run", {{0.0f, 4, 1, 0.1f}}, 0, 0.5f, true, 1000, 1.2, 12},
        {"a loop keeps its rate going", {}, 10, 0.5f, true, 1000, 2.0, 20},
        {"the cap holds", {{0.0f, 50, 1, 0.1f}}, 0, 1, false, 30, 0.5, 30},
    };
    for (const Case& c : cases) {
        // A new engine for each row, so no effect or clock reading carries over from the row
        // before.
        Engine engine;
        ParticleSettings s = Still();
        s.bursts = c.bursts;
        s.rateOverTime = c.rate;
        s.duration = c.duration;
        s.looping = c.looping;
        s.maxParticles = c.maxParticles;
        ParticleEffect* e = MakeEffect(s);
        // Play must come after the settings are complete, since a burst due at time 0 is fired by
        // this call and not by the next frame.
        e->Play();
        engine.RunSeconds(c.seconds, kFrame);
        EXPECT_EQ(e->ParticleCount(), c.expected) << c.what;
    }
}

// The run lasts 0.2 s and its particles 0.5 s, which gives three stages: emitting, only flying,
// and over. IsEmitting covers the first, IsPlaying the first two.
TEST(ParticleEffect, PlayingStateThroughARunAndItsParticlesLives) {
    Engine engine;
    ParticleSettings s = Still();
    s.duration = 0.2f;
    s.startLifetime = 0.5f;
    s.bursts = {{0.0f, 5, 1, 0.1f}};
    ParticleEffect* e = MakeEffect(s);
    EXPECT_FALSE(e->IsPlaying());
    EXPECT_FALSE(e->HasPlayed());

    e->Play();
    EXPECT_TRUE(e->IsPlaying());
    EXPECT_TRUE(e->IsEmitting());
    // At 0.3 s the run of 0.2 s is over, but the particles born at 0 have 0.2 s left.
    engine.RunSeconds(0.3, kFrame);
    EXPECT_FALSE(e->IsEmitting()) << "a non-looping run ends with its duration";
    EXPECT_TRUE(e->IsPlaying()) << "while its particles still fly it counts as playing";
    // Now 0.6 s in, past the 0.5 s of life, so nothing is left to keep the effect playing.
    engine.RunSeconds(0.3, kFrame);
    EXPECT_EQ(e->ParticleCount(), 0);
    EXPECT_FALSE(e->IsPlaying());
    EXPECT_FALSE(e->IsAlive());

    // Play again after the end: a fresh run with its bursts.
    e->Play();
    // No frame has run since Play, so these five come from the call itself, and none are left over
    // from the first run.
    EXPECT_EQ(e->ParticleCount(), 5);
}

TEST(ParticleEffect, PlayWhilePlayingKeepsTheRunAndStopEndsIt) {
    Engine engine;
    ParticleSettings s = Still();
    s.duration = 2.0f;
    s.bursts = {{0.0f, 3, 1, 0.1f}};
    ParticleEffect* e = MakeEffect(s);
    e->Play();
    engine.RunSeconds(0.5, kFrame);
    // A second Play within the 2 s run must change nothing. A restart would show as six particles,
    // or as a playback time back at 0.
    e->Play();
    EXPECT_EQ(e->ParticleCount(), 3) << "no second burst";
    // The tolerance is a little over one frame (1/60 is about 0.017), because the run can only
    // stop on a frame boundary.
    EXPECT_NEAR(e->PlaybackTime(), 0.5f, 0.02f);

    e->Stop();
    EXPECT_FALSE(e->IsPlaying());
    EXPECT_EQ(e->ParticleCount(), 3) << "stopping lets the particles in flight live on";
    // The argument asks for the particles to be cleared too, at once and without a frame in
    // between. Only then is IsAlive false: after the plain Stop three particles were still in
    // flight.
    e->Stop(true);
    EXPECT_EQ(e->ParticleCount(), 0);
    EXPECT_FALSE(e->IsAlive());
}

TEST(ParticleEffect, RemovesItsObjectWhenDoneOnlyIfAskedAndOnlyAfterPlaying) {
    for (bool remove : {false, true}) {
        Engine engine;
        ParticleSettings s = Still();
        s.duration = 0.1f;
        s.startLifetime = 0.3f;
        s.bursts = {{0.0f, 2, 1, 0.1f}};
        s.removeWhenDone = remove;
        ParticleEffect* unplayed = MakeEffect(s);
        // The Ref turns false when its object is destroyed. It has to be taken while the object
        // exists, since the raw pointers can't be asked afterwards.
        Ref<SceneObject> unplayedObject(&unplayed->Owner());
        ParticleEffect* e = MakeEffect(s);
        Ref<SceneObject> object(&e->Owner());
        e->Play();
        // At 0.25 s emission has been over since 0.1 s, yet the particles live to 0.3 s, so
        // removal must wait for them. The next stretch ends at 0.45 s, with all of them gone.
        engine.RunSeconds(0.25, kFrame);
        EXPECT_TRUE(object) << "still flying";
        engine.RunSeconds(0.2, kFrame);
        EXPECT_EQ(static_cast<bool>(object), !remove);
        EXPECT_TRUE(unplayedObject) << "an effect that never played is not done";
    }
}

TEST(ParticleEffect, WorldParticlesStayWhereTheyWereBornLocalOnesMoveWithTheObject) {
    struct Case {
        ParticleSpace space;
        Vec3 expected;
    };
    // The object moves 10 along x after the particle is born. A world particle keeps x=1, a local
    // one is carried along to 11.
    const Case cases[] = {
        {ParticleSpace::World, {1, 2, 3}},
        {ParticleSpace::Local, {11, 2, 3}},
    };
    for (const Case& c : cases) {
        Engine engine;
        ParticleSettings s = Still();
        s.space = c.space;
        ParticleEffect* e = MakeEffect(s, {1, 2, 3});
        e->Emit(1);
        // The move has to come after Emit. Done before it, both spaces would give birth at the new
        // place and the cases would look alike.
        e->Owner().GetTransform().SetPosition({11, 2, 3});
        engine.RunFrames(2, kFrame);
        ASSERT_EQ(e->ParticleCount(), 1);
        // A particle's own position is in the effect's space. WorldPosition brings both cases to
        // the same terms, so one comparison serves for both.
        Vec3 p = e->WorldPosition(e->Particles()[0]);
        EXPECT_NEAR(glm::length(p - c.expected), 0.0f, 1e-4f) << static_cast<int>(c.space);
    }
}

TEST(ParticleEffect, GravityPullsDownInWorldSpaceWhateverTheEffectsTurn) {
    for (ParticleSpace space : {ParticleSpace::World, ParticleSpace::Local}) {
        Engine engine;
        ParticleSettings s = Still();
        s.space = space;
        s.gravityModifier = 1.0f;
        ParticleEffect* e = MakeEffect(s);
        // With the object turned, a local particle's axes no longer match the world's. Gravity
        // added along local y without turning it back would show up as drift in x or z.
        e->Owner().GetTransform().SetEulerAngles({-90, 30, 0});
        e->Emit(1);
        engine.RunSeconds(1.0, kFrame);
        Vec3 p = e->WorldPosition(e->Particles()[0]);
        // A fall of g t^2 / 2, give or take the frame stepping.
        EXPECT_NEAR(p.y, -4.9f, 0.2f);
        EXPECT_NEAR(p.x, 0.0f, 1e-3f);
        EXPECT_NEAR(p.z, 0.0f, 1e-3f);
    }
}

TEST(ParticleEffect, SizeAndAlphaFollowTheirCurvesOverLife) {
    Engine engine;
    ParticleSettings s = Still();
    s.startLifetime = 1.0f;
    s.startSize = 0.4f;
    s.startColor = Color(1, 0, 0, 0.8f);
    s.sizeOverLife = ParticleCurve::Linear(1.0f, 0.0f);
    s.alphaOverLife = ParticleCurve::Linear(1.0f, 0.5f);
    ParticleEffect* e = MakeEffect(s);
    e->Emit(1);
    // Half of the 1 s life, so both curves are read at t=0.5: the size is 0.4 * 0.5 = 0.2, and the
    // alpha curve gives 0.75, for 0.8 * 0.75 = 0.6.
    engine.RunSeconds(0.5, kFrame);
    const Particle& p = e->Particles()[0];
    EXPECT_NEAR(e->CurrentSize(p), 0.2f, 0.01f);
    EXPECT_NEAR(e->CurrentColor(p).a, 0.8f * 0.75f, 0.01f);
    // Compared exactly, since the alpha curve must leave the other channels untouched.
    EXPECT_EQ(e->CurrentColor(p).r, 1.0f);
}

TEST(ParticleEffect, TheObjectsScaleShrinksAWorldSpaceEffect) {
    Engine engine;
    ParticleSettings s = Still();
    s.startSize = 1.0f;
    s.startSpeed = 2.0f;
    s.shape = EmitterShape::Sphere;
    s.radius = 1.0f;
    ParticleEffect* e = MakeEffect(s);
    // Scale is set before Emit and no frame runs afterwards, so the loop sees the particles as
    // born: size 1 * 0.35, distance from the origin at most 1 * 0.35, speed 2 * 0.35 = 0.7.
    e->Owner().GetTransform().SetLocalScale(Vec3(0.35f));
    e->Emit(20);
    for (const Particle& p : e->Particles()) {
        EXPECT_NEAR(e->CurrentSize(p), 0.35f, 1e-4f);
        EXPECT_LE(glm::length(p.position), 0.35f + 1e-4f);
        EXPECT_NEAR(glm::length(p.velocity), 0.7f, 1e-3f);
    }
}

TEST(ParticleEffect, ConeEmitsAlongLocalForwardWithinItsAngle) {
    Engine engine;
    ParticleSettings s = Still();
    s.shape = EmitterShape::Cone;
    s.angle = 20.0f;
    // With no radius the particles all start from one point, and only the direction is left to
    // vary within the cone.
    s.radius = 0.0f;
    s.startSpeed = 1.0f;
    ParticleEffect* e = MakeEffect(s);
    // Turned the way the money effect is: local +z points up.
    e->Owner().GetTransform().SetEulerAngles({-90, 0, 0});
    e->Emit(50);
    for (const Particle& p : e->Particles()) {
        // The dot product of two unit vectors can round to just above 1, where acos gives NaN and
        // the comparison below would fail. The velocity is compared with the world's up as it
        // stands, which relies on the default space being World.
        float angle = std::acos(math::Clamp(glm::dot(glm::normalize(p.velocity), Vec3(0, 1, 0)), -1.0f, 1.0f));
        EXPECT_LE(angle * math::kRad2Deg, 20.0f + 1e-3f);
    }
}

TEST(ParticleEffect, APauseHoldsEffectsUnlessTheyRunOnUnscaledTime) {
    for (bool unscaled : {false, true}) {
        Engine engine;
        ParticleSettings s = Still();
        s.startSpeed = 1.0f;
        s.shape = EmitterShape::Cone;
        // A cone with no angle and no radius is a straight line along +z. At speed 1 the
        // particle's z then reads as the seconds the effect has lived through: 1 on unscaled time,
        // 0 when held by the pause.
        s.angle = 0.0f;
        s.radius = 0.0f;
        s.useUnscaledTime = unscaled;
        ParticleEffect* e = MakeEffect(s);
        e->Emit(1);
        Time::SetTimeScale(0.0f);
        engine.RunSeconds(1.0, kFrame);
        float z = e->Particles()[0].position.z;
        EXPECT_NEAR(z, unscaled ? 1.0f : 0.0f, 0.02f) << (unscaled ? "unscaled" : "scaled");
    }
}

TEST(ParticleEffect, SwitchedOffObjectsHoldTheirEffectsAndPlayOnStartWaitsForThem) {
    Engine engine;
    ParticleSettings s = Still();
    s.playOnStart = true;
    s.startSpeed = 1.0f;
    s.shape = EmitterShape::Cone;
    s.angle = 0.0f;
    s.radius = 0.0f;
    s.bursts = {{0.0f, 1, 1, 0.1f}};
    s.duration = 5.0f;
    SceneObject* parent = SceneObject::Create("Holder");
    // Switched off before the child exists, so the effect is never active until the parent is
    // turned on. The child itself is never switched; its state comes through the parent.
    parent->SetActive(false);
    SceneObject* child = SceneObject::Create("Effect", &parent->GetTransform());
    auto* e = child->AddComponent<ParticleEffect>(s);
    engine.RunFrames(10, kFrame);
    EXPECT_FALSE(e->HasPlayed()) << "play on start waits until the object is on";
    parent->SetActive(true);
    // Read with no frame in between: switching the parent on starts the effect and fires its burst
    // at once.
    EXPECT_EQ(e->ParticleCount(), 1);
    engine.RunSeconds(0.5, kFrame);
    float before = e->Particles()[0].position.z;
    parent->SetActive(false);
    engine.RunSeconds(0.5, kFrame);
    // Exact equality, because a held effect isn't stepped at all; even a tiny move would mean it
    // was still running.
    EXPECT_EQ(e->Particles()[0].position.z, before);
    parent->SetActive(true);
    engine.RunSeconds(0.5, kFrame);
    EXPECT_GT(e->Particles()[0].position.z, before);
    EXPECT_EQ(e->ParticleCount(), 1) << "switching on again does not play on start twice";
}

TEST(ParticleEffect, RemovingTheObjectOrItsParentMidPlayEndsTheEffectCleanly) {
    for (bool removeParent : {false, true}) {
        Engine engine;
        ParticleSettings s = Still();
        // A looping effect never ends by itself, so an effect that is gone afterwards was ended by
        // the removal alone.
        s.looping = true;
        s.rateOverTime = 100.0f;
        SceneObject* parent = SceneObject::Create("Car");
        SceneObject* child = SceneObject::Create("Burst", &parent->GetTransform());
        auto* e = child->AddComponent<ParticleEffect>(s);
        Ref<ParticleEffect> ref(e);
        e->Play();
        engine.RunFrames(5, kFrame);
        // Destroying the parent must take the child and its effect along, so both rounds expect
        // the same outcome. From here on only the Ref may be asked, not the raw pointer.
        Destroy(removeParent ? parent : child);
        EffectsRenderData data;
        engine.RunFrames(1, kFrame);
        CollectEffectsRenderData(data);
        EXPECT_FALSE(ref);
        EXPECT_EQ(data.ParticleCount(), 0u);
        // More frames after the removal, to show that stepping goes on with nothing still reaching
        // for the removed effect.
        engine.RunFrames(5, kFrame);
    }
}

// The same seed gives the same effects, and effects, however many, never shift the draws the
// game makes after them.
TEST(ParticleEffect, DeterministicAndApartFromTheGamesRandomDraws) {
    // Gives the world place of the fifth particle and, through draw, the first value the game's
    // generator yields after the effects have run.
    auto run = [](uint64_t seed, int extraEffects, float& draw) {
        Engine engine(EngineSettings{seed});
        ParticleSettings s;
        s.shape = EmitterShape::Sphere;
        s.startSpeed = {1.0f, 3.0f};
        ParticleEffect* e = MakeEffect(s);
        // Six extra effects emit 180 particles before e emits its own five. If they shared one
        // stream of random numbers with e or with the game, both results would shift.
        for (int i = 0; i < extraEffects; ++i) MakeEffect(s)->Emit(30);
        e->Emit(5);
        engine.RunFrames(3, kFrame);
        draw = Random::Value();
        return e->WorldPosition(e->Particles()[4]);
    };
    float d1, d2, d3;
    Vec3 a = run(3, 0, d1);
    Vec3 b = run(3, 6, d2);
    Vec3 c = run(4, 0, d3);
    // Compared bit for bit: the same seed must repeat exactly, not just closely. The other seed
    // shows that the place does depend on the seed.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(d1, d2);
}

// In a run that draws nothing, an effect is emitted, lives, ends and removes its object frame for
// frame as in a drawn run, but its particles stay where they were emitted; a trail lays nothing.
TEST(ParticleEffect, InARunThatDrawsNothingEffectsLiveAndEndAlikeButNothingMoves) {
    // A presenter that only answers questions. DrawsFrames is the one answer that differs between
    // the two runs, so any difference in the results comes from it.
    struct Screen : Presenter {
        bool drawing = true;
        int ScreenWidth() const override { return 540; }
        int ScreenHeight() const override { return 960; }
        bool DrawsFrames() const override { return drawing; }
    };
    struct Frame {
        int count;
        bool alive, playing, objectLeft;
        // The defaulted comparison covers each member, so a field added here is compared between
        // the runs without further work.
        bool operator==(const Frame&) const = default;
    };
    struct Run {
        std::vector<Frame> frames;
        bool particlesMoved = false;
        size_t trailPoints = 0;
    };
    auto run = [](bool drawing) {
        Engine engine;
        Screen screen;
        screen.drawing = drawing;
        engine.SetPresenter(&screen);
        ParticleSettings s;
        s.duration = 0.3f;
        s.rateOverTime = 40.0f;
        s.bursts = {{0.0f, 5, 1, 0.1f}};
        s.startLifetime = {0.2f, 0.6f};
        s.startSpeed = {1.0f, 3.0f};
        s.gravityModifier = 1.0f;
        s.removeWhenDone = true;
        ParticleEffect* e = MakeEffect(s, {1, 2, 3});
        Ref<SceneObject> object(&e->Owner());
        SceneObject* wheel = SceneObject::Create("Wheel");
        Trail* trail = wheel->AddComponent<Trail>();
        e->Play();
        Run r;
        float lastAge = -1;
        Vec3 lastPlace(0);
        // Sixty frames are one second, enough for the longest case: 0.3 s of emission plus at most
        // 0.6 s of life is 0.9 s, after which the object is removed.
        for (int i = 0; i < 60; ++i) {
            // The wheel moves 0.2 each frame, so a trail that is being laid has a path to follow,
            // and an empty one means laying was skipped.
            wheel->GetTransform().Translate({0, 0, 0.2f});
            engine.RunFrame(kFrame);
            // Looked up anew through the Ref each frame, because the effect removes its object
            // partway and e would then dangle.
            ParticleEffect* live = object ? object->GetComponent<ParticleEffect>() : nullptr;
            // A count of -1 marks a removed object, which keeps it apart from an effect that is
            // still there with no particles.
            r.frames.push_back({live ? live->ParticleCount() : -1, live && live->IsAlive(), live && live->IsPlaying(),
                                static_cast<bool>(object)});
            if (live && !live->Particles().empty()) {
                // The oldest particle: the same one as a frame ago while it has aged since.
                const Particle& oldest = live->Particles().front();
                // lastAge starts at -1, so the first particle seen is only noted and not compared
                // with the made-up place at the origin. A younger particle at the front, after the
                // oldest has died, is passed over too.
                if (oldest.age > lastAge && lastAge >= 0 && oldest.position != lastPlace) r.particlesMoved = true;
                lastAge = oldest.age;
                lastPlace = oldest.position;
            }
        }
        r.trailPoints = trail->Points().size();
        // The screen is declared after the engine and so is destroyed before it; the engine must
        // let go of it first.
        engine.SetPresenter(nullptr);
        return r;
    };
    const Run drawn = run(true);
    const Run undrawn = run(false);
    // Must stop the test on failure, as the loop below indexes both lists by the length of one.
    ASSERT_EQ(undrawn.frames.size(), drawn.frames.size());
    for (size_t i = 0; i < drawn.frames.size(); ++i) {
        EXPECT_TRUE(undrawn.frames[i] == drawn.frames[i]) << "frame " << i << ": " << drawn.frames[i].count << " drawn, "
                                                          << undrawn.frames[i].count << " undrawn";
    }
    EXPECT_FALSE(drawn.frames.back().objectLeft) << "the effect ended and took its object within the second";
    EXPECT_TRUE(drawn.particlesMoved);
    EXPECT_FALSE(undrawn.particlesMoved);
    EXPECT_GT(drawn.trailPoints, 0u);
    EXPECT_EQ(undrawn.trailPoints, 0u);
}

TEST(ParticlePresets, EachPresetMakesAVisibleBurstOfItsOwn) {
    const ParticlePreset presets[] = {ParticlePreset::Confetti,        ParticlePreset::PickupSparkle,
                                      ParticlePreset::KnockOffPuff,    ParticlePreset::DiamondCollect,
                                      ParticlePreset::Money,           ParticlePreset::FinishBurst,
                                      ParticlePreset::CarRemovalBurst};
    // Gathers the names so that duplicates collapse. The list above is kept by hand: a new preset
    // is tested only once it is added there.
    std::set<std::string> names;
    for (ParticlePreset preset : presets) {
        Engine engine;
        SceneObject* o = SceneObject::Create("Preset");
        o->GetTransform().SetPosition({0, 1, 10});
        ParticleEffect* e = AddParticlePreset(*o, preset);
        std::string name = ParticlePresetName(preset);
        names.insert(name);
        ASSERT_NE(o->GetComponent<ParticleRenderer>(), nullptr) << name;
        EXPECT_FALSE(e->IsPlaying()) << name << " waits to be played";
        e->Play();
        // Six frames are 0.1 s: time for the first particles to be out, but too short for them to
        // get far from the emitter.
        engine.RunFrames(6, kFrame);
        EffectsRenderData data;
        CollectEffectsRenderData(data);
        // One effect makes one batch. This must hold before the loop reads batch 0.
        ASSERT_EQ(data.particleBatches.size(), 1u) << name;
        EXPECT_GE(data.ParticleCount(), 5u) << name;
        for (const ParticleRenderItem& p : data.particleBatches[0].particles) {
            EXPECT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.y) && std::isfinite(p.position.z));
            EXPECT_LT(glm::length(p.position - Vec3(0, 1, 10)), 5.0f) << name << " stays near its place at first";
            EXPECT_GT(p.size, 0.0f);
            EXPECT_GT(p.color.a, 0.0f);
        }
        // Four seconds past the duration leaves room for the last particles to die. A preset set
        // to loop would still be alive here and fail.
        engine.RunSeconds(e->Duration() + 4.0, kFrame);
        EXPECT_FALSE(e->IsAlive()) << name << " comes to an end";
    }
    EXPECT_EQ(names.size(), std::size(presets));
}

}  // namespace
