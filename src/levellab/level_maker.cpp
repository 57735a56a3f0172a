#include "levellab/level_maker.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "levellab/level_checks.h"
#include "platform/text.h"

namespace {

constexpr float kLane = 1.25f;        // the side lanes' centres
constexpr float kMaxWidth = 2 * kLevelRoadHalfWidth;

// Draws from the level's seed the same way on every standard library.
class Dice {
public:
    explicit Dice(uint64_t seed) : bits_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    float Uniform(float lo, float hi) {
        return lo + (hi - lo) * static_cast<float>(bits_() >> 40) / static_cast<float>(1 << 24);
    }
    int Int(int lo, int hi) { return lo + static_cast<int>(bits_() % static_cast<uint64_t>(hi - lo + 1)); }
    bool Chance(float p) { return Uniform(0, 1) < p; }
    float Side() { return Chance(0.5f) ? -1.0f : 1.0f; }
    template <class T> const T& Pick(const std::vector<T>& from) { return from[static_cast<size_t>(Int(0, static_cast<int>(from.size()) - 1))]; }

private:
    std::mt19937_64 bits_;
};

float Round2(float v) { return std::round(v * 100.0f) / 100.0f; }

class Maker {
public:
    Maker(uint64_t seed, float difficulty) : dice_(seed), d_(std::clamp((difficulty - 1.0f) / 39.0f, 0.0f, 1.3f)) {}

    MadeLevel Make(const std::string& name) {
        made_.level.name = name;
        Opening();
        // A level lasts about twenty seconds of driving, a little more as it gets harder.
        float budget = 160.0f + 50.0f * d_;
        for (int i = 0; i < 8 && (i < 3 || z_ < budget - 30.0f); ++i) {
            RoadPattern next = Choose(i);
            Place(next);
            Place(RoadPattern::Rest);
        }
        float end = Round2(z_ + 10.0f);
        made_.level.trackLength = end;
        made_.level.finishZ = end;
        return made_;
    }

private:
    // Room each side of the car in a gap.
    float Clearance() const { return 0.5f - 0.3f * d_; }
    // Road between two obstacles that ask for a swerve of `lateral` units across: the car's own
    // length and the obstacles' depth, the swerve at the car's steering rate, and what is left
    // over for the player to see it coming and act, less of it the harder the level.
    float Room(float lateral, float depth = 0.55f) const {
        float swerve = 0.15f + 0.17f * lateral;
        return 2.0f * kLevelCarHalfLength + depth + 10.0f * swerve + 6.0f - 3.2f * d_;
    }

    LevelDescription& L() { return made_.level; }

    void Part(float x, float z) { L().roadParts.push_back({Round2(x), Round2(z), 0}); }
    void Gem(float x, float z) { L().diamonds.push_back({Round2(x), Round2(z), 0}); }
    void Obstacle(ObstacleKind kind, float x, float z, float width = 0) {
        LevelObstacle o;
        o.kind = kind;
        o.x = Round2(x);
        o.z = Round2(z);
        o.width = Round2(width);
        L().obstacles.push_back(o);
    }
    void Swinging(ObstacleKind kind, float z, float width) {
        Obstacle(kind, 0, z, width);
        L().obstacles.back().sideMover = true;
        L().obstacles.back().moveLeft = dice_.Chance(0.5f);
    }
    // A kerb across the road from x0 to x1, cut to what a level file allows.
    void Kerb(ObstacleKind kind, float x0, float x1, float z) {
        // A hair inside the edge, so that rounding the file's numbers keeps it on the road.
        const float edge = kLevelRoadEdge - 0.02f;
        x0 = std::max(x0, -edge);
        x1 = std::min(x1, edge);
        if (x1 - x0 > kMaxWidth) {
            if (x0 <= -edge) x0 = x1 - kMaxWidth;
            else x1 = x0 + kMaxWidth;
        }
        // A level file keeps an obstacle's middle on the drivable road: a short stub by the edge
        // stands there and reaches out as far as it can, which leaves the car no room beside it.
        float centre = 0.5f * (x0 + x1);
        if (centre < -kLevelRoadHalfWidth) {
            centre = -kLevelRoadHalfWidth;
            x0 = 2.0f * centre - x1;
        } else if (centre > kLevelRoadHalfWidth) {
            centre = kLevelRoadHalfWidth;
            x1 = 2.0f * centre - x0;
        }
        if (x1 - x0 < 0.3f) return;
        Obstacle(kind, centre, z, x1 - x0);
    }
    ObstacleKind AnyKerb() {
        static const std::vector<ObstacleKind> kinds{ObstacleKind::Porebrik, ObstacleKind::Porebrik, ObstacleKind::Devider,
                                                     ObstacleKind::Trafaret};
        return dice_.Pick(kinds);
    }

