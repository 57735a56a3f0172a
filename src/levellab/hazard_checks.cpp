/*
 * Checks that a level's hazards fit on the road and leave the car a way through. HazardFootprint
 * gives the area a hazard can cover over its whole cycle, HazardBoxesAt the boxes that block at
 * one moment. FindHazardFitProblem works mainly from the first and also refuses items placed
 * inside hazards that never move. FindHazardLineProblem runs FirstDeadEnd over the stretch around
 * each hazard, for several moments of arrival. Both finders return a message for the first problem
 * met, or nothing.
 */
#include "levellab/hazard_checks.h"

#include <algorithm>
#include <cmath>

#include "levellab/level_checks.h"
#include "platform/text.h"
#include "track/HazardMotion.h"
#include "track/TrackHazard.h"

using namespace hazard_motion;

namespace {

// A hazard where its cycle has it; anything else where it stands.
void StandingBoxesAt(const LevelObstacle& o, float seconds, std::vector<Footprint>& out) {
    if (IsHazardKind(o.kind)) HazardBoxesAt(o, seconds, out);
    else out.push_back(ObstacleFootprint(o));
}

constexpr float kSliderDepth = 0.4f;  // half
// Also a half measure: a gate takes up 0.4 units along the road, a slider 0.8.
constexpr float kGateDepth = 0.2f;
// The room a car needs beside a wall: its width and a little to spare.
constexpr float kLaneRoom = 2 * kLevelCarHalfWidth + 0.3f;

std::string Text(float v) { return FloatToText(std::round(v * 100.0f) / 100.0f); }

// The arm's outer end sits on the road's edge at its side. With an edge at 4, side 1 and width 3,
// the centre is 2.5 and the arm covers 1 to 4; side -1 mirrors that.
float GateCentre(const LevelObstacle& o) { return o.side * (kLevelRoadEdge - 0.5f * o.width); }

}  // namespace

// Moving hazards get their full travel to both sides: a slider at x = 1 with travel 2 and width 1
// reaches 2.5 each way, from -1.5 to 3.5. A gate is given as its lowered arm. For LaneSplit and
// Narrows o.z is the near end, for the others the middle.
Footprint HazardFootprint(const LevelObstacle& o) {
    switch (o.kind) {
        case ObstacleKind::Slider: {
            float reach = o.travel + 0.5f * o.width;
            return {o.x - reach, o.x + reach, o.z - kSliderDepth, o.z + kSliderDepth};
        }
        case ObstacleKind::Pendulum: {
            float reach = o.travel + Pendulum::kBallRadius;
            return {o.x - reach, o.x + reach, o.z - Pendulum::kBallRadius, o.z + Pendulum::kBallRadius};
        }
        case ObstacleKind::Gate: {
            float c = GateCentre(o);
            return {c - 0.5f * o.width, c + 0.5f * o.width, o.z - kGateDepth, o.z + kGateDepth};
        }
        case ObstacleKind::LaneSplit:
            return {o.x - LaneSplit::kHalfWidth, o.x + LaneSplit::kHalfWidth, o.z, o.z + o.length};
        case ObstacleKind::Narrows:
            return {-kLevelRoadEdge, kLevelRoadEdge, o.z, o.z + o.length};
        default: return {o.x, o.x, o.z, o.z};
    }
}

void HazardBoxesAt(const LevelObstacle& o, float seconds, std::vector<Footprint>& out) {
    // A missing or negative period is replaced by 4, so CycleAt is not handed a zero or negative
    // one.
    const float cycle = CycleAt(seconds, o.period > 0 ? o.period : 4.0f, o.phase);
    switch (o.kind) {
        case ObstacleKind::Slider: {
            float x = o.x + o.travel * SlideOffset(cycle), hw = 0.5f * o.width;
            out.push_back({x - hw, x + hw, o.z - kSliderDepth, o.z + kSliderDepth});
            return;
        }
        case ObstacleKind::Pendulum: {
            float x = o.x + o.travel * SwingOffset(cycle), r = Pendulum::kBallRadius;
            out.push_back({x - r, x + r, o.z - r, o.z + r});
            return;
        }
        case ObstacleKind::Gate:
            // A gate lifted far enough adds no box at all, so callers must accept an empty result.
            if (GateLift(cycle, o.open) < kGateBlocksBelow) out.push_back(HazardFootprint(o));
            return;
        case ObstacleKind::LaneSplit: out.push_back(HazardFootprint(o)); return;
        case ObstacleKind::Narrows:
            // The walls are cut into slices one unit long, each with the opening taken half a unit
            // in. A length of 2.5 gives slices 0 to 1, 1 to 2 and 2 to 2.5; only the last one's
            // end is cut short.
            for (float along = 0; along < o.length; along += 1.0f) {
                float left = 0, right = 0;
                NarrowsOpenAt({o.x, o.gap, o.length}, along + 0.5f, kLevelRoadEdge, left, right);
                float z1 = o.z + std::min(along + 1.0f, o.length);
                // Both walls reach one unit past the road's edge, so they keep some width even
                // where the opening touches it.
                out.push_back({-kLevelRoadEdge - 1.0f, left, o.z + along, z1});
                out.push_back({right, kLevelRoadEdge + 1.0f, o.z + along, z1});
            }
            return;
        default: return;
    }
}

