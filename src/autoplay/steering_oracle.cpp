// The oracle: a player who sees 30 units of road ahead, knows every swinging obstacle's swing and
// knows how the car answers the finger, and plans a line through it: the steady bot for tests and
// demos, not a measure of difficulty.
//
// It plans where the finger goes over the next three seconds, step by step, as a search that keeps
// the best few lines: each step the finger slides to a new target no faster than a finger slides,
// and the car, frame by frame, closes on the target and turns with the finger's speed as the game
// makes it. A turned car is wider across the road, so a line that swerves hard beside an obstacle
// is a line that touches it. Each frame of a line is scored against the obstacles the car's length
// overlaps then (a touch outweighs everything), and each road part and diamond where the car
// passes it. It plans again every few frames and follows the best line's first step meanwhile.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "autoplay/steering.h"
#include "content/level_file.h"
#include "content/level_measures.h"
#include "platform/input.h"
#include "platform/time.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// The plan: fine steps near the car, coarser ones further on, two seconds in all, about 20 units
// of road: time enough to cross the road and settle.
constexpr int kFineSteps = 8, kFineFrames = 6;
constexpr int kCoarseSteps = 6, kCoarseFrames = 12;
constexpr int kPlanFrames = kFineSteps * kFineFrames + kCoarseSteps * kCoarseFrames;
constexpr float kLookAhead = kLevelCarSpeed * kFrame * kPlanFrames + 4.0f;
constexpr int kReplanEvery = kFineFrames;
// A step slides the finger by one of these shares of the most a finger slides in it.
constexpr float kSlides[] = {0.0f, 0.3f, -0.3f, 1.0f, -1.0f};
// The search keeps the best line for each place of the car across the road and each way the car
// is heading (the finger well left of it, near it, well right of it), so lines that part early
// survive next to the ones that wait.
constexpr int kPlaces = 16;
constexpr int kHeadings = 3;
// What the car does with the finger, as the game's car movement and turning do it each frame.
constexpr float kCloseRate = 4.0f;     // of the offset from the target, per second
constexpr float kTurnRate = 3.0f;      // of the turn from the finger's, per second
constexpr float kTurnPerAxis = 30.0f;  // degrees at a full "Mouse X" axis
constexpr float kAxisPerPixel = 0.1f;
// Room wanted beside an obstacle, beyond a touch.
constexpr float kMargin = 0.2f;

// An obstacle as one frame of the plan meets it: where it is across the road, and how far its
// near edge is from the car's middle along the road.
struct Meeting {
    float x0, x1;
    float dz;
};

// A road part or diamond, scored on the frame the car's middle passes it.
struct Passing {
    int frame;
    float x, reach, worth;
};

struct Line {
    float score;
    float target;  // where the finger is
    float x;       // where the car is
    float yaw;     // how far it is turned
    float first;   // the target the line's first step slides to
};

class OraclePolicy : public SteeringPolicy {
public:
    void Pressed(float carX) override {
        target_ = carX;
        framesToPlan_ = 0;
    }

