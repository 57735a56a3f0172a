// Particle effects: bursts and streams of small coloured sprites that fly, fall, shrink and fade.
// The engine simulates them after the routines of each frame (scaled time, so a pause holds
// them); the backend draws them. Named presets give the game its sparkles, puffs and confetti.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/rendering.h"
#include "platform/scene_object.h"

// A value over a particle's life, from 0 (born) to 1 (gone): straight lines between keys.
// No keys reads as 1 everywhere.
struct ParticleCurve {
    struct Key {
        float time;
        float value;
    };
    std::vector<Key> keys;

    ParticleCurve() = default;
    ParticleCurve(std::initializer_list<Key> k) : keys(k) {}
    static ParticleCurve Constant(float value) { return ParticleCurve{{0.0f, value}}; }
    static ParticleCurve Linear(float from, float to) { return ParticleCurve{{0.0f, from}, {1.0f, to}}; }
    float Evaluate(float t) const;
};

// A float drawn uniformly from [min, max] for each new particle.
struct ParticleRange {
    float min = 0;
    float max = 0;
    ParticleRange() = default;
    ParticleRange(float value) : min(value), max(value) {}
    ParticleRange(float lo, float hi) : min(lo), max(hi) {}
};

enum class ParticleSpace { Local, World };

// Where new particles start and which way they go, in the effect's local frame.
enum class EmitterShape {
    Point,   // from the origin, in every direction
    Sphere,  // inside a sphere of `radius`, outwards
    Cone,    // from a disc of `radius`, along local +z, spread by `angle` degrees
    Box,     // inside a box of half-extents `boxExtents`, along local +z
    Circle,  // on a flat ring of `radius` in the local x-z plane, outwards
};

// How the backend draws one particle: a camera-facing sprite of this outline.
enum class ParticleShape { Square, Circle, Diamond, Star, Ring };
enum class ParticleBlend { Alpha, Additive };

struct ParticleBurst {
    float time = 0;  // seconds after Play
    int count = 10;
    int cycles = 1;         // how often it repeats within one run of the duration
    float interval = 0.1f;  // between the repeats
};

struct ParticleSettings {
    float duration = 1.0f;  // one run of emission, seconds
    bool looping = false;
    bool playOnStart = false;  // play as soon as the object is first switched on
    bool useUnscaledTime = false;
    bool removeWhenDone = false;  // remove the scene object once stopped and every particle is gone
    int maxParticles = 200;

    ParticleRange startLifetime{1.0f};
    ParticleRange startSpeed{2.0f};
    ParticleRange startSize{0.2f};
    ParticleRange startRotation{0.0f};    // degrees around the view axis
    ParticleRange angularVelocity{0.0f};  // degrees per second
    Color startColor = Color::White();
    // When not empty, each particle picks one of these instead of `startColor` (confetti).
    std::vector<Color> startColorChoices;
    float gravityModifier = 0.0f;  // times 9.81 units/s² downwards, in world space
    float drag = 0.0f;             // share of the speed lost per second

    float rateOverTime = 0.0f;  // particles per second while emitting
    std::vector<ParticleBurst> bursts;

    EmitterShape shape = EmitterShape::Cone;
    float radius = 0.1f;
    float angle = 25.0f;
    Vec3 boxExtents{0.5f, 0.5f, 0.5f};

    ParticleSpace space = ParticleSpace::World;
    ParticleCurve sizeOverLife;   // multiplies the start size
    ParticleCurve alphaOverLife;  // multiplies the start colour's alpha
};

// One live particle; positions are in the effect's local frame for local space, else world.
struct Particle {
    Vec3 position{0};
    Vec3 velocity{0};
    float age = 0;
    float lifetime = 1;
    float startSize = 1;
    float rotation = 0;
    float angularVelocity = 0;
    Color color;
};

class ParticleEffect : public Component {
public:
    ParticleEffect() = default;
    explicit ParticleEffect(ParticleSettings settings) : settings_(std::move(settings)) {}

    ParticleSettings& Settings() { return settings_; }
    const ParticleSettings& Settings() const { return settings_; }
    float Duration() const { return settings_.duration; }
    void SetDuration(float seconds);
    // A constant start colour for the particles emitted from now on.
    Color StartColor() const { return settings_.startColor; }
    void SetStartColor(Color color);

