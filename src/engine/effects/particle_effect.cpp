/*
 * Simulates one particle effect on the CPU and holds the material its renderer uses. Starting a
 * run resets its clock and fires the opening bursts; Simulate then ages and moves the living
 * particles, drops the expired ones and emits for the stretch of run time just passed, so new
 * particles first move on the next step. Random choices come from the effect's own generator,
 * seeded on creation, which must happen before anything is emitted. Local particles are stored
 * relative to the transform and converted when read, world ones are converted once at emission.
 */
#include <algorithm>
#include <cmath>

#include "engine/effects/effects_system.h"
#include "engine/engine.h"
#include "platform/effects.h"

namespace {
constexpr float kGravity = 9.81f;
constexpr float kMinLifetime = 0.01f;
constexpr float kMinLoopDuration = 0.01f;
}  // namespace

// Linear between keys, which must be in ascending time, and held flat outside them. Keys (0, 1)
// and (1, 0) give 0.75 at t = 0.25. An empty curve gives 1, so as a multiplier it changes nothing.
float ParticleCurve::Evaluate(float t) const {
    if (keys.empty()) return 1.0f;
    if (t <= keys.front().time) return keys.front().value;
    for (size_t i = 1; i < keys.size(); ++i) {
        const Key& a = keys[i - 1];
        const Key& b = keys[i];
        if (t <= b.time) {
            float span = b.time - a.time;
            if (span <= 0.0f) return b.value;
            return a.value + (b.value - a.value) * ((t - a.time) / span);
        }
    }
    return keys.back().value;
}

void ParticleEffect::EngineCreated() {
    EffectsSystem& system = Engine::Current().System<EffectsSystem>();
    system.Add(*this);
    randomState_ = system.NextEffectSeed();
}

// Plays on the first activation only; switching the object off and on again does not restart it.
void ParticleEffect::EngineActivated(bool active) {
    if (active && settings_.playOnStart && !playedOnStart_) {
        playedOnStart_ = true;
        Play();
    }
}

void ParticleEffect::SetDuration(float seconds) {
    // Written as a negated comparison so that NaN is rejected too; a bad value leaves the old
    // duration in place.
    if (!(seconds >= 0.0f) || !std::isfinite(seconds)) return;
    settings_.duration = seconds;
}

void ParticleEffect::SetStartColor(Color color) {
    settings_.startColor = color;
    settings_.startColorChoices.clear();
}

// Does nothing to a run still emitting. Otherwise a new run starts, and particles left from the
// last one live on beside it.
void ParticleEffect::Play() {
    played_ = true;
    if (emitting_) return;
    StartRun();
}

void ParticleEffect::PlayWithChildren() {
    for (ParticleEffect* e : Owner().GetComponentsInChildren<ParticleEffect>()) e->Play();
}

// Without clear, living particles finish their lives, but IsPlaying turns false at once because
// ranOut_ is reset. A run that ends by itself counts as playing until its last particle is gone.
void ParticleEffect::Stop(bool clear) {
    emitting_ = false;
    ranOut_ = false;
    if (clear) particles_.clear();
}

// Works outside any run and leaves its clock alone. Setting played_ matters to the effects system,
// which removes a finished effect only if it has played.
void ParticleEffect::Emit(int count) {
    played_ = true;
    for (int i = 0; i < count; ++i) EmitOne();
}

bool ParticleEffect::IsPlaying() const { return emitting_ || (ranOut_ && !particles_.empty()); }

void ParticleEffect::StartRun() {
    time_ = 0;
    // Must go back to zero together with time_, since the rate emission compares this count with
    // the total due since the run began.
    rateEmitted_ = 0;
    emitting_ = true;
    ranOut_ = false;
    FireBurstsAtStart();
}

void ParticleEffect::FireBurstsAtStart() {
    for (const ParticleBurst& b : settings_.bursts) {
        if (b.time <= 0.0f && b.cycles > 0) {
            for (int i = 0; i < b.count; ++i) EmitOne();
        }
    }
}