std::optional<std::string> FindHazardFitProblem(const LevelDescription& level) {
    for (const LevelObstacle& o : level.obstacles) {
        if (!IsHazardKind(o.kind)) continue;
        const std::string at = ObstaclePath(o);
        Footprint f = HazardFootprint(o);
        switch (o.kind) {
            case ObstacleKind::Slider:
            case ObstacleKind::Pendulum:
                // The small allowance keeps a hazard that ends exactly on the edge from being
                // refused over float rounding.
                if (f.x0 < -kLevelRoadEdge - 1e-3f || f.x1 > kLevelRoadEdge + 1e-3f) {
                    return at + ".travel: it would go from x = " + Text(f.x0) + " to " + Text(f.x1) +
                           ", past the road's edge at " + Text(kLevelRoadEdge);
                }
                break;
            case ObstacleKind::Gate:
                // Written for an arm on the right, but the free width is the same on either side:
                // twice the edge minus the arm. With an edge at 4 and a width of 6, 2 units stay
                // open.
                if (kLevelRoadEdge - o.width < -kLevelRoadEdge + kLaneRoom) {
                    return at + ".width: down, the arm leaves " + Text(2 * kLevelRoadEdge - o.width) +
                           " of road, less than the " + Text(kLaneRoom) + " a car needs";
                }
                break;
            case ObstacleKind::LaneSplit:
                // The two sums are the widths of the left and right lanes; each must take a car,
                // and the message names the narrower.
                if (f.x0 + kLevelRoadEdge < kLaneRoom || kLevelRoadEdge - f.x1 < kLaneRoom) {
                    return at + ".x: a lane beside the wall is " + Text(std::min(f.x0 + kLevelRoadEdge, kLevelRoadEdge - f.x1)) +
                           " wide, less than the " + Text(kLaneRoom) + " a car needs";
                }
                break;
            case ObstacleKind::Narrows:
                // Tested on the gap itself, because the footprint of a Narrows spans the whole
                // road and would show nothing.
                if (o.x - 0.5f * o.gap < -kLevelRoadEdge || o.x + 0.5f * o.gap > kLevelRoadEdge) {
                    return at + ".x: the narrow way runs off the road";
                }
                break;
            default: break;
        }
        // Items inside what never moves could never be reached.
        if (o.kind != ObstacleKind::LaneSplit && o.kind != ObstacleKind::Narrows) continue;
        std::vector<Footprint> boxes;
        // Time 0 stands for all times here, as the boxes of these two kinds do not depend on the
        // seconds.
        HazardBoxesAt(o, 0, boxes);
        auto inside = [&](const LevelItemPlacement& p) {
            // The 0.3 margin applies across the road only: an item 0.2 beside a wall counts as
            // inside, one just before or behind it does not.
            for (const Footprint& b : boxes) {
                if (p.x > b.x0 - 0.3f && p.x < b.x1 + 0.3f && p.z > b.z0 && p.z < b.z1) return true;
            }
            return false;
        };
        for (const LevelItemPlacement& p : level.roadParts) {
            if (inside(p)) return RoadPartPath(p) + ": the road part at z = " + Text(p.z) + " lies inside " + at;
        }
        for (const LevelItemPlacement& d : level.diamonds) {
            if (inside(d)) return DiamondPath(d) + ": the diamond at z = " + Text(d.z) + " lies inside " + at;
        }
    }
    return std::nullopt;
}

namespace {

// The car's centres across the road, a grid of them.
constexpr float kCell = 0.05f;
// The added 1 counts both ends and the 0.5 rounds to nearest. A half width of 4 would give 161
// centres, from -4 to 4.
constexpr int kCells = static_cast<int>(2 * kLevelRoadHalfWidth / kCell + 1.5f);
float CellX(int i) { return -kLevelRoadHalfWidth + kCell * static_cast<float>(i); }

}  // namespace

