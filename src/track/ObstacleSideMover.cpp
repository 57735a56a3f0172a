/*
 * Places an obstacle by a sine of game time, with speed and direction fixed at start; until then
 * _dir is 0 and XAt gives 0.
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
    t.SetPosition(Vec3(XAt(Time::GameTime()), p.y, p.z));
}

float ObstacleSideMover::XAt(float gameTime) const { return 2.0f * _dir * std::sin(_sideSpeed * gameTime); }
