/*
 * Decides whether a level can be played by running nine checks in a fixed order and returning the
 * first complaint as a JSON path with its reason. Each check reads the level without changing it
 * and reduces obstacles to x/z boxes, so they share no state and differ in which obstacles they
 * take in. The checks on standing obstacles leave out swings and hazards. Swings have a pass of
 * their own, and hazards go to FindHazardFitProblem and FindHazardLineProblem. The static gap test
 * is plain interval arithmetic, while the two steering tests hand FirstDeadEnd a function that
 * places each obstacle at a given moment.
 */
#include "levellab/level_checks.h"

#include <algorithm>
#include <cmath>

#include "levellab/hazard_checks.h"
#include "content/track_templates.h"
#include "platform/text.h"

namespace {

constexpr float kRoadPartHalf = 0.5f;
// A gap narrower than this between two obstacles' reach is no gap: the car would have to be
// placed to a hair, and a car still turning from its swerve is wider than it is straight (by 0.1
// either side at 5 degrees). With it a gap is the car's width and 0.1 either side.
constexpr float kNarrowestGap = 0.2f;
// A swing's pace is drawn when the level starts, between these (radians a second).
constexpr float kSwingPaces[] = {1.0f, 1.5f};
// Twelve phases are 30 degrees apart. With two paces that makes 24 moments for one swing and 24 *
// 24 = 576 pairings for two.
constexpr int kSwingPhases = 12;

float HalfDepth(ObstacleKind kind) {
    switch (kind) {
        case ObstacleKind::Porebrik: return 0.275f;
        case ObstacleKind::Devider: return 0.45f;
        case ObstacleKind::Trafaret: return 0.15f;
        case ObstacleKind::Cylinder:
        default: return kLevelCylinderRadius;
    }
}

// A width in the file counts only when it is above zero, otherwise the template's width stands in:
// 3 gives a half of 1.5. A cylinder ignores the file's width altogether.
float HalfWidth(const LevelObstacle& o) {
    if (o.kind == ObstacleKind::Cylinder) return kLevelCylinderRadius;
    float base = o.kind == ObstacleKind::Trafaret ? track_templates::kTrafaretWidth
                 : o.kind == ObstacleKind::Devider ? track_templates::kDeviderWidth
                                                    : track_templates::kPorebrikWidth;
    return 0.5f * (o.width > 0 ? o.width : base);
}

// Strict on both sides, so boxes that merely touch do not overlap: 0 to 1 and 1 to 2 are apart.
bool Overlap(float a0, float a1, float b0, float b1) { return a0 < b1 && b0 < a1; }

std::string Text(float v) { return FloatToText(std::round(v * 100.0f) / 100.0f); }

std::optional<std::string> OutsideTheRoad(const LevelDescription& level) {
    for (const LevelObstacle& o : level.obstacles) {
        if (o.sideMover || IsHazardKind(o.kind)) continue;
        Footprint f = ObstacleFootprint(o);
        // The thousandth of slack keeps float rounding from refusing an obstacle set flush with
        // the edge.
        if (f.x0 < -kLevelRoadEdge - 1e-3f || f.x1 > kLevelRoadEdge + 1e-3f) {
            return ObstaclePath(o) + ": reaches from x = " + Text(f.x0) + " to " + Text(f.x1) +
                   ", past the road's edge at " + Text(kLevelRoadEdge);
        }
    }
    return std::nullopt;
}

std::optional<std::string> Overlapping(const LevelDescription& level) {
    const auto& all = level.obstacles;
    for (size_t i = 0; i < all.size(); ++i) {
        // A swing is taken at its full sweep, so nothing may share its stretch of z anywhere it
        // passes, even if the two would rarely meet.
        Footprint a = all[i].sideMover ? SwingFootprint(all[i]) : ObstacleFootprint(all[i]);
        // Looking only at earlier obstacles tests each pair once and puts the later one first in
        // the message.
        for (size_t j = 0; j < i; ++j) {
            Footprint b = all[j].sideMover ? SwingFootprint(all[j]) : ObstacleFootprint(all[j]);
            if (Overlap(a.x0, a.x1, b.x0, b.x1) && Overlap(a.z0, a.z1, b.z0, b.z1)) {
                return ObstaclePath(all[i]) + ": overlaps " + ObstaclePath(all[j]) +
                       (all[i].sideMover || all[j].sideMover ? " on its swing" : "");
            }
        }
    }
    return std::nullopt;
}

const LevelObstacle* Covering(const LevelDescription& level, const LevelItemPlacement& item) {
    for (const LevelObstacle& o : level.obstacles) {
        if (o.sideMover || IsHazardKind(o.kind)) continue;
        Footprint f = ObstacleFootprint(o);
        // Only the item's centre is tested, and a centre exactly on the edge is outside. The
        // pointer returned points into `level` and lives no longer than its obstacles.
        if (item.x > f.x0 && item.x < f.x1 && item.z > f.z0 && item.z < f.z1) return &o;
    }
    return nullptr;
}

std::optional<std::string> ItemsInside(const LevelDescription& level) {
    for (const LevelItemPlacement& p : level.roadParts) {
        if (const LevelObstacle* o = Covering(level, p)) {
            return RoadPartPath(p) + ": the road part at z = " + Text(p.z) + " lies inside " + ObstaclePath(*o);
        }
    }
    for (const LevelItemPlacement& d : level.diamonds) {
        if (const LevelObstacle* o = Covering(level, d)) {
            return DiamondPath(d) + ": the diamond at z = " + Text(d.z) + " lies inside " + ObstaclePath(*o);
        }
    }
    return std::nullopt;
}

// The car starts empty at x = 0: any obstacle it meets before its first pickup ends the level.
std::optional<std::string> BeforeTheFirstPart(const LevelDescription& level) {
    const LevelItemPlacement* first = nullptr;
    for (const LevelItemPlacement& p : level.roadParts) {
        // Steering closes on its target exponentially, so after z / speed seconds the car has
        // covered 1 - exp(-rate * time) of the way to the road's side. At z = 0 that share is
        // nothing, and only the half widths of car and part are left as reach.
        float reach = kLevelRoadHalfWidth * (1.0f - std::exp(-kLevelCarSteerRate * p.z / kLevelCarSpeed)) + kLevelCarHalfWidth + kRoadPartHalf;
        if (std::abs(p.x) > reach || Covering(level, p)) continue;
        if (!first || p.z < first->z) first = &p;
    }
    const LevelObstacle* earliest = nullptr;
    for (const LevelObstacle& o : level.obstacles) {
        // Swings and hazards count here too. They are compared by near edge, not centre, since a
        // deep obstacle can be met before a shallow one whose centre is closer.
        if (!earliest || ObstacleFootprint(o).z0 < ObstacleFootprint(*earliest).z0) earliest = &o;
    }
    // Without obstacles nothing can end the run early, so a level with no road parts passes this
    // check.
    if (!earliest) return std::nullopt;
    if (!first) return ObstaclePath(*earliest) + ": the level has no road part the car can reach before it";
    Footprint f = ObstacleFootprint(*earliest);
    // The car's front touches the obstacle half a car length before its centre gets there. With a
    // near edge at 10 and a half length of 1, the part must be at z = 9 or sooner.
    if (f.z0 - kLevelCarHalfLength < first->z) {
        return ObstaclePath(*earliest) + ": stands at z = " + Text(earliest->z) +
               ", before the first road part the car can reach (" + RoadPartPath(*first) + " at z = " + Text(first->z) +
               "), where it would meet the empty car";
    }
    return std::nullopt;
}

// Along the road the car meets, at each place, every obstacle its length overlaps: there the
// centres it can pass at must leave a gap.
std::optional<std::string> Blocking(const LevelDescription& level) {
    std::vector<const LevelObstacle*> standing;
    std::vector<float> edges;
    for (const LevelObstacle& o : level.obstacles) {
        if (o.sideMover || IsHazardKind(o.kind)) continue;
        standing.push_back(&o);
        Footprint f = ObstacleFootprint(o);
        // These are the car centres at which it starts and stops being alongside the obstacle.
        // Between two neighbouring edges that set cannot change, so one test at the midpoint
        // settles the whole interval.
        edges.push_back(f.z0 - kLevelCarHalfLength);
        edges.push_back(f.z1 + kLevelCarHalfLength);
    }
    std::sort(edges.begin(), edges.end());
    for (size_t e = 0; e + 1 < edges.size(); ++e) {
        // Edges that nearly coincide leave a sliver with no road worth testing.
        if (edges[e + 1] - edges[e] < 1e-4f) continue;
        float z = 0.5f * (edges[e] + edges[e + 1]);
        std::vector<std::pair<float, float>> blocked;
        const LevelObstacle* last = nullptr;
        for (const LevelObstacle* o : standing) {
            Footprint f = ObstacleFootprint(*o);
            if (z <= f.z0 - kLevelCarHalfLength || z >= f.z1 + kLevelCarHalfLength) continue;
            // Widening by half the car turns the question into one about its centre, which can
            // then be treated as a point.
            blocked.emplace_back(f.x0 - kLevelCarHalfWidth, f.x1 + kLevelCarHalfWidth);
            if (!last || o->entry > last->entry) last = o;
        }
        if (blocked.empty()) continue;
        std::sort(blocked.begin(), blocked.end());
        float free = -kLevelRoadHalfWidth;  // the leftmost centre not yet known to be blocked
        bool gap = false;
        for (const auto& [lo, hi] : blocked) {
            // Sorted by left end, the ranges need one pass. With `free` at -2, a range starting at
            // -1.7 leaves 0.3, which is a gap; one starting at -1.9 leaves 0.1, which is not.
            if (lo - free > kNarrowestGap) {
                gap = true;
                break;
            }
            // The maximum matters when a wide range holds a narrow one: after -2 to 1, the range
            // -1 to 0 must not pull `free` back to 0.
            free = std::max(free, hi);
        }
        // The loop sees only gaps to the left of a range, so the strip between the last one and
        // the road's right side is tested here.
        if (!gap && kLevelRoadHalfWidth - free <= kNarrowestGap) {
            std::string with;
            for (const LevelObstacle* o : standing) {
                Footprint f = ObstacleFootprint(*o);
                if (o == last || z <= f.z0 - kLevelCarHalfLength || z >= f.z1 + kLevelCarHalfLength) continue;
                with += (with.empty() ? " with " : ", ") + ObstaclePath(*o);
            }
            return ObstaclePath(*last) + with + ": blocks the whole road near z = " + Text(last->z) +
                   ": no gap the car fits through";
        }
    }
    return std::nullopt;
}

// Rows too close together for the swerve between them: the car clears one row and must be across
// the road at the next before it can steer there.
std::optional<std::string> TooQuickASwerve(const LevelDescription& level) {
    std::vector<const LevelObstacle*> standing;
    float z0 = 0, z1 = 0;
    for (const LevelObstacle& o : level.obstacles) {
        if (o.sideMover || IsHazardKind(o.kind)) continue;
        Footprint f = ObstacleFootprint(o);
        z0 = standing.empty() ? f.z0 : std::min(z0, f.z0);
        z1 = std::max(z1, f.z1);
        standing.push_back(&o);
    }
    if (standing.empty()) return std::nullopt;
    // Nothing here moves, so the moment is ignored.
    auto where = [](const LevelObstacle& o, float, std::vector<Footprint>& out) { out.push_back(ObstacleFootprint(o)); };
    const LevelObstacle* culprit = nullptr;
    // The walk begins 6 units before the first row, giving the car room to line up, but never
    // before z = 0.5.
    float dead = FirstDeadEnd(standing, std::max(0.5f, z0 - 6.0f), z1 + 3.0f, 0, where, culprit);
    if (dead < 0 || !culprit) return std::nullopt;
    return ObstaclePath(*culprit) + ": no line the car can steer passes near z = " + Text(dead) +
           ": the rows before it leave no time for the swerve (a car swerves at most " + Text(kSwerveSpeed) +
           " units a second)";
}

// A swing, at whatever moment of its swing the car arrives, with whatever pace the level draws
// for it, must leave a line past it and what stands near it. Swings near one another swing apart
// (each draws its pace), so every pairing of their moments is tried.
std::optional<std::string> SwingsThatClose(const LevelDescription& level) {
    for (const LevelObstacle& swing : level.obstacles) {
        if (!swing.sideMover) continue;
        Footprint f = ObstacleFootprint(swing);
        const float z0 = std::max(0.5f, f.z0 - 6.0f), z1 = f.z1 + 3.0f;
        std::vector<const LevelObstacle*> near, swings;
        for (const LevelObstacle& o : level.obstacles) {
            if (IsHazardKind(o.kind)) continue;
            Footprint g = ObstacleFootprint(o);
            // Kept are obstacles the car's length could touch while its centre is in the window,
            // the swing itself among them.
            if (g.z1 < z0 - kLevelCarHalfLength || g.z0 > z1 + kLevelCarHalfLength) continue;
            near.push_back(&o);
            if (o.sideMover) swings.push_back(&o);
        }
        // Each swing's moment: a phase and a pace; two swings try every pairing, more try fewer.
        const int phases = swings.size() <= 2 ? kSwingPhases : 4;
        const int perSwing = phases * static_cast<int>(std::size(kSwingPaces));
        long long pairings = 1;
        // The product stops growing once it reaches 100000. At 8 moments a swing that happens at
        // six swings, with 262144 pairings; further swings stay at phase 0 and the first pace.
        for (size_t k = 0; k < swings.size() && pairings < 100000; ++k) pairings *= perSwing;
        std::vector<float> phase(swings.size()), pace(swings.size());
        for (long long m = 0; m < pairings; ++m) {
            long long rest = m;
            for (size_t k = 0; k < swings.size(); ++k) {
                // `m` is read as a number with one digit per swing in base `perSwing`. For two
                // swings, m = 30 gives the digits 6 and 1: the first swing starts at phase 6/12 of
                // a turn, the second at 1/12, both at pace 1.
                int pick = static_cast<int>(rest % perSwing);
                rest /= perSwing;
                phase[k] = 6.2831853f * static_cast<float>(pick % phases) / static_cast<float>(phases);
                pace[k] = kSwingPaces[pick / phases];
            }
            auto where = [&](const LevelObstacle& o, float t, std::vector<Footprint>& out) {
                Footprint b = ObstacleFootprint(o);
                for (size_t k = 0; k < swings.size(); ++k) {
                    if (swings[k] != &o) continue;
                    // Only x moves: the box keeps its width and z and is centred on a sine about
                    // the middle of the road, whatever x the file gives. The phase stands for the
                    // moment of arrival, so the walk can start at 0 seconds.
                    float x = kLevelSwingReach * std::sin(phase[k] + pace[k] * t), hw = 0.5f * (b.x1 - b.x0);
                    b.x0 = x - hw;
                    b.x1 = x + hw;
                }
                out.push_back(b);
            };
            const LevelObstacle* culprit = nullptr;
            float dead = FirstDeadEnd(near, z0, z1, 0, where, culprit);
            if (dead < 0) continue;
            const LevelObstacle& who = culprit ? *culprit : swing;
            std::string at;
            for (size_t k = 0; k < swings.size(); ++k) {
                // The same sine at the time the car needs from z0 to the dead end, so the message
                // shows the swings as they stood there.
                float x = kLevelSwingReach * std::sin(phase[k] + pace[k] * (dead - z0) / kLevelCarSpeed);
                at += (at.empty() ? " when " : " and ") + ObstaclePath(*swings[k]) + " swings at x = " + Text(x);
            }
            return ObstaclePath(who) + ": closes the road near z = " + Text(dead) + at + ": no line the car can steer passes";
        }
    }
    return std::nullopt;
}

}  // namespace

