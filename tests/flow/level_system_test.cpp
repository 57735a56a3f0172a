/*
 * These tests follow a level index to a scene name through groups of candidates, either in fixed
 * order or by weighted draw, and then check the per-level config table. Each chooser test assigns
 * its own groups first, since GetLevel has nothing to pick from otherwise. A weighted draw changes
 * the weights it draws from, so the order of calls matters and several tests set the weights again
 * before they measure. The groups reach their candidates through a pointer, and copies of a group
 * share that state.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/engine.h"
#include "flow/LevelConfig.h"
#include "flow/LevelData.h"
#include "flow/LevelSystem.h"
#include "platform/log.h"
#include "platform/random.h"
#include "storage/PlayerPrefsWrapper.h"
#include "storage/temp_data_folder.h"

namespace {

// A default-built group already has a list to push into. Every candidate starts at weight 1, the
// same value a reset gives.
LevelSystem::GroupItem Group(int lower, int upper, bool random, std::vector<std::string> names) {
    LevelSystem::GroupItem g;
    g.lowerRange = lower;
    g.upperRange = upper;
    g.randomSelection = random;
    for (auto& n : names) g.levels->push_back({n, 1.0f});
    return g;
}

// The suffix equals the position in the list, so "A4" proves that position 4 was chosen.
std::vector<std::string> Names(const char* prefix, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}

std::vector<float> Weights(const LevelSystem::GroupItem& g) {
    std::vector<float> w;
    for (auto& item : *g.levels) w.push_back(item.probability);
    return w;
}

// The folder is declared before the engine, so it exists before anything can write to it and goes
// last. The fixed seed makes the weighted draws repeat from run to run.
class LevelChooser : public ::testing::Test {
protected:
    void SetUp() override {
        Random::Seed(11);
        chooser = SceneObject::Create("LevelSystem")->AddComponent<LevelSystem>();
    }
    TempDataFolder folder;
    Engine engine;
    LogCapture log;
    LevelSystem* chooser = nullptr;
};

TEST_F(LevelChooser, FixedOrderGroupsCountFromTheLevelIndex) {
    chooser->groups = {Group(5, 9, false, Names("A", 10)), Group(10, 99, false, Names("B", 4)),
                       Group(100, 1000, true, Names("C", 3))};
    struct Case {
        int index;
        std::string scene;
    };
    // The position counts from the level index itself, not from the group's lower range: 10 mod 4
    // = 2 gives B2 although 10 is the group's first index, and 12 mod 4 = 0 wraps to B0.
    const Case cases[] = {
        {5, "A4"}, {9, "A8"},                        // the first group: index − 1
        {10, "B2"}, {11, "B3"}, {12, "B0"}, {99, "B3"},  // later groups: index mod count
    };
    for (const Case& c : cases) EXPECT_EQ(chooser->GetLevel(c.index), c.scene) << "index " << c.index;
    EXPECT_EQ(chooser->GetGroupIndex(100), 2);
    EXPECT_EQ(chooser->GetGroupIndex(4), -1);
}

TEST_F(LevelChooser, OverlappingRangesGoToTheEarlierGroup) {
    // Index 15 lies in both ranges and 21 only in the second, so the order of the groups decides
    // the overlap.
    chooser->groups = {Group(5, 20, false, Names("A", 25)), Group(10, 30, false, Names("B", 4))};
    EXPECT_EQ(chooser->GetGroupIndex(15), 0);
    EXPECT_EQ(chooser->GetGroupIndex(21), 1);
}

TEST_F(LevelChooser, GetRandomLevelAsksForTheStoredLevelMinusOne) {
    chooser->groups = {Group(5, 9, false, Names("A", 10))};
    // Level() is clamped to the highest level reached, so both must be 6. The request is then 6 −
    // 1 = 5, and the first group takes 5 − 1 = 4.
    PlayerPrefsWrapper::SetMaxLevelReached(6);
    PlayerPrefsWrapper::SetLevel(6);
    EXPECT_EQ(chooser->GetRandomLevel(), "A4");
}

TEST_F(LevelChooser, AWeightedPickTakesTheWeightAwayAndLogsTheWalk) {
    chooser->groups = {Group(5, 9, false, Names("A", 10)), Group(10, 1000, true, Names("C", 3))};
    const auto& weighted = chooser->groups[1];
    std::string first = chooser->GetLevel(10);
    // The last character is the whole position only while a group has at most ten names.
    int picked = first.back() - '0';
    // Every weight gains 0.0001 and then the picked one drops to 0, so picking C2 from three fresh
    // weights leaves 1.0001, 1.0001, 0.
    std::vector<float> expected(3, 1.0001f);
    expected[static_cast<size_t>(picked)] = 0.0f;
    EXPECT_EQ(Weights(weighted), expected);
    // The sum is taken before the weights change, hence 3. Searching at position 0 only makes this
    // a test of how the line starts.
    EXPECT_EQ(log.Texts().front().rfind("probabilitySumm = 3 rnd = ", 0), 0u) << log.Texts().front();
    EXPECT_TRUE(log.Contains("curProbAccum = 0 curProbAccum + i.p = 1"));

    // The group value is shared: a copy sees the change, and the saved copy shares the list.
    LevelSystem::GroupItem copy = chooser->groups[1];
    chooser->SaveLevelData();
    ASSERT_TRUE(LevelData::groupsSaved.has_value());
    EXPECT_EQ(Weights((*LevelData::groupsSaved)[1]), expected);
    // A second draw after copying and saving tells a shared list from one that merely held equal
    // values.
    chooser->GetLevel(10);
    EXPECT_EQ(Weights(copy), Weights(chooser->groups[1]));
    EXPECT_EQ(Weights((*LevelData::groupsSaved)[1]), Weights(chooser->groups[1]));
}

TEST_F(LevelChooser, FromFreshWeightsEveryCandidateComesUpOnceBeforeAnyRepeats) {
    chooser->groups = {Group(5, 9, false, Names("A", 10)), Group(10, 1000, true, Names("C", 5))};
    for (int start = 0; start < 20; ++start) {
        // Each round starts from equal weights while the generator runs on, so the twenty rounds
        // try different orders.
        chooser->SetLevelsProbability();
        std::map<std::string, int> seen;
        std::string previous;
        for (int i = 0; i < 5; ++i) {
            std::string pick = chooser->GetLevel(10 + i);
            ++seen[pick];
            previous = pick;
        }
        EXPECT_EQ(seen.size(), 5u) << "start " << start;
        // Later picks favour the least recently picked and never repeat the last one.
        for (int i = 0; i < 10; ++i) {
            std::string pick = chooser->GetLevel(10);
            // The last pick has weight 0, which leaves it no share of the next draw.
            EXPECT_NE(pick, previous);
            previous = pick;
        }
    }
}

TEST_F(LevelChooser, WeightsAfterTwoPicksFollowTheAddThenZeroRule) {
    chooser->groups = {Group(5, 9, false, Names("A", 10)), Group(10, 1000, true, Names("C", 3))};
    auto& items = *chooser->groups[1].levels;
    // These are the weights after C1 and then C0 were picked from fresh ones: C1 fell to 0 and
    // regained 0.0001, while C2 gained 0.0001 twice.
    items = {{"C0", 0.0f}, {"C1", 0.0001f}, {"C2", 1.0002f}};
    std::map<std::string, int> third;
    for (int i = 0; i < 200; ++i) {
        // GetLevel alters the weights, so they are put back before each draw. C1 then has about
        // one chance in ten thousand, and the limit of 195 leaves ample room.
        items = {{"C0", 0.0f}, {"C1", 0.0001f}, {"C2", 1.0002f}};
        ++third[chooser->GetLevel(10)];
    }
    EXPECT_GE(third["C2"], 195) << "a picked candidate regains only 0.0001 a pick";

    items = {{"C0", 0.0f}, {"C1", 0.0f}, {"C2", 0.0f}};
    EXPECT_EQ(chooser->GetLevel(10), "C0") << "all weights 0: the draw is 0 and the first candidate wins";
    EXPECT_EQ(Weights(chooser->groups[1]), (std::vector<float>{0.0f, 0.0001f, 0.0001f}));
}

TEST_F(LevelChooser, TheFirstFrameResetsEveryWeight) {
    chooser->groups = {Group(5, 9, false, Names("A", 10)), Group(10, 1000, true, Names("C", 3))};
    // The fixed-order group gets odd weights too, to show that the reset does not depend on how a
    // group selects.
    for (auto& item : *chooser->groups[0].levels) item.probability = 7.0f;
    (*chooser->groups[1].levels)[1].probability = 0.0f;
    engine.RunFrame(1.0 / 60);
    EXPECT_EQ(Weights(chooser->groups[0]), std::vector<float>(10, 1.0f));
    EXPECT_EQ(Weights(chooser->groups[1]), std::vector<float>(3, 1.0f));
}

TEST_F(LevelChooser, GroupsThatCannotNameASceneGiveNoSceneAndOneErrorLine) {
    chooser->groups = {Group(5, 9, false, Names("A", 3)), Group(10, 20, true, {}), Group(30, 40, false, {})};
    struct Case {
        int index;
        std::string error;
    };
    // Index 7 asks the first group for position 7 − 1 = 6, past its three names. An empty group
    // has its own message in both modes, and a negative index is treated like a gap between
    // ranges.
    const Case cases[] = {
        {7, "Level chooser: level index 7: level group 0 has 3 candidates, candidate 6 was asked for"},
        {12, "Level chooser: level index 12: level group 1 has no candidates"},
        {35, "Level chooser: level index 35: level group 2 has no candidates"},
        {25, "Level chooser: level index 25: no level group covers it"},
        {-1, "Level chooser: level index -1: no level group covers it"},
    };
    for (const Case& c : cases) {
        // Without this, a line from an earlier case could satisfy the search.
        log.Clear();
        EXPECT_EQ(chooser->GetLevel(c.index), "") << c.index;
        EXPECT_TRUE(log.Contains(c.error, LogLevel::Error)) << c.error;
    }
}

TEST_F(LevelChooser, DestroyingTheChooserSavesACopyOfItsGroups) {
    chooser->groups = {Group(5, 9, false, Names("A", 10))};
    // The saved groups are static and may still hold a value from another test.
    LevelData::groupsSaved.reset();
    Destroy(&chooser->Owner());
    // The frame lets the destruction run its course before the saved copy is read; the chooser
    // pointer must not be used from here on.
    engine.RunFrame(1.0 / 60);
    ASSERT_TRUE(LevelData::groupsSaved.has_value());
    ASSERT_EQ(LevelData::groupsSaved->size(), 1u);
    EXPECT_EQ((*LevelData::groupsSaved)[0].levels->at(4).level, "A4");
}

TEST(LevelConfigTable, EntriesByStoredLevelClampedToTheTable) {
    TempDataFolder folder;
    struct Case {
        int stored;
        int food;
        std::array<int32_t, 2> perThrow;
    };
    // The table has 25 entries, so 30 reads the same as 25, and −5 reads as level 1. The highest
    // level is set to 100 to keep that clamp from hiding the table's own.
    const Case cases[] = {{1, 10, {1, 2}}, {4, 10, {1, 2}}, {7, 15, {1, 3}}, {12, 20, {2, 3}}, {16, 25, {2, 4}},
                          {20, 30, {3, 4}}, {25, 40, {4, 5}}, {30, 40, {4, 5}}, {-5, 10, {1, 2}}};
    for (const Case& c : cases) {
        PlayerPrefsWrapper::SetMaxLevelReached(100);
        PlayerPrefsWrapper::SetLevel(c.stored);
        LevelConfig::Config config = LevelConfig::GetCurrentConfig();
        EXPECT_EQ(config.RemainingFood(), c.food) << "level " << c.stored;
        EXPECT_EQ(config.MaxFoodPerThrow(), c.perThrow) << "level " << c.stored;
    }
    EXPECT_EQ(LevelConfig::LvlConfig().size(), 25u);
}

}  // namespace
