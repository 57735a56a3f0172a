#include "platform/math.h"

namespace math {

float LerpAngle(float a, float b, float t) {
    float delta = std::fmod(b - a, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    if (delta < -180.0f) delta += 360.0f;
    return a + delta * Clamp01(t);
}

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistance) {
    Vec3 d = target - current;
    float len = glm::length(d);
    if (len <= maxDistance || len == 0.0f) return target;
    return current + d / len * maxDistance;
}

Quat AngleAxis(float degrees, Vec3 axis) { return glm::angleAxis(degrees * kDeg2Rad, glm::normalize(axis)); }

namespace {
// A turn about one of the unit axes, exactly as AngleAxis gives it. Most Euler angles turn about
// one axis only, and a zero angle needs no sine: sin(±0) is ±0 and cos(0) is 1, so the identity
// comes out with the very bits the library would give.
Quat TurnAbout(float degrees, Vec3 unitAxis) {
    const float radians = degrees * kDeg2Rad;
    if (radians == 0.0f) return Quat(1.0f, unitAxis * (radians * 0.5f));
    return glm::angleAxis(radians, unitAxis);
}
}  // namespace

Quat Euler(Vec3 d) {
    // Roll first, then pitch, then yaw.
    return TurnAbout(d.y, {0, 1, 0}) * TurnAbout(d.x, {1, 0, 0}) * TurnAbout(d.z, {0, 0, 1});
}

static float Wrap360(float degrees) {
    float w = std::fmod(degrees, 360.0f);
    if (w < 0) w += 360.0f;
    if (w >= 360.0f) w -= 360.0f;
    return w;
}

Vec3 ToEuler(Quat q) {
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // glm is column-major: m[col][row]. For R = Ry * Rx * Rz: m(1,2) = -sin(pitch).
    float m12 = m[2][1];
    float pitch = std::asin(Clamp(-m12, -1.0f, 1.0f));
    float yaw, roll;
    if (std::abs(m12) < 0.99999f) {
        yaw = std::atan2(m[2][0], m[2][2]);   // m(0,2), m(2,2)
        roll = std::atan2(m[0][1], m[1][1]);  // m(1,0), m(1,1)
    } else {
        yaw = std::atan2(-m[0][2], m[0][0]);  // m(2,0), m(0,0)
        roll = 0.0f;
    }
    return {Wrap360(pitch * kRad2Deg), Wrap360(yaw * kRad2Deg), Wrap360(roll * kRad2Deg)};
}

Quat LookRotation(Vec3 forward, Vec3 up) {
    float len = glm::length(forward);
    if (len < 1e-6f) return Quat(1, 0, 0, 0);
    Vec3 f = forward / len;
    Vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) {
        // Looking straight along `up`: any right vector will do.
        r = glm::cross(std::abs(f.x) < 0.9f ? Vec3(1, 0, 0) : Vec3(0, 0, 1), f);
    }
    r = glm::normalize(r);
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

float Angle(Quat a, Quat b) {
    float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return 2.0f * std::acos(d) * kRad2Deg;
}

}  // namespace math
