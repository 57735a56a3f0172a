/*
 * Gives the pickup effect a random turn at start and fires it on pickup.
 */
#include "assembly/Wheel.h"

#include "platform/effects.h"
#include "platform/haptics.h"
#include "platform/random.h"

void Wheel::OnStart() {
    if (!_ps) return;
    float a = static_cast<float>(Random::Range(0, 360));
    float b = static_cast<float>(Random::Range(0, 360));
    float c = static_cast<float>(Random::Range(0, 360));
    _ps->GetTransform().SetEulerAngles(Vec3(a, b, c));
}

void Wheel::OnPickUp() {
    Haptics::Light();
    ParticleEffect* ps = _ps.Get();
    if (!ps) return;
    // Unparented first, so the burst plays on for two seconds after the road part is destroyed.
    ps->GetTransform().SetParent(nullptr, true);
    ps->Play();
    Destroy(&ps->Owner(), 2.0f);
}
