#include "track/HazardMotion.h"

#include <algorithm>
#include <cmath>

#include "platform/tween.h"

namespace hazard_motion {

float CycleAt(float seconds, float period, float phase) {
    float c = std::fmod(phase + seconds / std::max(period, 1e-3f), 1.0f);
    return c < 0 ? c + 1.0f : c;
}

float SlideOffset(float cycle) {
    if (cycle < 0.5f) return -1.0f + 2.0f * Evaluate(Ease::InOutCubic, 2.0f * cycle);
    return 1.0f - 2.0f * Evaluate(Ease::InOutCubic, 2.0f * cycle - 1.0f);
}

float SwingOffset(float cycle) { return std::sin(6.2831853f * cycle); }

float GateLift(float cycle, float openShare) {
    const float m = kGateMoveShare;
    if (cycle < m) return Evaluate(Ease::InOutQuad, cycle / m);
    if (cycle < m + openShare) return 1.0f;
    if (cycle < 2 * m + openShare) return 1.0f - Evaluate(Ease::InOutQuad, (cycle - m - openShare) / m);
    return 0.0f;
}

namespace {
// How far the barriers have closed in at `along`: 0 open, 1 narrowest. Closing over the first
// third, narrowest over the middle third, opening over the last.
float Closure(float length, float along) {
    float third = length / 3.0f;
    if (along <= 0 || along >= length) return 0;
    if (along < third) return along / third;
    if (along <= 2 * third) return 1;
    return (length - along) / third;
}
}  // namespace

void NarrowsOpenAt(const Narrowing& n, float along, float edge, float& left, float& right) {
    // The barriers are blocks a unit long, each reaching as far in as the slope does anywhere
    // along it: the open road steps, it does not slope.
    float k = 0;
    if (along >= 0 && along < n.length) {
        float a = std::floor(along), b = std::min(a + 1.0f, n.length);
        k = std::max(Closure(n.length, a), Closure(n.length, b));
        if (a < 2.0f * n.length / 3.0f && b > n.length / 3.0f) k = 1;
    }
    left = -edge + k * (n.centre - 0.5f * n.gap + edge);
    right = edge - k * (edge - n.centre - 0.5f * n.gap);
}

}  // namespace hazard_motion