    // The first stretch: parts off the middle, so that a car left to drive straight picks up
    // nothing, and every level lays them out its own way.
    void Opening() {
        z_ = dice_.Uniform(6, 10);
        float side = dice_.Side();
        int shape = dice_.Int(0, 3);
        int count = dice_.Int(3, 4);
        for (int i = 0; i < count; ++i) {
            float x = side * kLane;
            if (shape == 1) x = (i % 2 ? -side : side) * kLane;              // side to side
            if (shape == 2) x = side * (kLane + 0.25f * static_cast<float>(i % 2));  // hugging the edge
            if (shape == 3 && i >= 2) x = -side * kLane;                     // two and two
            Part(x, z_);
            z_ += dice_.Uniform(2.5f, 4.5f);
        }
        int gems = dice_.Int(3, 5);
        float gx = dice_.Pick(std::vector<float>{-kLane, 0.0f, kLane});
        for (int i = 0; i < gems; ++i) Gem(gx, z_ + 1.2f * static_cast<float>(i));
        z_ += 1.2f * static_cast<float>(gems) + 3.0f;
    }

    RoadPattern Choose(int index) {
        // The first obstacle stands across the middle: a car that never steers meets it empty.
        if (index == 0) return dice_.Pick(std::vector<RoadPattern>{RoadPattern::Slalom, RoadPattern::NarrowGate,
                                                                   RoadPattern::StaggeredKerbs});
        std::vector<std::pair<RoadPattern, float>> weights{
            {RoadPattern::Slalom, 1.0f},
            {RoadPattern::NarrowGate, 1.2f},
            {RoadPattern::MovingGate, 0.4f + 0.6f * d_},
            {RoadPattern::StaggeredKerbs, 0.3f + 0.5f * d_},
            {RoadPattern::DiamondTrail, 0.8f},
            {RoadPattern::ChainBreaker, 0.3f + 0.9f * d_},
            {RoadPattern::SlidingBlock, 0.7f},
            {RoadPattern::WreckingBall, 0.6f},
            {RoadPattern::BarrierGate, 0.6f},
            {RoadPattern::LaneChoice, 0.5f},
            {RoadPattern::Narrowing, 0.5f},
        };
        // A pattern seldom follows itself: each level gets a mix.
        for (auto& [pattern, weight] : weights) {
            if (!made_.patterns.empty() && pattern == last_) weight *= 0.2f;
        }
        float total = 0;
        for (const auto& w : weights) total += w.second;
        float r = dice_.Uniform(0, total);
        for (const auto& [pattern, weight] : weights) {
            if (r < weight) return pattern;
            r -= weight;
        }
        return weights.back().first;
    }

    // Lays a pattern; one the level check would refuse is laid again another way.
    void Place(RoadPattern pattern) {
        for (int attempt = 0; attempt < 12; ++attempt) {
            MadeLevel before = made_;
            float z = z_;
            Lay(pattern);
            if (!FindPlayabilityProblem(Numbered(made_.level))) {
                if (pattern != RoadPattern::Rest) {
                    made_.patterns.push_back(pattern);
                    last_ = pattern;
                }
                return;
            }
            made_ = before;
            z_ = z + 1.0f;
        }
        Lay(RoadPattern::Rest);
    }

    static LevelDescription Numbered(LevelDescription level) {
        for (size_t i = 0; i < level.obstacles.size(); ++i) level.obstacles[i].entry = static_cast<int>(i);
        return level;
    }

    void Lay(RoadPattern pattern) {
        switch (pattern) {
            case RoadPattern::Rest: Rest(); break;
            case RoadPattern::Slalom: Slalom(false); break;
            case RoadPattern::StaggeredKerbs: Slalom(true); break;
            case RoadPattern::NarrowGate: NarrowGate(); break;
            case RoadPattern::MovingGate: MovingGate(); break;
            case RoadPattern::DiamondTrail: DiamondTrail(); break;
            case RoadPattern::ChainBreaker: ChainBreaker(); break;
            case RoadPattern::SlidingBlock: SlidingBlock(); break;
            case RoadPattern::WreckingBall: WreckingBall(); break;
            case RoadPattern::BarrierGate: BarrierGate(); break;
            case RoadPattern::LaneChoice: LaneChoice(); break;
            case RoadPattern::Narrowing: Narrowing(); break;
        }
    }