// Emission over the run time (from, to]; the start of a run is fired by FireBurstsAtStart.
void ParticleEffect::RunEmission(float from, float to) {
    for (const ParticleBurst& b : settings_.bursts) {
        int cycles = std::max(1, b.cycles);
        float interval = std::max(0.0f, b.interval);
        for (int c = 0; c < cycles; ++c) {
            float at = b.time + static_cast<float>(c) * interval;
            // The first cycle at time zero was already fired at the start of the run. A burst at 0
            // with 3 cycles and interval 0.5 fires here only at 0.5 and 1.0.
            if (at <= 0.0f && c == 0) continue;
            // Open at the start and closed at the end, so a burst exactly on a frame boundary
            // fires once.
            if (at > from && at <= to) {
                for (int i = 0; i < b.count; ++i) EmitOne();
            }
            if (interval <= 0.0f) break;
        }
    }
    if (settings_.rateOverTime > 0.0f) {
        // Counted from the start of the run, so the total over a run is exact however frames fall.
        auto due = static_cast<long long>(std::floor(static_cast<double>(settings_.rateOverTime) * to + 1e-4));
        // At 10 per second, 2 are due by 0.25 s and 3 by 0.3 s. Particles refused by the cap still
        // count, so they are not made up later.
        for (; rateEmitted_ < due; ++rateEmitted_) EmitOne();
    }
}

