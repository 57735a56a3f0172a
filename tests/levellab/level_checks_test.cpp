// Levels that load but cannot be played well are refused, naming the entry that makes them so.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "content/level_file.h"
#include "levellab/level_checks.h"

namespace {

// A road part to start with at z = 10, then whatever the case adds.
std::string Level(const std::string& obstacles, const std::string& extra = "") {
    // The texts are joined as they stand: obstacles becomes the inside of the obstacles array, and
    // extra lands inside roadParts after the part at z = 60, so it would have to begin with its
    // own comma. An empty obstacles string gives an empty array, which is still valid JSON.
    return R"({"trackLength": 120, "roadParts": [{"x": 0, "z": 10, "count": 2}, {"x": 1.2, "z": 60})" + extra +
           R"(], "diamonds": [{"x": -1.2, "z": 40, "count": 3}], "obstacles": [)" + obstacles + "]}";
}

// One level and what the check must say of it. The text is a complete level file, so a case can go
// without Level() when it needs other road parts or none at all.
struct Case {
    const char* what;
    std::string text;
    const char* problem;  // the start of the line; empty: the level plays
};

const Case kCases[] = {
    {"a kerb across the whole road", Level(R"({"kind": "Porebrik", "x": 0, "z": 30, "width": 3.7})"),
     "$.obstacles[0]: blocks the whole road near z = 30"},
    {"two kerbs with a gap narrower than the car",
     Level(R"({"kind": "Porebrik", "x": -1.3, "z": 30, "width": 2.4}, {"kind": "Devider", "x": 1.5, "z": 30.5, "width": 1.4})"),
     "$.obstacles[1] with $.obstacles[0]: blocks the whole road near z = 30.5"},
    {"two kerbs with a gap the car fits through",
     Level(R"({"kind": "Porebrik", "x": -1.7, "z": 30, "width": 1.8}, {"kind": "Porebrik", "x": 1.7, "z": 30, "width": 1.8})"),
     ""},
    {"an off-centre gap of 1.34 for a car 1.3 wide",
     Level(R"({"kind": "Porebrik", "x": -1.6, "z": 30, "width": 2.2}, {"kind": "Porebrik", "x": 1.77, "z": 30, "width": 1.86})"),
     "$.obstacles[1] with $.obstacles[0]: blocks the whole road near z = 30"},
    {"an off-centre gap of 1.5, the car's width and a tenth either side",
     Level(R"({"kind": "Porebrik", "x": -1.6, "z": 30, "width": 2.2}, {"kind": "Porebrik", "x": 1.85, "z": 30, "width": 1.7})"),
     ""},
    {"a kerb beside a bollard a car's length on", Level(R"({"kind": "Porebrik", "x": -0.9, "z": 30, "width": 2.6}, {"kind": "Cylinder", "x": 1.4, "z": 31.5})"),
     "$.obstacles[1] with $.obstacles[0]: blocks the whole road near z = 31.5"},
    {"the same two far enough apart to weave between",
     Level(R"({"kind": "Porebrik", "x": -0.9, "z": 30, "width": 2.6}, {"kind": "Cylinder", "x": 1.4, "z": 36})"), ""},
    // Timing: a swing at every moment of its swing, and the swerve between rows.
    {"a swinging kerb 3.7 wide, across the whole road as it passes the middle",
     Level(R"({"kind": "Porebrik", "z": 30, "width": 3.7, "sideMover": {}})"), "$.obstacles[0]: closes the road near z = "},
    {"a swinging kerb of the usual width", Level(R"({"kind": "Porebrik", "z": 30, "sideMover": {}})"), ""},
    {"two opposite swings 1.2 apart, which close the road at some moments",
     Level(R"({"kind": "Cylinder", "z": 30, "sideMover": {}}, {"kind": "Cylinder", "z": 31.2, "sideMover": {"moveLeft": false}})"),
     "$.obstacles[1]: closes the road near z = "},
    {"the same two swings a car's length and more apart",
     Level(R"({"kind": "Cylinder", "z": 30, "sideMover": {}}, {"kind": "Cylinder", "z": 40, "sideMover": {"moveLeft": false}})"), ""},
    {"a swing in the gap between kerbs 2.6 apart",
     Level(R"({"kind": "Porebrik", "x": -1.85, "z": 30, "width": 1.1}, {"kind": "Porebrik", "x": 1.85, "z": 30, "width": 1.1},
              {"kind": "Cylinder", "z": 31.5, "sideMover": {}})"),
     "$.obstacles[2]: closes the road near z = "},
    {"a swerve of 2.9 units in 0.65 units of road",
     Level(R"({"kind": "Porebrik", "x": 0.95, "z": 30, "width": 3.5}, {"kind": "Porebrik", "x": -0.95, "z": 33.5, "width": 3.5})"),
     "$.obstacles[1]: no line the car can steer passes near z = "},
    {"the same swerve with a second of road for it",
     Level(R"({"kind": "Porebrik", "x": 0.95, "z": 30, "width": 3.5}, {"kind": "Porebrik", "x": -0.95, "z": 43, "width": 3.5})"), ""},
    {"a road part inside a kerb", Level(R"({"kind": "Devider", "x": 1.2, "z": 60.2})"),
     "$.roadParts[1]: the road part at z = 60 lies inside $.obstacles[0]"},
    {"a diamond inside a kerb", Level(R"({"kind": "Trafaret", "x": -1.0, "z": 42})"),
     "$.diamonds[0]: the diamond at z = 42 lies inside $.obstacles[0]"},
    {"a bollard before the first road part", Level(R"({"kind": "Cylinder", "x": 1.5, "z": 6})"),
     "$.obstacles[0]: stands at z = 6, before the first road part the car can reach ($.roadParts[0] at z = 10)"},
    {"a bollard where the car overlaps it as it picks up its first part",
     Level(R"({"kind": "Cylinder", "x": 1.5, "z": 11})"), "$.obstacles[0]: stands at z = 11, before the first road part"},
    {"the first road part out of the car's reach from the start",
     R"({"trackLength": 120, "roadParts": [{"x": 1.85, "z": 1}, {"x": 0, "z": 20}],
         "obstacles": [{"kind": "Cylinder", "x": -1.5, "z": 10}]})",
     "$.obstacles[0]: stands at z = 10, before the first road part the car can reach ($.roadParts[1] at z = 20)"},
    {"obstacles and no road part", R"({"trackLength": 120, "obstacles": [{"kind": "Cylinder", "x": 1.5, "z": 50}]})",
     "$.obstacles[0]: the level has no road part the car can reach before it"},
    {"two kerbs on top of each other",
     Level(R"({"kind": "Porebrik", "x": -1.5, "z": 30, "width": 1.2}, {"kind": "Devider", "x": -1.0, "z": 30.4, "width": 0.8})"),
     "$.obstacles[1]: overlaps $.obstacles[0]"},
    {"a swing through a standing kerb",
     Level(R"({"kind": "Porebrik", "x": 1.5, "z": 50, "width": 1.0}, {"kind": "Cylinder", "z": 50.3, "sideMover": {}})"),
     "$.obstacles[1]: overlaps $.obstacles[0] on its swing"},
    {"a kerb sticking out past the road's edge", Level(R"({"kind": "Porebrik", "x": 1.85, "z": 30, "width": 2})"),
     "$.obstacles[0]: reaches from x = 0.85 to 2.85, past the road's edge at 2.7"},
    {"no obstacles at all", Level(""), ""},
    // The hazards: they must fit the road, and whenever the car arrives some line must pass.
    {"a sliding block that slides off the road", Level(R"({"kind": "Slider", "x": 1, "z": 30, "travel": 1.5})"),
     "$.obstacles[0].travel: it would go from x = -1.1 to 3.1, past the road's edge at 2.7"},
    {"a sliding block on its own", Level(R"({"kind": "Slider", "x": 0.5, "z": 30, "travel": 1.2, "width": 1.4})"), ""},
    {"a sliding block that closes the road beside a kerb as it passes the middle",
     Level(R"({"kind": "Porebrik", "x": -1.85, "z": 31.2, "width": 1.7}, {"kind": "Slider", "x": 0.5, "z": 30, "travel": 1.2, "width": 1.4})"),
     "$.obstacles[1]: no line the car can steer passes near z = "},
    {"the same kerb far enough on to steer round it after the block",
     Level(R"({"kind": "Porebrik", "x": -1.85, "z": 45, "width": 1.7}, {"kind": "Slider", "x": 0.5, "z": 30, "travel": 1.2, "width": 1.4})"),
     ""},
    {"a pendulum swinging across the road", Level(R"({"kind": "Pendulum", "z": 30, "travel": 2})"), ""},
    {"a pendulum swinging past the road's edge", Level(R"({"kind": "Pendulum", "x": 1, "z": 30, "travel": 2})"),
     "$.obstacles[0].travel: it would go from x = -1.5 to 3.5"},
    {"a gate down across part of the road", Level(R"({"kind": "Gate", "side": "left", "z": 30, "width": 3})"), ""},
    {"two gates from both sides that come down together",
     Level(R"({"kind": "Gate", "side": "left", "z": 30, "width": 2.4}, {"kind": "Gate", "side": "right", "z": 30, "width": 2.4})"),
     "$.obstacles[1]: no line the car can steer passes near z = "},
    {"a wall leaving a lane too narrow for the car", Level(R"({"kind": "LaneSplit", "x": 1.1, "z": 25, "length": 10})"),
     "$.obstacles[0].x: a lane beside the wall is 1.42 wide, less than the 1.6 a car needs"},
    {"a road part inside the wall", Level(R"({"kind": "LaneSplit", "x": 0.8, "z": 55, "length": 10})"),
     "$.roadParts[1]: the road part at z = 60 lies inside $.obstacles[0]"},
    {"lanes either side of a wall", Level(R"({"kind": "LaneSplit", "z": 20, "length": 15})"), ""},
    {"a road that narrows", Level(R"({"kind": "Narrows", "x": 0.5, "z": 25, "length": 12, "gap": 1.6})"), ""},
    {"a kerb where the road narrows",
     Level(R"({"kind": "Narrows", "z": 25, "length": 12, "gap": 2}, {"kind": "Cylinder", "x": 0, "z": 31})"),
     "$.obstacles[1]: overlaps $.obstacles[0]"},
    {"two narrow ways on opposite sides too close to steer from one to the other",
     Level(R"({"kind": "Narrows", "x": -1.2, "z": 25, "length": 6, "gap": 1.5}, {"kind": "Narrows", "x": 1.2, "z": 31.5, "length": 6, "gap": 1.5})"),
     "$.obstacles[1]: no line the car can steer passes near z = "},
};

