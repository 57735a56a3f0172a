// The level maker: what it makes loads from its own file text, passes the level check, is the same
// for the same seed, and leaves a car that never steers no way through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "content/level_file.h"
#include "levellab/level_checks.h"
#include "levellab/level_maker.h"

namespace {

// Uses EXPECT and not ASSERT because gtest's ASSERT macros return without a value, which a
// function returning a level cannot do. After a failed parse the caller therefore still goes on,
// with whatever the parser left in level.
LevelDescription ReadBack(const std::string& text) {
    LevelDescription level;
    std::string error;
    EXPECT_TRUE(ParseLevelText(text, "made.json", level, error)) << error << "\n" << text;
    return level;
}

// Six difficulties times twelve seeds make 72 levels. Each is written to text and read back before
// it is judged, so what is checked is the level a player would load, including any rounding in the
// file text.
TEST(LevelMaker, MakesLevelsThatLoadAndPlayAtEveryDifficulty) {
    // Both sets gather over all 72 levels and are judged after the loops: texts for duplicates,
    // laid for patterns that never turn up.
    std::set<std::string> texts;
    std::set<RoadPattern> laid;
    for (float difficulty : {1.0f, 8.0f, 20.0f, 33.0f, 40.0f, 52.0f}) {
        for (uint64_t seed = 1; seed <= 12; ++seed) {
            MadeLevel made = MakeLevel(seed, difficulty);
            std::string text = LevelFileText(made.level);
            LevelDescription level = ReadBack(text);
            auto problem = FindPlayabilityProblem(level);
            EXPECT_FALSE(problem) << "seed " << seed << " difficulty " << difficulty << ": " << *problem << "\n" << text;
            EXPECT_GE(made.patterns.size(), 3u);
            // The writer may fold several items into one row with a count; equal sizes show that
            // the loader unfolds as many as went in.
            EXPECT_EQ(level.roadParts.size(), made.level.roadParts.size()) << "rows written out hold every item";
            EXPECT_EQ(level.diamonds.size(), made.level.diamonds.size());
            texts.insert(text);
            laid.insert(made.patterns.begin(), made.patterns.end());

            // The first obstacle stands in the middle of the road, and nothing there before it
            // feeds a car that drives straight on.
            float first = level.trackLength;
            // Finds the nearest z at which an obstacle meets the strip a straight-driving car
            // covers, half a car's width either side of x = 0. Obstacles with a side mover are
            // left out, as they may be elsewhere when the car arrives.
            for (const LevelObstacle& o : level.obstacles) {
                Footprint f = ObstacleFootprint(o);
                if (!o.sideMover && f.x0 < kLevelCarHalfWidth && f.x1 > -kLevelCarHalfWidth) first = std::min(first, f.z0);
            }
            // first began at trackLength, so it is still equal to it when no obstacle crosses the
            // middle.
            ASSERT_LT(first, level.trackLength) << "seed " << seed << ": nothing across the middle";
            for (const LevelItemPlacement& p : level.roadParts) {
                if (p.z < first) {
                    // Either side counts, hence the absolute value: a part at x = -1.2 passes and
                    // one at 0.9 fails. Parts beyond the first obstacle may lie anywhere.
                    EXPECT_GE(std::abs(p.x), 1.15f) << "seed " << seed << ": a road part in the middle at z " << p.z;
                }
            }
        }
    }
    // A set keeps one copy of equal texts, so the size reaches 6 * 12 = 72 only when all of them
    // differ.
    EXPECT_EQ(texts.size(), 72u) << "no two seeds or difficulties make the same level";
    for (RoadPattern p : {RoadPattern::Slalom, RoadPattern::NarrowGate, RoadPattern::MovingGate, RoadPattern::StaggeredKerbs,
                          RoadPattern::DiamondTrail, RoadPattern::ChainBreaker, RoadPattern::SlidingBlock,
                          RoadPattern::WreckingBall, RoadPattern::BarrierGate, RoadPattern::LaneChoice,
                          RoadPattern::Narrowing}) {
        // A pattern needs to appear in just one of the 72 levels, so a single level may lack it.
        EXPECT_TRUE(laid.count(p)) << RoadPatternName(p) << " is never laid";
    }
    // Two separate calls are compared through their file text, which takes in every field the
    // writer puts out.
    EXPECT_EQ(LevelFileText(MakeLevel(5, 20).level), LevelFileText(MakeLevel(5, 20).level));
}

TEST(LevelMaker, HarderLevelsLeaveLessRoomAndAreLonger) {
    // Averages ten seeds, so one unusual level does not decide the comparison. The pair holds the
    // mean track length and the mean number of obstacles per unit of road.
    auto room = [](float difficulty) {
        double length = 0, obstacles = 0;
        for (uint64_t seed = 1; seed <= 10; ++seed) {
            LevelDescription level = MakeLevel(seed, difficulty).level;
            length += level.trackLength;
            // Divided by the length because a longer level would have more obstacles at the same
            // density: 12 over 120 units count as 0.1, the same as 20 over 200.
            obstacles += static_cast<double>(level.obstacles.size()) / level.trackLength;
        }
        return std::make_pair(length / 10, obstacles / 10);
    };
    auto easy = room(2), hard = room(40);
    EXPECT_GT(hard.first, easy.first);
    EXPECT_GT(hard.second, easy.second) << "more obstacles to the unit of road";
}

TEST(LevelFileText, WritesRowsTheLoaderReadsBack) {
    LevelDescription level;
    level.trackLength = level.finishZ = 80;
    level.tutorialHand = true;
    level.scenery.theme = SceneryTheme::Dusk;
    // The first three parts share x = 0 and lie 2.5 apart, so they can be written as one row. The
    // part at x = 1.25 is in another lane, and the one at z = 40 is 25 further on, so neither
    // continues that row.
    level.roadParts = {{0, 10, 0}, {0, 12.5f, 0}, {0, 15, 0}, {1.25f, 13, 0}, {0, 40, 0}};
    level.diamonds = {{-1.2f, 20, 0}};
    LevelObstacle swing;
    swing.kind = ObstacleKind::Cylinder;
    swing.z = 30;
    swing.sideMover = true;
    swing.moveLeft = false;
    LevelObstacle kerb;
    kerb.x = -1.1f;
    kerb.z = 50;
    kerb.width = 1.4f;
    level.obstacles = {swing, kerb};
    std::string text = LevelFileText(level);
    EXPECT_NE(text.find(R"({"x": 0, "z": 10, "count": 3, "step": 2.5})"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("sideMover": {"move": true, "moveLeft": false})"), std::string::npos) << text;
    LevelDescription back = ReadBack(text);
    EXPECT_TRUE(back.tutorialHand);
    EXPECT_EQ(back.scenery.theme, SceneryTheme::Dusk);
    ASSERT_EQ(back.roadParts.size(), 5u);
    std::vector<float> zs;
    for (const auto& p : back.roadParts) zs.push_back(p.z);
    // Sorted first so that the test does not depend on the order in which rows and single parts
    // are written: the part at 13 lies between two items of the row.
    std::sort(zs.begin(), zs.end());
    EXPECT_EQ(zs, (std::vector<float>{10, 12.5f, 13, 15, 40}));
    ASSERT_EQ(back.obstacles.size(), 2u);
    EXPECT_TRUE(back.obstacles[0].sideMover);
    EXPECT_FALSE(back.obstacles[0].moveLeft);
    EXPECT_FLOAT_EQ(back.obstacles[1].width, 1.4f);
}

// Each hazard keeps every field of its own through the file text.
TEST(LevelFileText, WritesEveryHazardsOwnFields) {
    LevelDescription level;
    level.trackLength = level.finishZ = 200;
    // Sets only the kind and place; fields a hazard is not given below keep the defaults of
    // LevelObstacle.
    auto hazard = [](ObstacleKind kind, float z) {
        LevelObstacle o;
        o.kind = kind;
        o.z = z;
        return o;
    };
    LevelObstacle slider = hazard(ObstacleKind::Slider, 20);
    slider.x = 0.3f, slider.width = 1.1f, slider.travel = 1.2f, slider.period = 2.5f, slider.phase = 0.25f;
    LevelObstacle ball = hazard(ObstacleKind::Pendulum, 40);
    ball.x = -0.2f, ball.travel = 1.9f, ball.period = 3.1f, ball.phase = 0.75f;
    LevelObstacle gate = hazard(ObstacleKind::Gate, 60);
    // A gate reaches in from the road's edge, so its centre lies half its width inside: 2.6 / 2 =
    // 1.3. The x given here must agree with the side and width, because x is compared after
    // reading back.
    gate.side = 1, gate.width = 2.6f, gate.x = kLevelRoadEdge - 1.3f, gate.period = 5, gate.open = 0.35f, gate.phase = 0.5f;
    LevelObstacle wall = hazard(ObstacleKind::LaneSplit, 80);
    wall.x = 0.2f, wall.length = 15;
    LevelObstacle narrows = hazard(ObstacleKind::Narrows, 110);
    narrows.x = -0.6f, narrows.length = 14, narrows.gap = 1.9f;
    level.obstacles = {slider, ball, gate, wall, narrows};
    std::string text = LevelFileText(level);
    LevelDescription back = ReadBack(text);
    // An assertion, since the loop below indexes five obstacles.
    ASSERT_EQ(back.obstacles.size(), 5u) << text;
    for (size_t i = 0; i < 5; ++i) {
        const LevelObstacle &a = level.obstacles[i], &b = back.obstacles[i];
        const char* kind = ObstacleKindName(a.kind);
        EXPECT_EQ(a.kind, b.kind) << kind;
        EXPECT_FLOAT_EQ(a.x, b.x) << kind;
        EXPECT_FLOAT_EQ(a.z, b.z) << kind;
        EXPECT_FLOAT_EQ(a.travel, b.travel) << kind;
        EXPECT_FLOAT_EQ(a.phase, b.phase) << kind;
        // Length and gap are compared for all five kinds, so a kind that does not use them must
        // come back with the same defaults.
        EXPECT_FLOAT_EQ(a.length, b.length) << kind;
        EXPECT_FLOAT_EQ(a.gap, b.gap) << kind;
        // The wall and the narrowing stand still, so a period is compared only for the three
        // hazards that move.
        if (a.kind != ObstacleKind::LaneSplit && a.kind != ObstacleKind::Narrows) {
            EXPECT_FLOAT_EQ(a.period, b.period) << kind;
        }
        if (a.kind == ObstacleKind::Gate) {
            EXPECT_FLOAT_EQ(a.side, b.side);
            EXPECT_FLOAT_EQ(a.open, b.open);
            EXPECT_FLOAT_EQ(a.width, b.width);
        }
    }
}

}  // namespace