    LevelObstacle& Hazard(ObstacleKind kind, float x, float z) {
        Obstacle(kind, x, z);
        LevelObstacle& o = L().obstacles.back();
        o.phase = Round2(dice_.Uniform(0, 1));
        return o;
    }

    // A block sliding across the middle, quicker and wider the harder the level; a road part
    // beyond it on one side.
    void SlidingBlock() {
        z_ += 8.0f;
        int blocks = 1 + (dice_.Chance(d_ - 0.3f) ? 1 : 0);
        for (int i = 0; i < blocks; ++i) {
            LevelObstacle& o = Hazard(ObstacleKind::Slider, Round2(dice_.Uniform(-0.4f, 0.4f)), z_);
            o.width = Round2(dice_.Uniform(1.0f, 1.2f + 0.3f * d_));
            o.travel = Round2(std::min(dice_.Uniform(0.9f, 1.1f + 0.3f * d_), kLevelRoadEdge - 0.5f * o.width - std::abs(o.x) - 0.02f));
            o.period = Round2(dice_.Uniform(3.2f, 4.2f) - 1.2f * d_);
            Part(dice_.Side() * kLane, z_ + 4.0f);
            z_ += dice_.Uniform(9.0f, 12.0f) - 2.0f * d_;
        }
    }

    void WreckingBall() {
        z_ += 9.0f;
        int balls = 1 + (dice_.Chance(d_ - 0.2f) ? 1 : 0);
        for (int i = 0; i < balls; ++i) {
            LevelObstacle& o = Hazard(ObstacleKind::Pendulum, 0, z_);
            o.travel = Round2(std::min(dice_.Uniform(1.4f, 1.7f + 0.4f * d_), 2.15f));
            o.period = Round2(dice_.Uniform(3.2f, 4.0f) - 1.0f * d_);
            float side = dice_.Side();
            for (int k = 0; k < 3; ++k) Gem(side * kLane, z_ - 3.6f + 1.2f * static_cast<float>(k));
            Part(-side * kLane, z_ + 3.5f);
            z_ += dice_.Uniform(9.0f, 11.0f) - 1.5f * d_;
        }
    }

    // Road parts in the lane under the arm: timing the gate pays, and the other lane is always
    // open for a player who would rather not.
    void BarrierGate() {
        z_ += 8.0f;
        float side = dice_.Side();
        LevelObstacle o;
        o.kind = ObstacleKind::Gate;
        o.side = side;
        o.width = Round2(dice_.Uniform(1.8f, 2.2f + 0.8f * d_));
        o.x = side * (kLevelRoadEdge - 0.5f * o.width);
        o.z = Round2(z_);
        o.period = Round2(dice_.Uniform(3.5f, 4.5f) - 1.0f * d_);
        o.open = Round2(std::clamp(0.6f - 0.25f * d_ + dice_.Uniform(-0.05f, 0.05f), 0.2f, 0.7f));
        o.phase = Round2(dice_.Uniform(0, 1));
        L().obstacles.push_back(o);
        for (int k = 0; k < 2; ++k) Part(side * kLane, z_ + 2.2f + 2.5f * static_cast<float>(k));
        z_ += 9.0f;
    }

    // The wall splits the road: the lane with road parts and the lane with diamonds, chosen
    // before the wall begins.
    void LaneChoice() {
        z_ += 6.0f;
        float length = Round2(dice_.Uniform(10.0f, 14.0f + 6.0f * d_));
        float x = Round2(dice_.Uniform(-0.3f, 0.3f));
        LevelObstacle& o = Hazard(ObstacleKind::LaneSplit, x, z_);
        o.phase = 0;
        o.length = length;
        float parts = dice_.Side();
        float lane = kLevelRoadEdge * 0.5f + 0.35f;
        int count = dice_.Int(2, 3);
        for (int k = 0; k < count; ++k) Part(parts * lane, z_ + 2.0f + (length - 4.0f) * static_cast<float>(k) / static_cast<float>(count));
        int gems = dice_.Int(5, 8);
        for (int k = 0; k < gems; ++k) Gem(-parts * lane, z_ + 1.5f + (length - 3.0f) * static_cast<float>(k) / static_cast<float>(gems));
        z_ += length + 4.0f;
    }

