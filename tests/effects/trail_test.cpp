/*
 * Moves objects frame by frame and checks the trails they leave: when a point is laid, when it
 * goes, and what width, colour and normal reach the renderer. MakeTrail gives the tests a common
 * trail with a life of one second and a minimum spacing of 0.1. A test then translates the object
 * and runs one frame, since points are laid as frames run, and reads Points(), which holds the
 * oldest first. The render data tests call CollectEffectsRenderData after such frames, for trails
 * and for particle batches.
 */
#include <gtest/gtest.h>

#include "engine/effects/particle_render_data.h"
#include "engine/engine.h"
#include "platform/trails.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// Hands the object back through the parameter, because the tests move the object and read the
// trail. The one-second time makes a point's age in seconds equal to its share of life.
Trail* MakeTrail(SceneObject*& object) {
    object = SceneObject::Create("Wheel");
    auto* t = object->AddComponent<Trail>();
    t->time = 1.0f;
    t->minVertexDistance = 0.1f;
    return t;
}

TEST(Trail, LaysPointsAsTheObjectMovesAndLetsThemFadeAfterItsTime) {
    Engine engine;
    SceneObject* wheel;
    Trail* trail = MakeTrail(wheel);
    // 0.2 units a frame along +z for half a second.
    for (int i = 0; i < 30; ++i) {
        wheel->GetTransform().Translate({0, 0, 0.2f});
        engine.RunFrame(kFrame);
    }
    // A step of 0.2 is over the minimum spacing of 0.1, so each of the 30 frames lays one point.
    EXPECT_EQ(trail->Points().size(), 30u);
    for (size_t i = 1; i < trail->Points().size(); ++i) {
        EXPECT_LT(trail->Points()[i - 1].position.z, trail->Points()[i].position.z) << "oldest first";
    }
    // Standing still lays nothing new; the old points go once they are a second old.
    engine.RunSeconds(0.6, kFrame);
    // About 1.1 s have passed, so just the points from the first tenth of a second are too old.
    // After another half second the newest of the 30 is past one second as well, and at most a
    // single point may be left.
    EXPECT_LT(trail->Points().size(), 30u);
    EXPECT_GT(trail->Points().size(), 0u);
    engine.RunSeconds(0.5, kFrame);
    EXPECT_LE(trail->Points().size(), 1u);
}

TEST(Trail, SmallMovesLayNoPointAndASwitchedOffTrailLaysNone) {
    Engine engine;
    SceneObject* wheel;
    Trail* trail = MakeTrail(wheel);
    engine.RunFrame(kFrame);
    // The first frame lays a point although the object has not moved; later points need the
    // minimum distance.
    ASSERT_EQ(trail->Points().size(), 1u);
    wheel->GetTransform().Translate({0.05f, 0, 0});
    engine.RunFrame(kFrame);
    EXPECT_EQ(trail->Points().size(), 1u) << "under the minimum distance";
    // Switching emission off stops new points but does not clear the old one, so the count holds
    // even after a move of 5.
    trail->emitting = false;
    wheel->GetTransform().Translate({0, 0, 5});
    engine.RunFrame(kFrame);
    EXPECT_EQ(trail->Points().size(), 1u);
}

TEST(Trail, KeepsAtMostItsPointCapNewestKept) {
    Engine engine;
    SceneObject* wheel;
    Trail* trail = MakeTrail(wheel);
    trail->maxPoints = 8;
    for (int i = 0; i < 20; ++i) {
        wheel->GetTransform().Translate({0, 0, 1});
        engine.RunFrame(kFrame);
    }
    ASSERT_EQ(trail->Points().size(), 8u);
    // The 20 frames lay points at z 1 to 20. With room for 8, those from 13 to 20 remain, and the
    // last is the newest.
    EXPECT_NEAR(trail->Points().back().position.z, 20.0f, 1e-4f);
}