    float Target(const DriveView& view) override {
        if (--framesToPlan_ <= 0) {
            Plan(view);
            framesToPlan_ = kReplanEvery;
        }
        if (std::abs(goal_ - target_) <= std::abs(slide_)) {
            target_ = goal_;
        } else {
            target_ += slide_;
        }
        return target_;
    }

private:
    void Foresee(const DriveView& view) {
        meetingsAt_.assign(kPlanFrames + 2, 0);
        meetings_.clear();
        passings_.clear();
        obstacles_.clear();
        const float z0 = view.car.z;
        for (const RoadThing& thing : view.road) {
            if (thing.z < z0 - 4.0f) continue;
            if (thing.z > z0 + kLookAhead) break;
            if (!thing.StillThere()) continue;
            if (thing.kind == RoadThing::Obstacle) {
                obstacles_.push_back(&thing);
            } else {
                int frame = static_cast<int>(std::lround((thing.z - z0) / (kLevelCarSpeed * kFrame)));
                if (frame < 1 || frame > kPlanFrames) continue;
                passings_.push_back({frame, thing.x, thing.reachX, thing.kind == RoadThing::RoadPart ? 40.0f : 8.0f});
            }
        }
        std::stable_sort(passings_.begin(), passings_.end(), [](const Passing& a, const Passing& b) { return a.frame < b.frame; });
        passingsAt_.assign(kPlanFrames + 2, 0);
        for (int f = 1, i = 0; f <= kPlanFrames + 1; ++f) {
            while (i < static_cast<int>(passings_.size()) && passings_[i].frame < f) ++i;
            passingsAt_[f] = i;
        }
        // Frame by frame, the obstacles near enough along the road to touch a turned car. Every
        // other frame is near enough: the car's length takes more than ten frames to pass one.
        for (int f = 1; f <= kPlanFrames; ++f) {
            meetingsAt_[f] = static_cast<int>(meetings_.size());
            if (f & 1) continue;
            float zc = z0 + kLevelCarSpeed * kFrame * static_cast<float>(f);
            for (const RoadThing* obstacle : obstacles_) {
                const RoadThing& thing = *obstacle;
                float dz = std::abs(thing.z - zc) - thing.reachZ;
                if (dz > 2.0f) continue;
                // The obstacle as the physics step of that frame finds it: placed the frame before.
                float x = thing.XIn(kFrame * static_cast<float>(f - 1));
                meetings_.push_back({x - thing.reachX, x + thing.reachX, dz});
            }
        }
        meetingsAt_[kPlanFrames + 1] = static_cast<int>(meetings_.size());
    }

    // What a frame of a line costs: a touch costs more the deeper it goes; less room than the
    // margin costs a little.
    float FrameCost(int f, float x, float yaw) const {
        // The turn stays within 30 degrees, where these are near enough.
        const float a = std::abs(yaw) * 0.017453292f;
        const float s = a - a * a * a / 6.0f, c = 1.0f - 0.5f * a * a;
        float hx = kLevelCarHalfWidth * c + kLevelCarHalfLength * s;
        float hz = kLevelCarHalfLength * c + kLevelCarHalfWidth * s;
        float cost = 0;
        for (int m = meetingsAt_[f]; m < meetingsAt_[f + 1]; ++m) {
            const Meeting& meeting = meetings_[m];
            float along = meeting.dz - hz;
            if (along > 0.25f) continue;
            float room = std::max(meeting.x0 - (x + hx), (x - hx) - meeting.x1);
            if (room < 0) {
                cost += 1000.0f - 500.0f * room;
            } else if (room < kMargin) {
                float shortBy = 1.0f - room / kMargin;
                cost += 30.0f * shortBy * shortBy;
            }
        }
        return cost;
    }

    float PassingWorth(int f, float x) const {
        float worth = 0;
        for (int i = passingsAt_[f]; i < passingsAt_[f + 1]; ++i) {
            const Passing& p = passings_[i];
            float gap = std::abs(x - p.x), reach = kLevelCarHalfWidth + p.reach;
            if (gap < reach) worth += p.worth * (1.0f - 0.5f * gap / reach);
        }
        return worth;
    }