// Each text has to pass the loader before the check sees it, so a refusal counted here comes from
// FindPlayabilityProblem and not from a parse error. The assertions end the whole test at the
// first case that breaks them, while the expectations let the remaining cases run.
TEST(LevelChecks, RefuseWhatCannotBePlayedWell) {
    for (const Case& c : kCases) {
        // Made anew for each case, so no road part or obstacle of the previous level is left in
        // it.
        LevelDescription level;
        std::string error;
        ASSERT_TRUE(ParseLevelText(c.text, "case.json", level, error)) << c.what << ": " << error;
        auto problem = FindPlayabilityProblem(level);
        // Looks at the first character, so it is true for the empty string. Levels that should
        // play need this branch of their own, because an empty prefix would match any problem line
        // in the comparison below.
        if (!*c.problem) {
            // The text after << is evaluated only when the expectation fails, which is when
            // problem holds a line to read.
            EXPECT_FALSE(problem) << c.what << ": " << *problem;
            continue;
        }
        // Has to be an assertion: the next line reads the problem, and there would be nothing to
        // read if the level had been accepted.
        ASSERT_TRUE(problem) << c.what;
        // rfind with position 0 can match only at the very start, so this asks whether the line
        // begins with the expected text. That lets a case stop early: "closes the road near z = "
        // pins the obstacle and the kind of fault but leaves open the z at which the check happens
        // to find it.
        EXPECT_EQ(problem->rfind(c.problem, 0), 0u) << c.what << ": " << *problem;
    }
}