    void Narrowing() {
        z_ += 6.0f;
        float length = Round2(dice_.Uniform(9.0f, 12.0f + 6.0f * d_));
        LevelObstacle& o = Hazard(ObstacleKind::Narrows, Round2(dice_.Uniform(-0.8f, 0.8f)), z_);
        o.phase = 0;
        o.length = length;
        o.gap = Round2(std::max(1.6f, dice_.Uniform(2.2f, 2.6f) - 0.7f * d_));
        float x = o.x;
        for (float along = length / 3.0f; along < 2.0f * length / 3.0f; along += 1.2f) Gem(x, z_ + along);
        z_ += length + 3.0f;
        Part(x, z_);
        z_ += 2.0f;
    }

    void Rest() {
        float length = dice_.Uniform(5, 10) - 2.0f * d_;
        z_ += 3.0f;
        int parts = dice_.Int(1, 3) - (d_ > 0.7f && dice_.Chance(0.5f) ? 1 : 0);
        float x = dice_.Pick(std::vector<float>{-kLane, -0.6f, 0.0f, 0.6f, kLane});
        for (int i = 0; i < parts; ++i) Part(x, z_ + 2.5f * static_cast<float>(i));
        if (dice_.Chance(0.5f)) {
            float gx = std::clamp(x + dice_.Pick(std::vector<float>{-1.2f, 1.2f}), -kLane, kLane);
            for (int i = 0; i < 3; ++i) Gem(gx, z_ + 1.2f * static_cast<float>(i));
        }
        z_ += std::max(length, 2.5f * static_cast<float>(parts) + 2.0f);
    }

    // Kerbs from alternate sides, each one reaching past the middle, with a road part in the
    // open lane beyond: staggered kerbs reach further and come closer together.
    void Slalom(bool staggered) {
        int gates = 3 + (dice_.Chance(d_) ? 1 : 0);
        float reach = staggered ? 0.35f + 0.3f * d_ : 0.1f + 0.3f * d_;
        float spacing = Room(2.0f * (reach + kLevelCarHalfWidth)) + (staggered ? 0.0f : 2.0f);
        float side = dice_.Side();
        ObstacleKind kind = AnyKerb();
        z_ += 4.0f;
        for (int i = 0; i < gates; ++i) {
            if (staggered && i > 0 && dice_.Chance(0.25f)) side = -side;  // twice from the same side now and then
            float inner = -side * reach;
            if (side < 0) Kerb(kind, -kLevelRoadEdge, inner, z_);
            else Kerb(kind, inner, kLevelRoadEdge, z_);
            float lane = -side * (kLane + 0.2f);
            if (dice_.Chance(0.6f)) Part(lane, z_ + 2.2f);
            else Gem(lane, z_ + 1.6f);
            side = -side;
            z_ += spacing * dice_.Uniform(0.9f, 1.1f);
        }
    }

    // One gate or a few in a row, each a kerb from either edge leaving one gap, the gap moving
    // from gate to gate.
    void NarrowGate() {
        float gap = 2.0f * (kLevelCarHalfWidth + Clearance());
        int gates = 1 + (dice_.Chance(d_) ? 1 : 0) + (dice_.Chance(d_ - 0.5f) ? 1 : 0);
        float centre = dice_.Uniform(-1.0f, 1.0f);
        // The first gate of a level is off the middle, so a car that never steers meets a kerb.
        if (made_.patterns.empty()) centre = dice_.Side() * dice_.Uniform(Clearance() + 0.3f, 1.0f);
        ObstacleKind kind = AnyKerb();
        z_ += 8.0f;
        for (int g = 0; g < gates; ++g) {
            Kerb(kind, -kLevelRoadEdge, centre - 0.5f * gap, z_);
            Kerb(kind, centre + 0.5f * gap, kLevelRoadEdge, z_);
            for (float dz : {-3.6f, -2.4f, -1.2f}) Gem(centre, z_ + dz);
            float next = std::clamp(centre + dice_.Side() * dice_.Uniform(0.5f, 1.5f), -1.0f, 1.0f);
            if (g + 1 < gates) {
                z_ += Room(std::abs(next - centre));
                centre = next;
            }
        }
        if (dice_.Chance(0.5f)) Part(centre, z_ + 3.0f);
        z_ += 6.0f;
    }

