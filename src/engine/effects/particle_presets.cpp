/*
 * Turns a preset value into a ready effect on an object. The look lives in two places: kPresets
 * holds the name, sprite shape and blend, and the switch in ParticlePresetSettings holds the
 * motion, colours and emission. AddParticlePreset joins them, giving the first half to the
 * object's renderer and the second to a new effect. A new preset therefore needs both a table row
 * and a case.
 */
#include "platform/effects.h"

namespace {
const std::vector<Color>& Party() {
    // Built on the first call and then shared; presets that assign it take their own copy.
    static const std::vector<Color> colors = {Color::Hex(0xff4d6d), Color::Hex(0xffc93c), Color::Hex(0x3ddc97),
                                              Color::Hex(0x4cc9f0), Color::Hex(0x9b5de5), Color::Hex(0xff8c42)};
    return colors;
}

ParticleSettings Base(float duration) {
    ParticleSettings s;
    s.duration = duration;
    s.space = ParticleSpace::World;
    s.alphaOverLife = ParticleCurve{{0.0f, 1.0f}, {0.6f, 1.0f}, {1.0f, 0.0f}};
    return s;
}

struct PresetInfo {
    ParticlePreset preset;
    const char* name;
    ParticleShape shape;
    ParticleBlend blend;
};

// Every preset, in declaration order.
constexpr PresetInfo kPresets[] = {
    {ParticlePreset::Confetti, "Confetti", ParticleShape::Square, ParticleBlend::Alpha},
    {ParticlePreset::PickupSparkle, "PickupSparkle", ParticleShape::Star, ParticleBlend::Alpha},
    {ParticlePreset::KnockOffPuff, "KnockOffPuff", ParticleShape::Circle, ParticleBlend::Alpha},
    {ParticlePreset::DiamondCollect, "DiamondCollect", ParticleShape::Diamond, ParticleBlend::Alpha},
    {ParticlePreset::Money, "Money", ParticleShape::Square, ParticleBlend::Alpha},
    {ParticlePreset::FinishBurst, "FinishBurst", ParticleShape::Star, ParticleBlend::Alpha},
    {ParticlePreset::CarRemovalBurst, "CarRemovalBurst", ParticleShape::Circle, ParticleBlend::Alpha},
};

const PresetInfo& Info(ParticlePreset preset) {
    for (const PresetInfo& info : kPresets) {
        if (info.preset == preset) return info;
    }
    // A value without a row gets the first row's name and look, so the returned reference is valid
    // for any input.
    return kPresets[0];
}
}  // namespace

const char* ParticlePresetName(ParticlePreset preset) { return Info(preset).name; }

