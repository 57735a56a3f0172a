/*
 * Checks how level group files are parsed and what is used when one cannot be. ParseLevelGroups
 * fills the caller's list and returns true, or leaves the list alone, sets an error line and
 * returns false; LoadLevelGroups takes a path and turns a failure into a fallback group plus a
 * logged error. Ranges count level indices, which are one below the stored level, so stored level
 * 6 has index 5. The first test reads the game's own asset files, so the group file has to change
 * together with the set of shipped levels.
 */
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <set>
#include <sstream>

#include "content/main_scene.h"
#include "engine/engine.h"
#include "platform/log.h"
#include "storage/temp_data_folder.h"

namespace {

// A fixed list in place of a scene lookup, so a name such as Level99 is refused without an Engine.
bool Known(const std::string& name) {
    static const std::set<std::string> scenes{"Level1", "Level2", "Level3", "Level4", "Level5", "Level6", "Level7"};
    return scenes.count(name) > 0;
}

TEST(LevelGroupsFile, TheGamesFileIsValidAndCoversEveryLevelFromSixOn) {
    std::ifstream in(std::string(CONVOY_ASSETS_DIR) + "/level_groups.json");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<LevelSystem::GroupItem> groups;
    std::string error;
    ASSERT_TRUE(ParseLevelGroups(text.str(), "level_groups.json", nullptr, groups, error)) << error;
    ASSERT_GE(groups.size(), 1u);
    EXPECT_EQ(groups.front().lowerRange, 5);
    EXPECT_EQ(groups.back().upperRange, INT_MAX);
    // The first group plays the level files in order: stored level L gets "LevelL", up to the
    // last level the game ships; after it, the hardest third comes by weight.
    const auto& first = *groups.front().levels;
    // Stored level 6 has index 5 and takes candidate 4, hence level - 2. The loop ends at
    // upperRange + 1 because the range is in indices. A list that is too short makes at() throw.
    for (int level = 6; level <= groups.front().upperRange + 1; ++level) {
        EXPECT_EQ(first.at(static_cast<size_t>(level - 2)).level, "Level" + std::to_string(level));
    }
    // Counts level files upwards from Level1.json and stops at the first number without a file, so
    // a gap in the numbering would end the count early.
    int shipped = 0;
    while (std::ifstream(std::string(CONVOY_ASSETS_DIR) + "/levels/Level" + std::to_string(shipped + 1) + ".json")) ++shipped;
    EXPECT_EQ(groups.front().upperRange + 1, shipped) << "every shipped level comes up in order once";
    ASSERT_EQ(groups.size(), 2u);
    const auto& last = groups.back();
    EXPECT_TRUE(last.randomSelection);
    // The first group ends at index shipped - 1, so starting at shipped leaves neither a gap nor
    // an overlap.
    EXPECT_EQ(last.lowerRange, shipped);
    std::vector<std::string> hardest;
    // Integer division rounds the third down: 40 files would give 13, so levels 28 to 40.
    for (int level = shipped - shipped / 3 + 1; level <= shipped; ++level) hardest.push_back("Level" + std::to_string(level));
    std::vector<std::string> named;
    for (const auto& item : *last.levels) {
        named.push_back(item.level);
        EXPECT_FLOAT_EQ(item.probability, 1.0f);
    }
    // Compares order as well as content, so the file has to list these levels in rising order.
    EXPECT_EQ(named, hardest);
}

TEST(LevelGroupsFile, ABadEntryIsNamedInOneLineAndNothingIsTaken) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Messages are compared whole, and list positions in their paths count from 0. The first one
    // includes the JSON parser's own wording, which may differ between its versions. Ranges 5 to 6
    // and 8 to 20 leave index 7 open. A fixed-order first group up to index 9 uses candidates 0 to
    // 8, so it needs 9. A line break or direction mark in a name is printed escaped, which keeps
    // the error on one line.
    const Case cases[] = {
        {"{", "groups.json: $: not valid JSON: parse error at line 1, column 2: syntax error while parsing object key - "
              "unexpected end of input; expected string literal"},
        {"[]", "groups.json: $.groups: expected a list of groups"},
        {R"({"groups": [{"upperRange": 9, "randomSelection": false, "levels": ["Level1"]}]})",
         "groups.json: $.groups[0].lowerRange: missing"},
        {R"({"groups": [{"lowerRange": 5, "upperRange": 4, "randomSelection": false, "levels": ["Level1"]}]})",
         "groups.json: $.groups[0].upperRange: below lowerRange"},
        {R"({"groups": [{"lowerRange": -1, "upperRange": 4, "randomSelection": false, "levels": ["Level1"]}]})",
         "groups.json: $.groups[0].lowerRange: out of range 0 … 2147483647"},
        {R"({"groups": [{"lowerRange": 5, "upperRange": 6, "randomSelection": "yes", "levels": ["Level1"]}]})",
         "groups.json: $.groups[0].randomSelection: expected true or false"},
        {R"({"groups": [{"lowerRange": 5, "upperRange": 9, "randomSelection": true, "levels": []}]})",
         "groups.json: $.groups[0].levels: a group needs at least one candidate"},
        {R"({"groups": [{"lowerRange": 5, "upperRange": 9, "randomSelection": true, "levels": ["Level1", "Level99"]}]})",
         "groups.json: $.groups[0].levels[1]: no scene named \"Level99\""},
        {R"({"groups": [{"lowerRange": 5, "upperRange": 9, "randomSelection": true,
             "levels": [{"level": "Level1", "probability": -2}]}]})",
         "groups.json: $.groups[0].levels[0].probability: expected a weight from 0 to 1000000"},
        {R"({"groups": [{"lowerRange": 5, "upperRange": 9, "randomSelection": true,
             "levels": [{"level": "Level1", "probability": 1e30}]}]})",
         "groups.json: $.groups[0].levels[0].probability: expected a weight from 0 to 1000000"},
        {R"({"groups": [{"lowerRange": 5, "upperRange": 9, "randomSelection": true, "levels": ["Level1", "Lev\nel\u202e"]}]})",
         "groups.json: $.groups[0].levels[1]: no scene named \"Lev\\nel\\u202e\""},
        {R"({"groups": [{"lowerRange": 5, "upperRange": 9, "randomSelection": false, "levels": ["Level1", "Level2"]}]})",
         "groups.json: $.groups[0].levels: the first group in fixed order needs 9 candidates for its range, it has 2"},
        {R"({"groups": [{"lowerRange": 5, "upperRange": 6, "randomSelection": true, "levels": ["Level6"]},
                        {"lowerRange": 8, "upperRange": 20, "randomSelection": true, "levels": ["Level7"]}]})",
         "groups.json: $.groups: no group covers level index 7"},
        {R"({"groups": [{"lowerRange": 0, "upperRange": 3, "randomSelection": true, "levels": ["Level6"]}]})",
         "groups.json: $.groups: no group covers level index 5 (stored level 6)"},
    };
    for (const Case& c : cases) {
        // One element placed beforehand makes a change visible: clearing the list would leave 0
        // and appending would leave 2.
        std::vector<LevelSystem::GroupItem> groups(1);
        std::string error;
        EXPECT_FALSE(ParseLevelGroups(c.text, "groups.json", Known, groups, error)) << c.text;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(groups.size(), 1u) << "the caller's list is left as it was";
    }
}

