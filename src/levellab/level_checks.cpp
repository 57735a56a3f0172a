#include "levellab/level_checks.h"

#include <algorithm>
#include <cmath>

#include "levellab/hazard_checks.h"
#include "content/track_templates.h"
#include "platform/text.h"

namespace {

constexpr float kRoadPartHalf = 0.5f;
// A gap narrower than this between two obstacles' reach is no gap: the car would have to be
// placed to a hair.
constexpr float kNarrowestGap = 0.02f;

float HalfDepth(ObstacleKind kind) {
    switch (kind) {
        case ObstacleKind::Porebrik: return 0.275f;
        case ObstacleKind::Devider: return 0.45f;
        case ObstacleKind::Trafaret: return 0.15f;
        case ObstacleKind::Cylinder:
        default: return kLevelCylinderRadius;
    }
}

float HalfWidth(const LevelObstacle& o) {
    if (o.kind == ObstacleKind::Cylinder) return kLevelCylinderRadius;
    float base = o.kind == ObstacleKind::Trafaret ? track_templates::kTrafaretWidth
                 : o.kind == ObstacleKind::Devider ? track_templates::kDeviderWidth
                                                    : track_templates::kPorebrikWidth;
    return 0.5f * (o.width > 0 ? o.width : base);
}

bool Overlap(float a0, float a1, float b0, float b1) { return a0 < b1 && b0 < a1; }

std::string Text(float v) { return FloatToText(std::round(v * 100.0f) / 100.0f); }

std::optional<std::string> OutsideTheRoad(const LevelDescription& level) {
    for (const LevelObstacle& o : level.obstacles) {
        if (o.sideMover || IsHazardKind(o.kind)) continue;
        Footprint f = ObstacleFootprint(o);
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
        Footprint a = all[i].sideMover ? SwingFootprint(all[i]) : ObstacleFootprint(all[i]);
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
        float reach = kLevelRoadHalfWidth * (1.0f - std::exp(-kLevelCarSteerRate * p.z / kLevelCarSpeed)) + kLevelCarHalfWidth + kRoadPartHalf;
        if (std::abs(p.x) > reach || Covering(level, p)) continue;
        if (!first || p.z < first->z) first = &p;
    }
    const LevelObstacle* earliest = nullptr;
    for (const LevelObstacle& o : level.obstacles) {
        if (!earliest || ObstacleFootprint(o).z0 < ObstacleFootprint(*earliest).z0) earliest = &o;
    }
    if (!earliest) return std::nullopt;
    if (!first) return ObstaclePath(*earliest) + ": the level has no road part the car can reach before it";
    Footprint f = ObstacleFootprint(*earliest);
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
        edges.push_back(f.z0 - kLevelCarHalfLength);
        edges.push_back(f.z1 + kLevelCarHalfLength);
    }
    std::sort(edges.begin(), edges.end());
    for (size_t e = 0; e + 1 < edges.size(); ++e) {
        if (edges[e + 1] - edges[e] < 1e-4f) continue;
        float z = 0.5f * (edges[e] + edges[e + 1]);
        std::vector<std::pair<float, float>> blocked;
        const LevelObstacle* last = nullptr;
        for (const LevelObstacle* o : standing) {
            Footprint f = ObstacleFootprint(*o);
            if (z <= f.z0 - kLevelCarHalfLength || z >= f.z1 + kLevelCarHalfLength) continue;
            blocked.emplace_back(f.x0 - kLevelCarHalfWidth, f.x1 + kLevelCarHalfWidth);
            if (!last || o->entry > last->entry) last = o;
        }
        if (blocked.empty()) continue;
        std::sort(blocked.begin(), blocked.end());
        float free = -kLevelRoadHalfWidth;  // the leftmost centre not yet known to be blocked
        bool gap = false;
        for (const auto& [lo, hi] : blocked) {
            if (lo - free > kNarrowestGap) {
                gap = true;
                break;
            }
            free = std::max(free, hi);
        }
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

}  // namespace

Footprint ObstacleFootprint(const LevelObstacle& o) {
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
    for (Check check : {FindHazardFitProblem, OutsideTheRoad, Overlapping, ItemsInside, BeforeTheFirstPart, Blocking,
                        FindHazardLineProblem}) {
        if (auto problem = check(level)) return problem;
    }
    return std::nullopt;
}
