/*
 * Keeps a trail as a list of aging points: Simulate ages them, drops the expired and adds one when
 * the object has moved far enough, while WidthAt and ColorAt fade a point by its age.
 */
#include <algorithm>

#include "engine/effects/effects_system.h"
#include "engine/engine.h"
#include "platform/trails.h"

void Trail::EngineCreated() { Engine::Current().System<EffectsSystem>().Add(*this); }

float Trail::WidthAt(float age) const {
    float t = time > 0 ? math::Clamp01(age / time) : 1.0f;
    return std::max(0.0f, math::LerpUnclamped(startWidth, endWidth, t));
}

Color Trail::ColorAt(float age) const {
    float t = time > 0 ? math::Clamp01(age / time) : 1.0f;
    Color c = color;
    c.a = math::Clamp01(c.a * math::LerpUnclamped(1.0f, endAlpha, t));
    return c;
}

void Trail::Simulate(float dt) {
    if (dt > 0.0f) {
        for (Point& p : points_) p.age += dt;
        // Oldest first, so the faded points are all at the front.
        auto firstLive = std::find_if(points_.begin(), points_.end(), [&](const Point& p) { return p.age < time; });
        // When no point is live the search returns the end, and the whole list is cleared.
        points_.erase(points_.begin(), firstLive);
    }
    // Points age even with emission off, so a stopped trail fades out.
    if (!emitting) return;
    Vec3 here = GetTransform().Position();
    if (points_.empty() || math::Distance(points_.back().position, here) >= minVertexDistance) {
        points_.push_back({here, 0.0f});
        int cap = std::max(2, maxPoints);
        // Drops the oldest points; the cap is at least two because a strip needs two to be drawn.
        if (static_cast<int>(points_.size()) > cap) points_.erase(points_.begin(), points_.end() - cap);
    }
}