Footprint ObstacleFootprint(const LevelObstacle& o) {
    // A hazard's box covers its whole cycle. A swing gets its resting box here; callers that want
    // its sweep must ask SwingFootprint.
    if (IsHazardKind(o.kind)) return HazardFootprint(o);
    float hw = HalfWidth(o), hd = HalfDepth(o.kind);
    return {o.x - hw, o.x + hw, o.z - hd, o.z + hd};
}

Footprint SwingFootprint(const LevelObstacle& o) {
    float hw = HalfWidth(o), hd = HalfDepth(o.kind);
    return {-kLevelSwingReach - hw, kLevelSwingReach + hw, o.z - hd, o.z + hd};
}

std::string ObstaclePath(const LevelObstacle& o) { return "$.obstacles[" + std::to_string(o.entry) + "]"; }
std::string RoadPartPath(const LevelItemPlacement& p) { return "$.roadParts[" + std::to_string(p.entry) + "]"; }
std::string DiamondPath(const LevelItemPlacement& p) { return "$.diamonds[" + std::to_string(p.entry) + "]"; }

std::optional<std::string> FindPlayabilityProblem(const LevelDescription& level) {
    using Check = std::optional<std::string> (*)(const LevelDescription&);
    // The order decides which problem is reported when a level has several: fit, overlaps and
    // items come before the searches for a line.
    for (Check check : {FindHazardFitProblem, OutsideTheRoad, Overlapping, ItemsInside, BeforeTheFirstPart, Blocking,
                        TooQuickASwerve, SwingsThatClose, FindHazardLineProblem}) {
        if (auto problem = check(level)) return problem;
    }
    return std::nullopt;
}