TEST(Trail, WidthAndAlphaRunFromTheObjectToTheOldestEnd) {
    Engine engine;
    SceneObject* wheel;
    Trail* trail = MakeTrail(wheel);
    trail->startWidth = 0.4f;
    trail->endWidth = 0.0f;
    trail->color = Color(0, 0, 0, 0.8f);
    trail->endAlpha = 0.0f;
    struct Case {
        float age, width, alpha;
    };
    // Width and alpha fall in a straight line over the trail's time: at age 0.5 they are half of
    // 0.4 and half of 0.8. Age 3 is held at the end values; carried on, the line would give a
    // width of -0.8.
    const Case cases[] = {{0.0f, 0.4f, 0.8f}, {0.5f, 0.2f, 0.4f}, {1.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(trail->WidthAt(c.age), c.width, 1e-5f) << c.age;
        EXPECT_NEAR(trail->ColorAt(c.age).a, c.alpha, 1e-5f) << c.age;
    }
}

TEST(EffectsRenderData, ListsTrailsWithTheirAlignmentAndLeavesOutHiddenOnes) {
    Engine engine;
    SceneObject* flatObject;
    Trail* flat = MakeTrail(flatObject);
    SceneObject* streakObject;
    Trail* streak = MakeTrail(streakObject);
    streak->alignment = TrailAlignment::FaceCamera;
    SceneObject* hiddenObject;
    MakeTrail(hiddenObject);
    for (int i = 0; i < 5; ++i) {
        for (SceneObject* o : {flatObject, streakObject, hiddenObject}) o->GetTransform().Translate({0, 0, 0.5f});
        engine.RunFrame(kFrame);
    }
    // This trail has laid points like the others, so it is being switched off that keeps it out of
    // the list.
    hiddenObject->SetActive(false);
    // No frame follows this move, so the trail itself keeps 5 points. The strip gets a sixth at
    // the object's current place, while the other wheel still stands on its last point and stays
    // at 5.
    flatObject->GetTransform().Translate({0, 0, 0.05f});  // under the minimum: drawn to the wheel all the same

    EffectsRenderData data;
    CollectEffectsRenderData(data);
    ASSERT_EQ(data.trails.size(), 2u);
    // The strips are told apart by their trail pointer, so the test does not rely on their order.
    for (const TrailRenderStrip& s : data.trails) {
        if (s.trail == flat) {
            EXPECT_EQ(s.normal, Vec3(0, 1, 0));
            EXPECT_EQ(s.points.size(), 6u);
            EXPECT_NEAR(s.points.back().position.z, flatObject->GetTransform().Position().z, 1e-5f);
        } else {
            EXPECT_EQ(s.trail, streak);
            // A trail that faces the camera has no fixed plane, so its strip carries a zero normal
            // where the flat one has straight up.
            EXPECT_EQ(s.normal, Vec3(0));
            EXPECT_EQ(s.points.size(), 5u);
        }
        EXPECT_GT(s.points.back().color.a, s.points.front().color.a) << "older points are fainter";
    }
}

TEST(EffectsRenderData, TintsParticlesByTheirMaterialAndSkipsSwitchedOffRenderers) {
    Engine engine;
    ParticleSettings s;
    s.startSpeed = 0.0f;
    s.startLifetime = 10.0f;
    s.startColor = Color(1, 0.5f, 1, 1);
    SceneObject* a = SceneObject::Create("A");
    a->AddComponent<ParticleEffect>(s)->Emit(3);
    auto* renderer = a->AddComponent<ParticleRenderer>(ParticleShape::Star, ParticleBlend::Additive);
    renderer->SetMaterialColor(Color(0.5f, 1, 0, 1));
    SceneObject* b = SceneObject::Create("B");
    b->AddComponent<ParticleEffect>(s)->Emit(2);
    // A renderer that is switched off hides its effect, while an effect with no renderer at all is
    // still drawn. That leaves two batches for the three effects.
    b->AddComponent<ParticleRenderer>()->enabled = false;
    SceneObject* plain = SceneObject::Create("NoRenderer");
    plain->AddComponent<ParticleEffect>(s)->Emit(1);

    EffectsRenderData data;
    CollectEffectsRenderData(data);
    ASSERT_EQ(data.particleBatches.size(), 2u);
    const ParticleRenderBatch& tinted = data.particleBatches[0];
    EXPECT_EQ(tinted.shape, ParticleShape::Star);
    EXPECT_EQ(tinted.blend, ParticleBlend::Additive);
    ASSERT_EQ(tinted.particles.size(), 3u);
    // The start colour is multiplied by the material channel by channel: 1 * 0.5, 0.5 * 1, 1 * 0
    // and 1 * 1.
    EXPECT_EQ(tinted.particles[0].color, Color(0.5f, 0.5f, 0, 1));
    EXPECT_EQ(data.particleBatches[1].shape, ParticleShape::Circle) << "no renderer: plain round sprites";
    EXPECT_EQ(data.particleBatches[1].particles[0].color, s.startColor);
}

}  // namespace