// This fault is caught one step earlier than the ones above: the level never reaches the
// playability check, because parsing itself fails.
TEST(LevelChecks, AFinishBeyondTheTrackIsRefusedByTheLoader) {
    LevelDescription level;
    std::string error;
    EXPECT_FALSE(ParseLevelText(R"({"trackLength": 120, "finish": {"z": 130}})", "far.json", level, error));
    // Here the whole line is compared, not just its start. It opens with the name passed to the
    // parser, then the JSON path of the value, the range and the number found. The upper end of
    // the range, 120, is this level's own trackLength.
    EXPECT_EQ(error, "far.json: $.finish.z: expected a number from 20 to 120, got 130");
}

// Runs the same check over the level files in the assets folder, so a level added there is covered
// without being listed here.
TEST(LevelChecks, EveryShippedLevelPlays) {
    // Counts the levels that went through the check; the last line of the test needs it.
    int checked = 0;
    // Without an error code argument the iterator throws when the folder cannot be opened, and
    // gtest reports that as a failure instead of passing over it.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(CONVOY_ASSETS_DIR) + "/levels")) {
        // Other files may lie beside the levels; they are passed over and not counted.
        if (entry.path().extension() != ".json") continue;
        LevelDescription level;
        std::string error;
        // A file that does not load ends the test here, since its half-read level would only give
        // misleading results below.
        ASSERT_TRUE(LoadLevelFile(entry.path().string(), level, error)) << error;
        auto problem = FindPlayabilityProblem(level);
        // Only an expectation, so one run names each level that fails the check.
        EXPECT_FALSE(problem) << entry.path() << ": " << *problem;
        ++checked;
    }
    // With no level file in the folder the loop would check nothing and the test would pass; this
    // makes that a failure.
    EXPECT_GT(checked, 0);
}

}  // namespace
