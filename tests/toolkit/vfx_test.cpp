/*
 * Exercises the VFX builder and the VFXcaster component that holds one, against a live engine. A
 * template is registered in code, VFX summons an instance of it at a place, the colour calls
 * change that instance, and PlayAndDestroy starts it and has it removed once its duration is over.
 * SummonEffect has to come first, since the other calls act on the instance it made. Each test
 * builds its Engine before anything else and moves time on only by running frames, so lifetimes
 * are measured in simulated seconds.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "platform/effects.h"
#include "platform/log.h"
#include "platform/templates.h"
#include "toolkit/VFX.h"
#include "toolkit/VFXcaster.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// The path carries the duration in tenths, so 2.0 registers as TestSpark20 and 0.5 as TestSpark5,
// and durations that differ by a tenth or more do not share a path. The effect loops, so its end
// has to come from the removal and not from the particles running out.
Template SparkTemplate(float duration) {
    std::string path = "Effects/TestSpark" + std::to_string(static_cast<int>(duration * 10));
    return Templates::Register(path, [duration](SceneObject& root) {
        ParticleEffect* e = AddParticlePreset(root, ParticlePreset::PickupSparkle);
        e->SetDuration(duration);
        e->Settings().looping = true;
        e->Settings().rateOverTime = 30.0f;
    });
}

TEST(VFX, SummonRedPlayAndDestroyPlaysAtThePlaceAndIsGoneAfterTheDuration) {
    Engine engine;
    VFX vfx(SparkTemplate(2.0f));
    vfx.SummonEffect({3, 1, 7}).SetSartColor(Color(1, 0, 0, 1)).PlayAndDestroy();
    ParticleEffect* e = vfx.Effect();
    ASSERT_NE(e, nullptr);
    // The Ref turns false once the object is destroyed, which is how the removal is seen below;
    // the raw pointer e must not be used after that.
    Ref<SceneObject> instance(vfx.Instance());
    EXPECT_EQ(instance->GetTransform().Position(), Vec3(3, 1, 7));
    EXPECT_EQ(instance->GetTransform().Rotation(), Quat(1, 0, 0, 0));
    EXPECT_TRUE(e->IsPlaying());
    ASSERT_GT(e->ParticleCount(), 0);
    for (const Particle& p : e->Particles()) {
        EXPECT_EQ(p.color, Color(1, 0, 0, 1));
        EXPECT_LT(glm::length(p.position - Vec3(3, 1, 7)), 0.5f);
    }
    // The duration is 2.0 s: at 1.9 s the instance must still be there, and 0.15 s more makes 2.05
    // s, about three frames past the end.
    engine.RunSeconds(1.9, kFrame);
    EXPECT_TRUE(instance);
    engine.RunSeconds(0.15, kFrame);
    EXPECT_FALSE(instance) << "removed once its duration has run out";
}

TEST(VFX, MaterialColourIsTheInstancesOwn) {
    Engine engine;
    Template t = SparkTemplate(1.0f);
    VFX vfx(t);
    vfx.SummonEffect({0, 0, 0}).SetMaterialColor(Color(0, 1, 0, 1));
    auto* recoloured = vfx.Instance()->GetComponent<ParticleRenderer>();
    // Both builders use the same template, so a colour written to a shared material would show up
    // on this second instance too.
    VFX other(t);
    other.SummonEffect({1, 0, 0});
    auto* untouched = other.Instance()->GetComponent<ParticleRenderer>();
    EXPECT_EQ(recoloured->GetMaterialColor(), Color(0, 1, 0, 1));
    EXPECT_EQ(untouched->GetMaterialColor(), Color::White());
}

TEST(VFX, EachSummonReplacesTheInstanceAndTheEarlierOneLivesOnUnmanaged) {
    Engine engine;
    VFX vfx(SparkTemplate(0.5f));
    // Held before the second summon, because from then on vfx.Instance() gives the new object.
    Ref<SceneObject> first(vfx.SummonEffect({0, 0, 0}).Instance());
    vfx.SummonEffect({5, 0, 0}).PlayAndDestroy();
    Ref<SceneObject> second(vfx.Instance());
    EXPECT_NE(first.Get(), second.Get());
    engine.RunSeconds(1.0, kFrame);
    EXPECT_FALSE(second);
    EXPECT_TRUE(first) << "never played, so it stays in the scene";
    EXPECT_FALSE(first->GetComponent<ParticleEffect>()->IsPlaying());
}

// Calls out of order are a scene set-up mistake: reported, never a crash.
TEST(VFX, ColourAndPlayBeforeASummonAreReportedAndIgnored) {
    Engine engine;
    VFX vfx(SparkTemplate(1.0f));
    LogCapture log;
    vfx.SetSartColor(Color(1, 0, 0, 1)).SetMaterialColor(Color(1, 0, 0, 1)).PlayAndDestroy();
    for (const char* op : {"SetSartColor", "SetMaterialColor", "PlayAndDestroy"}) {
        EXPECT_TRUE(log.Contains(std::string("VFX: ") + op + " needs a summoned effect; call SummonEffect first",
                                 LogLevel::Warning))
            << op;
    }
    engine.RunFrames(2, kFrame);
}

TEST(VFX, ATemplateWithoutAParticleEffectIsReported) {
    Engine engine;
    Template bare = Templates::Register("Effects/TestBare", [](SceneObject&) {});
    LogCapture log;
    VFX vfx(bare);
    vfx.SummonEffect({0, 0, 0}).PlayAndDestroy();
    EXPECT_TRUE(log.Contains("VFX: the effect template 'TestBare' has no particle effect on its root",
                             LogLevel::Warning));
    // The instance is still made and stays reachable; only the effect is null, so callers must
    // check Effect() on its own.
    EXPECT_NE(vfx.Instance(), nullptr);
    EXPECT_EQ(vfx.Effect(), nullptr);
}

TEST(VFXcaster, HasItsBuilderFromTheFirstFrameOn) {
    Engine engine;
    Template t = SparkTemplate(1.0f);
    auto* caster = SceneObject::Create("Caster")->AddComponent<VFXcaster>();
    caster->VFXprefab_ = t;
    // The prefab is assigned after the component was added, yet the builder picks it up, because
    // it is made only when the first frame runs.
    EXPECT_EQ(caster->GetVFX(), nullptr);
    engine.RunFrame(kFrame);
    ASSERT_NE(caster->GetVFX(), nullptr);
    EXPECT_EQ(caster->GetVFX()->VfxPrefab(), t);
    caster->GetVFX()->SummonEffect({0, 2, 0}).PlayAndDestroy();
    EXPECT_TRUE(caster->GetVFX()->Effect()->IsPlaying());
}

}  // namespace
