// How the moving hazards move over one cycle of their clock, as pure functions: the hazards pose
// themselves by them, and the level check and the bots reckon with the same figures.
#pragma once

namespace hazard_motion {

// The cycle `seconds` into a level of a hazard with this period and starting phase: 0 up to 1.
float CycleAt(float seconds, float period, float phase);
// A sliding block across its travel, -1 (one end) to +1 (the other): quick through the middle,
// resting at each end.
float SlideOffset(float cycle);
// A pendulum's ball across its travel, -1 to +1.
float SwingOffset(float cycle);
// A barrier arm's lift, 0 down to 1 up: up for `openShare` of the cycle, with a quick lift before
// and a quick fall after.
float GateLift(float cycle, float openShare);
// Below this lift the arm is low enough to hit a car.
constexpr float kGateBlocksBelow = 0.35f;
// Share of a gate's cycle taken by its lift, and again by its fall.
constexpr float kGateMoveShare = 0.1f;

// The open road through a stretch that narrows to `gap` about `centre` over `length`: at `along`
// units into it, the x the left barrier reaches to and the x the right one reaches to.
struct Narrowing {
    float centre, gap, length;
};
void NarrowsOpenAt(const Narrowing& n, float along, float edge, float& left, float& right);

}  // namespace hazard_motion