    void MovingGate() {
        z_ += 8.0f;
        int swings = 1 + (dice_.Chance(d_) ? 1 : 0);
        for (int i = 0; i < swings; ++i) {
            bool kerb = dice_.Chance(0.3f + 0.5f * d_);
            float width = kerb ? dice_.Uniform(0.9f, 1.2f + 0.8f * d_) : 0.0f;
            Swinging(kerb ? ObstacleKind::Porebrik : ObstacleKind::Cylinder, z_, width);
            float side = dice_.Side();
            Part(side * kLane, z_ - 4.0f);
            z_ += dice_.Uniform(7.0f, 10.0f);
        }
    }

    // Diamonds on a lane that an obstacle closes soon after: the last of them are paid for by a
    // late swerve.
    void DiamondTrail() {
        float lane = dice_.Pick(std::vector<float>{-kLane, 0.0f, kLane});
        int gems = dice_.Int(5, 7);
        z_ += 4.0f;
        for (int i = 0; i < gems; ++i) Gem(lane, z_ + 1.2f * static_cast<float>(i));
        z_ += 1.2f * static_cast<float>(gems - 1) + 7.0f - 3.0f * d_;
        float half = 0.75f + 0.2f * d_;
        Kerb(AnyKerb(), lane - half, lane + half, z_);
        float away = lane == 0.0f ? dice_.Side() * kLane : -lane;
        Part(away, z_ + 2.0f);
        z_ += 3.0f;
    }

    // Rows of cylinders, each with one gap somewhere else: every miss knocks off four to nine.
    void ChainBreaker() {
        int rows = 2 + (dice_.Chance(d_) ? 1 : 0);
        float gap = 2.0f * (kLevelCarHalfWidth + Clearance() + 0.05f);
        z_ += 8.0f;
        float upcoming = dice_.Uniform(-1.1f, 1.1f);
        for (int r = 0; r < rows; ++r) {
            float centre = upcoming;
            Cylinders(centre - 0.5f * gap - kLevelCylinderRadius, -1.0f);
            Cylinders(centre + 0.5f * gap + kLevelCylinderRadius, 1.0f);
            Gem(centre, z_);
            float next = dice_.Uniform(-1.1f, 1.1f);
            if (std::abs(next - centre) < 0.6f) next = std::clamp(-next, -1.1f, 1.1f);
            z_ += Room(std::abs(next - centre), 0.68f) * dice_.Uniform(1.0f, 1.15f);
            upcoming = next;
        }
    }

    // Cylinders from `x` out to the road's edge in direction `dir`, close enough that no car
    // passes between them or beside the last.
    void Cylinders(float x, float dir) {
        const float stop = kLevelCarHalfWidth + kLevelCylinderRadius;
        while (std::abs(x) <= kLevelRoadHalfWidth + 1e-3f) {
            Obstacle(ObstacleKind::Cylinder, x, z_);
            if (dir * x + stop >= kLevelRoadHalfWidth) return;
            x = std::clamp(x + dir * 1.8f, -kLevelRoadHalfWidth, kLevelRoadHalfWidth);
        }
    }

    Dice dice_;
    float d_;
    float z_ = 0;
    RoadPattern last_ = RoadPattern::Rest;
    MadeLevel made_;
};

// Items at one x, one step apart, in one row entry.
template <class Write>
void Rows(std::vector<LevelItemPlacement> items, Write write) {
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.z < b.z; });
    std::vector<bool> used(items.size(), false);
    for (size_t i = 0; i < items.size(); ++i) {
        if (used[i]) continue;
        used[i] = true;
        int count = 1;
        float step = 0;
        size_t last = i;
        for (size_t j = i + 1; j < items.size() && count < 50; ++j) {
            if (used[j] || items[j].x != items[i].x) continue;
            float s = Round2(items[j].z - items[last].z);
            if (count == 1 && s >= 0.5f && s <= 6.0f) step = s;
            if (step == 0 || std::abs(s - step) > 1e-3f) break;
            used[j] = true;
            last = j;
            ++count;
        }
        write(items[i], count, step);
    }
}

std::string Number(float v) { return FloatToText(Round2(v)); }

