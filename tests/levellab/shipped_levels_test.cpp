// The levels the game ships: the first one cannot be won without steering, each one opens its
// own way, the tutorial brings in swinging obstacles only once steering is learnt, and the
// autopilot's bot wins them all.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "content/level_file.h"
#include "levellab/rating.h"

namespace {

std::vector<LevelDescription> Shipped() {
    std::vector<LevelDescription> levels;
    for (const std::string& file : ShippedLevelFiles()) {
        LevelDescription level;
        std::string error;
        EXPECT_TRUE(LoadLevelFile(file, level, error)) << error;
        levels.push_back(level);
    }
    return levels;
}

// What a player meets on the first 30 units of road, to a tenth of a unit across and a unit along.
using Opening = std::vector<std::tuple<int, long, long>>;

Opening OpeningOf(const LevelDescription& level) {
    Opening seen;
    auto add = [&](int kind, float x, float z) {
        if (z < 30) seen.emplace_back(kind, std::lround(x * 10), std::lround(z));
    };
    for (const auto& p : level.roadParts) add(0, p.x, p.z);
    for (const auto& d : level.diamonds) add(1, d.x, d.z);
    for (const auto& o : level.obstacles) add(2 + static_cast<int>(o.kind), o.sideMover ? 9 : o.x, o.z);
    std::sort(seen.begin(), seen.end());
    return seen;
}

TEST(ShippedLevels, NoTwoOpenTheSameWay) {
    std::vector<LevelDescription> levels = Shipped();
    ASSERT_GE(levels.size(), 40u);
    std::map<Opening, std::string> first;
    for (const LevelDescription& level : levels) {
        Opening opening = OpeningOf(level);
        EXPECT_FALSE(opening.empty()) << level.name << " gives nothing to pick up at its start";
        auto [at, fresh] = first.emplace(opening, level.name);
        EXPECT_TRUE(fresh) << level.name << " opens as " << at->second << " does";
    }
}

TEST(ShippedLevels, TheTutorialTeachesSteeringBeforeSwingingObstacles) {
    std::vector<LevelDescription> levels = Shipped();
    ASSERT_GE(levels.size(), 5u);
    EXPECT_TRUE(levels[0].tutorialHand) << "the hand teaches the drag on the first level";
    int firstSwing = 0;
    for (size_t i = 0; i < levels.size() && !firstSwing; ++i) {
        for (const LevelObstacle& o : levels[i].obstacles) firstSwing = o.sideMover ? static_cast<int>(i) + 1 : firstSwing;
    }
    EXPECT_EQ(firstSwing, 4) << "swinging obstacles come in on Level4";

    std::string folder =
        (std::filesystem::temp_directory_path() / ("convoy-shipped-" + std::to_string(::getpid()))).string();
    for (unsigned long long seed : {1ull, 2ull}) {
        RatedPlay straight = PlayRatedLevel(levels[0], "straight", seed, folder);
        ASSERT_TRUE(straight.finished);
        EXPECT_FALSE(straight.won) << "Level1 asks for one steer at least";
        EXPECT_TRUE(PlayRatedLevel(levels[0], "casual", seed, folder).won);
    }
    std::filesystem::remove_all(folder);
}

// The autopilot's bot sees the whole road and every swing: a shipped level it cannot win is a
// level no line wins, or a bot that steers worse than it sees. Seed 3 arrives at the swings at
// another moment than seeds 1 and 2 above.
TEST(ShippedLevels, TheOracleWinsEveryOne) {
    std::string folder =
        (std::filesystem::temp_directory_path() / ("convoy-oracle-" + std::to_string(::getpid()))).string();
    for (const LevelDescription& level : Shipped()) {
        RatedPlay play = PlayRatedLevel(level, "oracle", 3, folder);
        ASSERT_TRUE(play.finished) << level.name;
        EXPECT_TRUE(play.won) << level.name << " lost at z = " << play.endZ;
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