ParticleSettings ParticlePresetSettings(ParticlePreset preset) {
    // Stands as it is for a value that no case handles; the cases begin again from Base.
    ParticleSettings s;
    switch (preset) {
    case ParticlePreset::Confetti:
        // Thrown up along local +z, then tumbling down slowly like paper.
        s = Base(3.0f);
        s.shape = EmitterShape::Cone;
        s.radius = 0.6f;
        s.angle = 35.0f;
        s.startSpeed = {6.0f, 10.0f};
        s.startLifetime = {2.5f, 3.5f};
        s.startSize = {0.09f, 0.16f};
        s.startRotation = {0.0f, 360.0f};
        s.angularVelocity = {-400.0f, 400.0f};
        s.gravityModifier = 0.45f;
        // Drag soon eats the launch speed, and the reduced gravity then leaves a slow fall.
        s.drag = 1.2f;
        s.startColorChoices = Party();
        s.bursts = {{0.0f, 90, 1, 0.1f}};
        // Leaves room for an overlapping replay: with two full bursts of 90 alive, a third gets
        // only 60 particles in.
        s.maxParticles = 240;
        break;
    case ParticlePreset::PickupSparkle:
        s = Base(1.0f);
        s.shape = EmitterShape::Sphere;
        s.radius = 0.3f;
        s.startSpeed = {1.0f, 2.5f};
        s.startLifetime = {0.4f, 0.8f};
        s.startSize = {0.12f, 0.28f};
        s.startRotation = {0.0f, 90.0f};
        s.angularVelocity = {-180.0f, 180.0f};
        // Negative gravity points up, so the sparkles drift upward at about 0.98 units per second
        // squared.
        s.gravityModifier = -0.1f;
        s.drag = 1.0f;
        // Alpha-blended and saturated: additive sparkles vanish against the pale sky.
        s.startColorChoices = {Color::Hex(0xffd23f), Color::Hex(0xffb703), Color::Hex(0xfff3b0)};
        s.bursts = {{0.0f, 18, 1, 0.1f}};
        // Shrinking to nothing goes on beside the alpha fade from Base.
        s.sizeOverLife = ParticleCurve::Linear(1.0f, 0.0f);
        break;
    case ParticlePreset::KnockOffPuff:
        s = Base(1.0f);
        s.shape = EmitterShape::Sphere;
        s.radius = 0.4f;
        s.startSpeed = {1.5f, 3.0f};
        s.startLifetime = {0.5f, 0.9f};
        s.startSize = {0.4f, 0.8f};
        s.drag = 2.5f;
        s.startColor = Color(0.86f, 0.86f, 0.9f, 0.85f);
        s.bursts = {{0.0f, 14, 1, 0.1f}};
        // The puff swells as it thins out: a particle born with size 0.8 is drawn from 0.48 up to
        // 1.12.
        s.sizeOverLife = ParticleCurve::Linear(0.6f, 1.4f);
        // Replaces the held fade from Base, so the puff thins from its first moment; the colour's
        // own 0.85 alpha multiplies this.
        s.alphaOverLife = ParticleCurve::Linear(1.0f, 0.0f);
        break;
    case ParticlePreset::DiamondCollect:
        s = Base(1.0f);
        s.shape = EmitterShape::Sphere;
        s.radius = 0.2f;
        s.startSpeed = {2.0f, 4.0f};
        s.startLifetime = {0.4f, 0.7f};
        s.startSize = {0.12f, 0.26f};
        s.startRotation = {0.0f, 45.0f};
        s.drag = 1.5f;
        s.startColorChoices = {Color::Hex(0x26c6f9), Color::Hex(0x7df9ff), Color::Hex(0x4895ef)};
        // The first burst fires as the run starts, the second from RunEmission once the run passes
        // 0.12 s, for 32 particles in all.
        s.bursts = {{0.0f, 24, 1, 0.1f}, {0.12f, 8, 1, 0.1f}};
        s.sizeOverLife = ParticleCurve::Linear(1.0f, 0.2f);
        break;
    case ParticlePreset::Money:
        // Notes rising along local +z (the finish turns the effect so +z points up).
        s = Base(1.5f);
        s.shape = EmitterShape::Cone;
        s.radius = 0.2f;
        s.angle = 20.0f;
        s.startSpeed = {2.0f, 3.0f};
        s.startLifetime = {0.9f, 1.3f};
        s.startSize = {0.15f, 0.22f};
        s.startRotation = {0.0f, 360.0f};
        s.angularVelocity = {-180.0f, 180.0f};
        s.gravityModifier = 0.3f;
        s.startColor = Color::Hex(0x4fd16b);
        s.bursts = {{0.0f, 8, 1, 0.1f}};
        // Over one 1.5 s run this adds 7 notes, the whole part of 7.5, to the 8 of the burst.
        s.rateOverTime = 5.0f;
        break;
    case ParticlePreset::FinishBurst:
        s = Base(2.0f);
        s.shape = EmitterShape::Cone;
        s.radius = 0.3f;
        s.angle = 15.0f;
        s.startSpeed = {7.0f, 10.0f};
        s.startLifetime = {1.5f, 2.2f};
        s.startSize = {0.14f, 0.24f};
        s.startRotation = {0.0f, 360.0f};
        s.angularVelocity = {-360.0f, 360.0f};
        s.gravityModifier = 0.8f;
        s.drag = 0.4f;
        s.startColorChoices = Party();
        s.bursts = {{0.0f, 30, 1, 0.1f}};
        s.rateOverTime = 40.0f;
        // One run emits 30 at once and 80 over its 2 s, so 110 stay well under this cap.
        s.maxParticles = 300;
        break;
    case ParticlePreset::CarRemovalBurst:
        s = Base(1.0f);
        s.shape = EmitterShape::Sphere;
        s.radius = 0.5f;
        s.startSpeed = {2.5f, 5.0f};
        s.startLifetime = {0.5f, 1.0f};
        s.startSize = {0.3f, 0.6f};
        s.drag = 1.8f;
        s.gravityModifier = -0.05f;
        // Each colour is equally likely, so about half the particles are grey and half are warm.
        s.startColorChoices = {Color(0.8f, 0.8f, 0.84f, 0.9f), Color(0.6f, 0.6f, 0.65f, 0.9f),
                               Color::Hex(0xffb347), Color::Hex(0xffe066)};
        s.bursts = {{0.0f, 30, 1, 0.1f}};
        s.sizeOverLife = ParticleCurve::Linear(0.7f, 1.3f);
        break;
    }
    return s;
}

ParticleEffect* AddParticlePreset(SceneObject& object, ParticlePreset preset) {
    const PresetInfo& info = Info(preset);
    auto* renderer = object.GetComponent<ParticleRenderer>();
    // An existing renderer is reused and its shape and blend overwritten, so a second preset on
    // the same object also changes how the first one is drawn.
    if (!renderer) renderer = object.AddComponent<ParticleRenderer>();
    renderer->shape = info.shape;
    renderer->blend = info.blend;
    return object.AddComponent<ParticleEffect>(ParticlePresetSettings(preset));
}