// A hazard's entry, its own fields only, without the closing brace.
std::string HazardText(const LevelObstacle& o) {
    std::string out = std::string("{\"kind\": \"") + ObstacleKindName(o.kind) + "\"";
    auto field = [&](const char* key, float v) { out += std::string(", \"") + key + "\": " + Number(v); };
    if (o.kind == ObstacleKind::Gate) out += std::string(", \"side\": \"") + (o.side < 0 ? "left" : "right") + "\"";
    else field("x", o.x);
    field("z", o.z);
    switch (o.kind) {
        case ObstacleKind::Slider: field("width", o.width); field("travel", o.travel); break;
        case ObstacleKind::Pendulum: field("travel", o.travel); break;
        case ObstacleKind::Gate: field("width", o.width); field("open", o.open); break;
        case ObstacleKind::LaneSplit: field("length", o.length); break;
        case ObstacleKind::Narrows: field("length", o.length); field("gap", o.gap); break;
        default: break;
    }
    if (o.kind == ObstacleKind::Slider || o.kind == ObstacleKind::Pendulum || o.kind == ObstacleKind::Gate) {
        field("period", o.period);
        field("phase", o.phase);
    }
    return out;
}

}  // namespace

const char* RoadPatternName(RoadPattern pattern) {
    switch (pattern) {
        case RoadPattern::Rest: return "rest";
        case RoadPattern::Slalom: return "slalom";
        case RoadPattern::NarrowGate: return "narrow gate";
        case RoadPattern::MovingGate: return "moving gate";
        case RoadPattern::StaggeredKerbs: return "staggered kerbs";
        case RoadPattern::DiamondTrail: return "diamond trail";
        case RoadPattern::ChainBreaker: return "chain-breaker rows";
        case RoadPattern::SlidingBlock: return "sliding block";
        case RoadPattern::WreckingBall: return "wrecking ball";
        case RoadPattern::BarrierGate: return "barrier gate";
        case RoadPattern::LaneChoice: return "lane choice";
        case RoadPattern::Narrowing: return "narrowing road";
    }
    return "?";
}

MadeLevel MakeLevel(uint64_t seed, float difficulty, const std::string& name) {
    MadeLevel made = Maker(seed, difficulty).Make(name);
    static const SceneryTheme kThemes[] = {SceneryTheme::Meadow, SceneryTheme::Desert, SceneryTheme::Snow,
                                           SceneryTheme::Dusk};
    made.level.scenery.theme = kThemes[seed % 4];
    made.level.scenery.trees = 24 + static_cast<int>(seed % 5) * 4;
    return made;
}

std::string LevelFileText(const LevelDescription& level) {
    std::string out = "{\n  \"trackLength\": " + Number(level.trackLength) + ",\n";
    if (level.finishZ != level.trackLength) out += "  \"finish\": {\"z\": " + Number(level.finishZ) + "},\n";
    out += std::string("  \"tutorialHand\": ") + (level.tutorialHand ? "true" : "false") + ",\n";
    out += std::string("  \"scenery\": {\"theme\": \"") + SceneryThemeName(level.scenery.theme) + "\", \"fog\": " +
           (level.scenery.fog ? "true" : "false") + ", \"trees\": " + std::to_string(level.scenery.trees) + "},\n";
    auto rows = [&](const char* key, const std::vector<LevelItemPlacement>& items) {
        out += std::string("  \"") + key + "\": [";
        bool first = true;
        Rows(items, [&](const LevelItemPlacement& p, int count, float step) {
            out += (first ? "\n    " : ",\n    ");
            first = false;
            out += "{\"x\": " + Number(p.x) + ", \"z\": " + Number(p.z);
            if (count > 1) out += ", \"count\": " + std::to_string(count) + ", \"step\": " + Number(step);
            out += "}";
        });
        out += first ? "],\n" : "\n  ],\n";
    };
    rows("roadParts", level.roadParts);
    rows("diamonds", level.diamonds);
    out += "  \"obstacles\": [";
    for (size_t i = 0; i < level.obstacles.size(); ++i) {
        const LevelObstacle& o = level.obstacles[i];
        out += (i ? ",\n    " : "\n    ");
        if (IsHazardKind(o.kind)) {
            out += HazardText(o) + "}";
            continue;
        }
        out += std::string("{\"kind\": \"") + ObstacleKindName(o.kind) + "\", \"x\": " + Number(o.x) +
               ", \"z\": " + Number(o.z);
        if (o.width > 0) out += ", \"width\": " + Number(o.width);
        if (o.sideMover) {
            out += std::string(", \"sideMover\": {\"move\": ") + (o.move ? "true" : "false") +
                   ", \"moveLeft\": " + (o.moveLeft ? "true" : "false") + "}";
        }
        out += "}";
    }
    out += level.obstacles.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}
