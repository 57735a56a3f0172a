/*
 * Computes x from a sine of game time instead of adding steps, so the swing cannot drift.
 */
#include "track/ObstacleSideMover.h"

#include <cmath>

#include "platform/random.h"
#include "platform/time.h"

void ObstacleSideMover::OnStart() {
    _sideSpeed = Random::Range(1.0f, 1.5f);
    _dir = _moveLEFT ? -1.0f : 1.0f;
}

void ObstacleSideMover::OnFrame() {
    if (!_move) return;
    Transform& t = GetTransform();
    Vec3 p = t.Position();
    // At speed 1.25 a full swing takes 2 pi / 1.25, about 5 s; _dir mirrors it.
    t.SetPosition(Vec3(2.0f * _dir * std::sin(_sideSpeed * Time::GameTime()), p.y, p.z));
}
