/*
 * Randomises the block's transform at start: a turn about y, a stretch of 1 to 1.5 times in x and
 * z with the height kept, then a shift from wherever the scene placed it.
 */
#include "track/CubeForFog.h"

#include "platform/random.h"

void CubeForFog::OnStart() {
    Transform& t = GetTransform();
    t.SetRotation(math::Euler(0, static_cast<float>(Random::Range(0, 360)), 0));
    float u = Random::Range(1.0f, 1.5f);
    float w = Random::Range(1.0f, 1.5f);
    Vec3 s = t.LocalScale();
    t.SetLocalScale(Vec3(s.x * u, s.y, s.z * w));
    float dx = Random::Range(-2.0f, 2.0f);
    float dy = Random::Range(-3.0f, 3.0f);
    float dz = Random::Range(-2.0f, 2.0f);
    t.SetPosition(t.Position() + Vec3(dx, dy, dz));
}
