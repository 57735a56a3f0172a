/*
 * Draws every number from one shared 64-bit Mersenne Twister, so a seed fixes the whole sequence
 * and each draw shifts what later callers get. Floats come from the high bits of a draw, and the
 * vectors and rotations are built from those floats. The generator has no lock, so calls must not
 * overlap across threads.
 */
#include "platform/random.h"

#include <random>

namespace {
std::mt19937_64& Source() {
    // The fixed seed makes runs repeat until Seed is called.
    static std::mt19937_64 source(0);
    return source;
}
}  // namespace

void Random::Seed(uint64_t seed) { Source().seed(seed); }

uint32_t Random::NextUInt() { return static_cast<uint32_t>(Source()() >> 32); }

float Random::Value() {
    // 24 bits map exactly onto float steps; both ends are reachable.
    return static_cast<float>(NextUInt() >> 8) / 16777215.0f;
}

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * Value();
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened before subtracting, as the distance between two ints can overflow an int.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // A multiple of span; draws from here up are rejected so that each remainder is equally
    // likely.
    uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
    uint64_t draw;
    do {
        draw = Source()();
    } while (draw >= limit);
    return static_cast<int>(minInclusive + static_cast<int64_t>(draw % span));
}

Vec3 Random::InsideUnitSphere() {
    while (true) {
        Vec3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

Vec3 Random::OnUnitSphere() {
    while (true) {
        Vec3 p = InsideUnitSphere();
        float len = glm::length(p);
        // Points too near the centre have no dependable direction, so another is drawn.
        if (len > 1e-4f) return p / len;
    }
}

Quat Random::RotationUniform() {
    // Shoemake's method: uniform over all rotations.
    float u1 = Value(), u2 = Value() * 2.0f * math::kPi, u3 = Value() * 2.0f * math::kPi;
    float a = std::sqrt(1.0f - u1), b = std::sqrt(u1);
    return glm::normalize(Quat(b * std::cos(u3), a * std::sin(u2), a * std::cos(u2), b * std::sin(u3)));
}