TEST(LevelGroupsFile, CandidatesMayCarryAStartingWeight) {
    std::vector<LevelSystem::GroupItem> groups;
    std::string error;
    ASSERT_TRUE(ParseLevelGroups(R"({"groups": [{"lowerRange": 5, "upperRange": 100, "randomSelection": true,
        "levels": ["Level6", {"level": "Level7", "probability": 0.25}]}]})",
                                 "groups.json", Known, groups, error))
        << error;
    ASSERT_EQ(groups[0].levels->size(), 2u);
    // A bare name gets weight 1. Both weights are exact in binary, so plain equality is enough.
    EXPECT_EQ(groups[0].levels->at(0).probability, 1.0f);
    EXPECT_EQ(groups[0].levels->at(1).probability, 0.25f);
}

}  // namespace

namespace {

TEST(LevelGroupsFile, ABadOrMissingFileFallsBackToTheFirstFiveLevelsByWeight) {
    TempDataFolder folder;
    Engine engine;
    LogCapture log;
    // The unnamed stream closes at the end of this statement, so the text is written before the
    // file is loaded. The content is valid JSON, but its group lacks the other fields.
    std::ofstream(folder.File("bad.json")) << R"({"groups": [{"lowerRange": 5}]})";
    // A file with a bad group and one that does not exist have to end in the same fallback.
    for (const std::string& path : {folder.File("bad.json"), folder.File("missing.json")}) {
        // Drops the lines of the previous path, as the count of one below is per path.
        log.Clear();
        std::vector<LevelSystem::GroupItem> groups = LoadLevelGroups(path);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_TRUE(groups[0].randomSelection);
        EXPECT_EQ(groups[0].lowerRange, 5);
        // The open upper end lets the fallback group serve later levels without a limit of its
        // own.
        EXPECT_EQ(groups[0].upperRange, INT_MAX);
        EXPECT_EQ(groups[0].levels->size(), 5u);
        ASSERT_EQ(log.Entries().size(), 1u) << "one line";
        EXPECT_EQ(log.Entries()[0].level, LogLevel::Error);
        // The path in the message tells which file could not be used.
        EXPECT_NE(log.Entries()[0].text.find(path), std::string::npos) << log.Entries()[0].text;
    }
}

}  // namespace