// Moves a row of possible car centres forward in steps of z, keeping those that can be reached
// without touching a box. Returns the z where none is left, or -1 if the car gets through, so z0
// must not be negative. At z0 every centre counts as reachable.
float FirstDeadEnd(const std::vector<const LevelObstacle*>& near, float z0, float z1, float start,
                   const ObstacleBoxesAt& boxesAt, const LevelObstacle*& culprit) {
    constexpr float kStep = 0.25f;
    // How many cells the car can shift sideways in one step. With a swerve speed of 6 and a car
    // speed of 10, a step of 0.25 allows 0.15 units, or 3 cells. At least 1, or a slow swerve
    // would round down to no steering at all.
    const int spread = std::max(1, static_cast<int>(kSwerveSpeed * kStep / kLevelCarSpeed / kCell + 0.5f));
    std::vector<char> can(kCells, 1), next(kCells, 0);
    std::vector<Footprint> boxes;
    for (float z = z0; z <= z1; z += kStep) {
        // The moment the car arrives at this z, so moving hazards are met where they will be then.
        float t = start + (z - z0) / kLevelCarSpeed;
        // Centres the car may not have at z: anything it would touch there.
        std::vector<char> blocked(kCells, 0);
        // Ends up as the last obstacle in list order that blocked a centre at this z; others may
        // share the blame.
        const LevelObstacle* last = nullptr;
        for (const LevelObstacle* o : near) {
            boxes.clear();
            boxesAt(*o, t, boxes);
            for (const Footprint& b : boxes) {
                if (z + kLevelCarHalfLength <= b.z0 || z - kLevelCarHalfLength >= b.z1) continue;
                for (int i = 0; i < kCells; ++i) {
                    float x = CellX(i);
                    // The box is in effect widened by half a car on each side, since the cells are
                    // car centres. Merely touching does not block.
                    if (x + kLevelCarHalfWidth > b.x0 && x - kLevelCarHalfWidth < b.x1) {
                        blocked[i] = 1;
                        last = o;
                    }
                }
            }
        }
        bool any = false;
        for (int i = 0; i < kCells; ++i) {
            next[i] = 0;
            if (blocked[i]) continue;
            // A free centre is reachable if one within `spread` cells was reachable a step
            // earlier. Reading `can` and writing `next` keeps a single step from chaining several
            // shifts.
            for (int k = std::max(0, i - spread); k <= std::min(kCells - 1, i + spread) && !next[i]; ++k) next[i] = can[k];
            any = any || next[i];
        }
        if (!any) {
            culprit = last;
            return z;
        }
        can.swap(next);
    }
    return -1;
}

std::optional<std::string> FindHazardLineProblem(const LevelDescription& level) {
    for (const LevelObstacle& h : level.obstacles) {
        if (!IsHazardKind(h.kind)) continue;
        Footprint f = HazardFootprint(h);
        // The run-up leaves room to steer into line first: a hazard from z = 10 to 12 is tried
        // from 4 to 15. The floor of 0.5 also keeps a dead end's z apart from the -1 that means
        // none.
        float z0 = std::max(0.5f, f.z0 - 6.0f), z1 = f.z1 + 3.0f;
        // Everything that stands there, except the swings whose pace is drawn when the level starts.
        std::vector<const LevelObstacle*> near;
        float longest = 0;
        for (const LevelObstacle& o : level.obstacles) {
            if (o.sideMover) continue;
            Footprint g = ObstacleFootprint(o);
            // Widened by half a car's length, because an obstacle just outside the stretch can
            // still touch the car's nose or tail.
            if (g.z1 < z0 - kLevelCarHalfLength || g.z0 > z1 + kLevelCarHalfLength) continue;
            near.push_back(&o);
            if (IsHazardKind(o.kind)) longest = std::max(longest, o.period);
        }
        // The arrival times are spread over two of the longest periods, so hazards with different
        // periods are met in varied combinations. A longest period of 4 s gives a start every 0.2
        // s, from 0 to 7.8. Without a period one pass is enough.
        const int moments = longest > 0 ? 40 : 1;
        for (int m = 0; m < moments; ++m) {
            float start = 2.0f * longest * static_cast<float>(m) / static_cast<float>(moments);
            const LevelObstacle* culprit = nullptr;
            float dead = FirstDeadEnd(near, z0, z1, start, StandingBoxesAt, culprit);
            if (dead < 0) continue;
            // The obstacle named may be a neighbour of the hazard under test, as the whole stretch
            // is tried together.
            const LevelObstacle& who = culprit ? *culprit : h;
            std::string when = longest > 0 ? " when the car reaches z = " + Text(z0) + " " + Text(start) + " s into the level" : "";
            return ObstaclePath(who) + ": no line the car can steer passes near z = " + Text(dead) + when +
                   " (a car swerves at most " + Text(kSwerveSpeed) + " units a second)";
        }
    }
    return std::nullopt;
}