    // Starts a run of emission from time 0. Playing an effect that is already playing keeps it going.
    void Play();
    // Plays this effect and those on the children (the parts of a composed effect).
    void PlayWithChildren();
    // Ends emission; particles in flight live out their lives unless `clear`.
    void Stop(bool clear = false);
    void Clear() { particles_.clear(); }
    // Emits `count` particles at once, playing or not.
    void Emit(int count);

    // True from Play until Stop, and after a non-looping run ends while its particles still fly.
    bool IsPlaying() const;
    bool IsEmitting() const { return emitting_; }
    // True while playing or while any particle is left.
    bool IsAlive() const { return emitting_ || !particles_.empty(); }
    // True once Play or Emit has been called; a removal when done waits for it.
    bool HasPlayed() const { return played_; }
    float PlaybackTime() const { return time_; }
    int ParticleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& Particles() const { return particles_; }
    // A particle's world position, size and colour as drawn this frame.
    Vec3 WorldPosition(const Particle& p) const;
    float CurrentSize(const Particle& p) const;
    Color CurrentColor(const Particle& p) const;

    // Advances the effect; the engine calls it once a frame. Without `moving` (a run that draws
    // nothing) the particles age, end and are emitted exactly as they would be, but do not move.
    void Simulate(float dt, bool moving = true);

protected:
    void EngineCreated() override;
    void EngineActivated(bool active) override;

private:
    void EmitOne();
    void RunEmission(float from, float to);
    void StartRun();
    void FireBurstsAtStart();
    uint32_t NextRandom();
    float RandomValue();
    float RandomRange(ParticleRange range);
    float ScaleFactor() const;

    ParticleSettings settings_;
    std::vector<Particle> particles_;
    bool emitting_ = false;
    bool ranOut_ = false;   // a non-looping run ended; IsPlaying holds while particles fly
    bool playedOnStart_ = false;
    bool played_ = false;
    float time_ = 0;        // within the current run of the duration
    long long rateEmitted_ = 0;  // particles the rate has given in the current run
    uint64_t randomState_ = 0x9e3779b97f4a7c15ull;
};

// How an effect's particles look: their outline, blending and material, whose colour tints
// every particle. The material is this renderer's own once changed, so recolouring one summoned
// effect leaves the template and the other instances as they were.
class ParticleRenderer : public Component {
public:
    ParticleRenderer();
    explicit ParticleRenderer(ParticleShape shape, ParticleBlend blend = ParticleBlend::Alpha);

    ParticleShape shape = ParticleShape::Circle;
    ParticleBlend blend = ParticleBlend::Alpha;
    bool enabled = true;
    // Drawn over the canvas (HUD and menus) instead of among the scene's objects: a screen effect
    // such as the win confetti, which a menu's dimmed backdrop would otherwise cover. The particles
    // are still placed and sized in the world and seen through the camera.
    bool overCanvas = false;

    const MaterialHandle& GetSharedMaterial() const { return material_; }
    void SetSharedMaterial(MaterialHandle material);
    Material& GetMaterial();
    Color GetMaterialColor() const { return material_ ? material_->color : Color::White(); }
    void SetMaterialColor(Color color) { GetMaterial().color = color; }
    bool OwnsMaterial() const { return ownsMaterial_; }

private:
    MaterialHandle material_;
    bool ownsMaterial_ = false;
};

// The effects the game's templates are made of. None plays by itself: call Play (or let a VFX
// do it). Confetti, Money and FinishBurst shoot along the object's local +z, so turn their object
// with Euler(-90, 0, 0) to send them up; the others spread in every direction.
enum class ParticlePreset {
    Confetti,          // a shower of colourful scraps over the screen on a win
    PickupSparkle,     // bright twinkles where a road part is collected
    KnockOffPuff,      // a grey puff where a part is knocked off
    DiamondCollect,    // a cyan flash and glitter where a diamond is taken
    Money,             // green notes rising over a character at the finish
    FinishBurst,       // streams of colour from the finish platform
    CarRemovalBurst,   // a burst of smoke and sparks where a trailing car disappears
};
const char* ParticlePresetName(ParticlePreset preset);
ParticleSettings ParticlePresetSettings(ParticlePreset preset);
// Adds a ParticleEffect and a ParticleRenderer made for the preset to the object.
ParticleEffect* AddParticlePreset(SceneObject& object, ParticlePreset preset);