    void Plan(const DriveView& view) {
        Foresee(view);
        const float slidePerFrame = FingerStep() * 4.0f * kLevelRoadHalfWidth / 540.0f;
        const float pixelsPerUnit = static_cast<float>(Screen::Width()) * 0.25f / kLevelRoadHalfWidth;
        const float close = std::min(1.0f, kCloseRate * kFrame), turn = std::min(1.0f, kTurnRate * kFrame);
        if (meetings_.empty()) {
            // With nothing to meet in the plan's reach, the next thing to pick up is where to go:
            // a road part before a diamond.
            goal_ = target_;
            for (const Passing& p : passings_) {
                if (p.worth > passings_.front().worth) {
                    goal_ = p.x;
                    break;
                }
            }
            if (goal_ == target_ && !passings_.empty()) goal_ = passings_.front().x;
            slide_ = std::clamp((goal_ - target_) / static_cast<float>(kFineFrames), -slidePerFrame, slidePerFrame);
            return;
        }
        lines_.assign(1, Line{0, target_, view.car.x, view.yaw, target_});
        int frame = 0;
        for (int step = 0; step < kFineSteps + kCoarseSteps; ++step) {
            const int frames = step < kFineSteps ? kFineFrames : kCoarseFrames;
            const float reach = slidePerFrame * static_cast<float>(frames);
            // A step with nothing to meet or pass needs only where it ends: the car's place then
            // is a sum of where it was, where the finger was and how fast it slid.
            const bool quiet = meetingsAt_[frame + frames + 1] == meetingsAt_[frame + 1] &&
                               passingsAt_[frame + frames + 1] == passingsAt_[frame + 1];
            const float stay = std::pow(1.0f - close, static_cast<float>(frames));
            const float keepTurn = std::pow(1.0f - turn, static_cast<float>(frames));
            float bySlide = 0;
            for (int k = 1; k <= frames; ++k) bySlide += (static_cast<float>(k) - bySlide) * close;
            bucket_.fill(-1);
            next_.clear();
            for (const Line& line : lines_) {
                for (float share : kSlides) {
                    const float to = std::clamp(line.target + share * reach, -kLevelRoadHalfWidth, kLevelRoadHalfWidth);
                    if (share != 0 && to == line.target) continue;
                    const float perFrame = (to - line.target) / static_cast<float>(frames);
                    const float wantedYaw = kTurnPerAxis * std::clamp(kAxisPerPixel * perFrame * pixelsPerUnit, -1.0f, 1.0f);
                    float x = line.x, yaw = line.yaw, t = line.target, cost = 0.2f * std::abs(to - line.target);
                    if (quiet) {
                        x = stay * x + (1.0f - stay) * t + bySlide * perFrame;
                        yaw = wantedYaw + (yaw - wantedYaw) * keepTurn;
                    }
                    for (int f = frame + 1; !quiet && f <= frame + frames; ++f) {
                        t += perFrame;
                        x += (t - x) * close;
                        yaw += (wantedYaw - yaw) * turn;
                        if (meetingsAt_[f + 1] > meetingsAt_[f]) cost += FrameCost(f, x, yaw);
                        if (passingsAt_[f + 1] > passingsAt_[f]) cost -= PassingWorth(f, x);
                    }
                    const float score = line.score - cost;
                    const int place = std::clamp(static_cast<int>((x + kLevelRoadHalfWidth) / (2.0f * kLevelRoadHalfWidth) * kPlaces), 0, kPlaces - 1);
                    const int heading = to < x - 0.3f ? 0 : to > x + 0.3f ? 2 : 1;
                    int& kept = bucket_[place * kHeadings + heading];
                    const Line made{score, to, x, yaw, step == 0 ? to : line.first};
                    if (kept < 0) {
                        kept = static_cast<int>(next_.size());
                        next_.push_back(made);
                    } else if (score > next_[kept].score) {
                        next_[kept] = made;
                    }
                }
            }
            frame += frames;
            lines_.swap(next_);
        }
        const Line* best = &lines_.front();
        for (const Line& line : lines_) {
            // At the plan's end the middle of the road keeps most ways open.
            if (line.score - 0.5f * std::abs(line.x) > best->score - 0.5f * std::abs(best->x)) best = &line;
        }
        goal_ = best->first;
        slide_ = (goal_ - target_) / static_cast<float>(kFineFrames);
    }

    float target_ = 0;
    float goal_ = 0;
    float slide_ = 0;
    int framesToPlan_ = 0;
    std::vector<Meeting> meetings_;
    std::vector<int> meetingsAt_;
    std::vector<Passing> passings_;
    std::vector<const RoadThing*> obstacles_;
    std::vector<int> passingsAt_;
    std::vector<Line> lines_, next_;
    std::array<int, kPlaces * kHeadings> bucket_{};
};

}  // namespace

std::unique_ptr<SteeringPolicy> MakeOraclePolicy() { return std::make_unique<OraclePolicy>(); }