void ParticleEffect::Simulate(float dt, bool moving) {
    // Also turns away NaN and the zero step of paused game time.
    if (!(dt > 0.0f)) return;
    if (moving) {
        const bool local = settings_.space == ParticleSpace::Local;
        Vec3 gravity(0, -kGravity * settings_.gravityModifier, 0);
        if (local && settings_.gravityModifier != 0.0f) {
            // Local velocities are turned and scaled by the transform when read, so world gravity
            // is put through the inverse first; the floor avoids dividing by a zero scale.
            gravity = glm::inverse(GetTransform().Rotation()) * gravity / std::max(ScaleFactor(), 1e-4f);
        }
        // Drag 2 over 0.1 s keeps 0.8 of the velocity. Without the clamp, strong drag in a long
        // frame would reverse the motion.
        const float keep = std::max(0.0f, 1.0f - settings_.drag * dt);
        for (Particle& p : particles_) {
            p.age += dt;
            p.velocity = (p.velocity + gravity * dt) * keep;
            p.position += p.velocity * dt;
            p.rotation += p.angularVelocity * dt;
        }
    } else {
        for (Particle& p : particles_) p.age += dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

    if (!emitting_) return;
    float from = time_;
    float to = time_ + dt;
    if (!settings_.looping) {
        float end = std::max(0.0f, settings_.duration);
        // Cut at the end of the run, so a long last frame emits nothing beyond the duration.
        RunEmission(from, std::min(to, end));
        time_ = std::min(to, end);
        if (to >= end) {
            emitting_ = false;
            ranOut_ = true;
        }
        return;
    }
    float length = std::max(settings_.duration, kMinLoopDuration);
    // A frame can hold several short loops; each wrap starts a fresh run with its bursts.
    int wraps = 0;
    // With length 1, time 0.9 and a step of 0.3, this emits over 0.9 to 1, wraps with fresh
    // bursts, and leaves 0 to 0.2 for the call below.
    while (to >= length && wraps < 1000) {
        RunEmission(from, length);
        to -= length;
        from = 0;
        rateEmitted_ = 0;
        FireBurstsAtStart();
        ++wraps;
    }
    RunEmission(from, to);
    time_ = to;
}

void ParticleEffect::EmitOne() {
    if (static_cast<int>(particles_.size()) >= std::max(0, settings_.maxParticles)) return;
    Vec3 pos(0), dir(0, 0, 1);
    const float r = std::max(0.0f, settings_.radius);
    switch (settings_.shape) {
    case EmitterShape::Point:
    case EmitterShape::Sphere: {
        float z = RandomValue() * 2.0f - 1.0f;
        float a = RandomValue() * 2.0f * math::kPi;
        float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
        dir = Vec3(s * std::cos(a), s * std::sin(a), z);
        // The cube root spreads points evenly through the volume; a plain random radius would
        // crowd them at the centre.
        if (settings_.shape == EmitterShape::Sphere) pos = dir * (r * std::cbrt(RandomValue()));
        break;
    }
    case EmitterShape::Cone: {
        float a = RandomValue() * 2.0f * math::kPi;
        // The square root spreads points evenly over the base disc. The same factor sets the tilt:
        // with angle 30, a particle halfway out leans 15 degrees and one at the centre goes
        // straight along z.
        float f = std::sqrt(RandomValue());
        pos = Vec3(std::cos(a), std::sin(a), 0) * (r * f);
        float tilt = math::Clamp(settings_.angle, 0.0f, 90.0f) * math::kDeg2Rad * f;
        dir = Vec3(std::sin(tilt) * std::cos(a), std::sin(tilt) * std::sin(a), std::cos(tilt));
        break;
    }
    case EmitterShape::Box: {
        const Vec3& e = settings_.boxExtents;
        // Extents are half sizes: 2 covers -2 to 2. The direction stays at the default +z.
        pos = Vec3((RandomValue() * 2 - 1) * e.x, (RandomValue() * 2 - 1) * e.y, (RandomValue() * 2 - 1) * e.z);
        break;
    }
    case EmitterShape::Circle: {
        float a = RandomValue() * 2.0f * math::kPi;
        dir = Vec3(std::cos(a), 0, std::sin(a));
        pos = dir * r;
        break;
    }
    }

    Particle p;
    p.lifetime = std::max(kMinLifetime, RandomRange(settings_.startLifetime));
    float speed = RandomRange(settings_.startSpeed);
    p.startSize = std::max(0.0f, RandomRange(settings_.startSize));
    p.rotation = RandomRange(settings_.startRotation);
    p.angularVelocity = RandomRange(settings_.angularVelocity);
    if (settings_.startColorChoices.empty()) {
        p.color = settings_.startColor;
    } else {
        auto n = static_cast<uint32_t>(settings_.startColorChoices.size());
        p.color = settings_.startColorChoices[NextRandom() % n];
    }
    // World particles take the transform's position, rotation and scale now, so moving the effect
    // later leaves them behind. Local ones stay unscaled here because WorldPosition and
    // CurrentSize apply the transform.
    if (settings_.space == ParticleSpace::Local) {
        p.position = pos;
        p.velocity = dir * speed;
    } else {
        const Transform& t = GetTransform();
        float scale = ScaleFactor();
        p.position = t.TransformPoint(pos);
        p.velocity = t.Rotation() * dir * (speed * scale);
        p.startSize *= scale;
    }
    particles_.push_back(p);
}

Vec3 ParticleEffect::WorldPosition(const Particle& p) const {
    return settings_.space == ParticleSpace::Local ? GetTransform().TransformPoint(p.position) : p.position;
}

float ParticleEffect::CurrentSize(const Particle& p) const {
    float t = p.lifetime > 0 ? p.age / p.lifetime : 1.0f;
    float size = p.startSize * settings_.sizeOverLife.Evaluate(t);
    if (settings_.space == ParticleSpace::Local) size *= ScaleFactor();
    return std::max(0.0f, size);
}

Color ParticleEffect::CurrentColor(const Particle& p) const {
    float t = p.lifetime > 0 ? p.age / p.lifetime : 1.0f;
    Color c = p.color;
    c.a = math::Clamp01(c.a * settings_.alphaOverLife.Evaluate(t));
    return c;
}

float ParticleEffect::ScaleFactor() const {
    Vec3 s = GetTransform().LossyScale();
    return (std::fabs(s.x) + std::fabs(s.y) + std::fabs(s.z)) / 3.0f;
}

uint32_t ParticleEffect::NextRandom() {
    // xorshift64*: small, fast and the same on every platform.
    uint64_t x = randomState_;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    // Zero is replaced because xorshift would never leave it.
    randomState_ = x ? x : 0x9e3779b97f4a7c15ull;
    return static_cast<uint32_t>((x * 0x2545f4914f6cdd1dull) >> 32);
}

// The top 24 bits fit a float exactly; dividing by the largest such value gives 0 to 1 with both
// ends possible.
float ParticleEffect::RandomValue() { return static_cast<float>(NextRandom() >> 8) / 16777215.0f; }

float ParticleEffect::RandomRange(ParticleRange range) {
    // A fixed or reversed range gives its minimum without using up a random number.
    if (range.max <= range.min) return range.min;
    return range.min + (range.max - range.min) * RandomValue();
}

ParticleRenderer::ParticleRenderer() : material_(std::make_shared<Material>()) {}

ParticleRenderer::ParticleRenderer(ParticleShape s, ParticleBlend b)
    : shape(s), blend(b), material_(std::make_shared<Material>()) {}

void ParticleRenderer::SetSharedMaterial(MaterialHandle material) {
    // Null becomes a new material, so GetMaterial can always copy from material_.
    material_ = material ? std::move(material) : std::make_shared<Material>();
    ownsMaterial_ = false;
}

// Copies a shared material on first access, so changes made through the reference do not reach its
// other users; later calls return the same copy until another material is set.
Material& ParticleRenderer::GetMaterial() {
    if (!ownsMaterial_) {
        material_ = std::make_shared<Material>(*material_);
        ownsMaterial_ = true;
    }
    return *material_;
}
