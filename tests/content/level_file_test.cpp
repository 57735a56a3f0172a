// The level files: every shipped level loads, and a broken file names its first bad field.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "content/content.h"
#include "content/level_file.h"
#include "content/level_scene.h"
#include "engine/engine.h"
#include "platform/files.h"
#include "platform/scenes.h"

namespace {

// Leaves some fields out on purpose, so that their defaults get checked too: there is no "finish",
// the second road part has no count or step, and the first obstacle has no "sideMover".
const char* kGood = R"({
  "trackLength": 120,
  "tutorialHand": true,
  "scenery": {"theme": "Snow", "fog": false, "trees": 10},
  "roadParts": [{"x": 0, "z": 10, "count": 3, "step": 2}, {"x": -1, "z": 40}],
  "diamonds": [{"x": 1.5, "z": 20}],
  "obstacles": [
    {"kind": "Porebrik", "x": 1, "z": 30, "width": 1.5},
    {"kind": "Cylinder", "z": 60, "sideMover": {"move": true, "moveLeft": false}}
  ]
})";

TEST(LevelFile, ReadsEveryField) {
    LevelDescription level;
    std::string error;
    ASSERT_TRUE(ParseLevelText(kGood, "good.json", level, error)) << error;
    EXPECT_FLOAT_EQ(level.trackLength, 120);
    // With no "finish" in the text, the finish falls back to the track's length, 120.
    EXPECT_FLOAT_EQ(level.finishZ, 120);
    EXPECT_TRUE(level.tutorialHand);
    EXPECT_EQ(level.scenery.theme, SceneryTheme::Snow);
    EXPECT_FALSE(level.scenery.fog);
    // A row entry is unrolled into single parts while parsing: count 3 and step 2 from z 10 give
    // parts at 10, 12 and 14, and the lone part at z 40 makes four. It is an ASSERT because the
    // next check indexes into the list.
    ASSERT_EQ(level.roadParts.size(), 4u) << "a row of three plus one";
    // Index 2 is the last of the row: 10 + 2 * 2 = 14. This also shows that the list keeps the
    // file's order, with the row before the single part.
    EXPECT_FLOAT_EQ(level.roadParts[2].z, 14);
    ASSERT_EQ(level.obstacles.size(), 2u);
    EXPECT_EQ(level.obstacles[0].kind, ObstacleKind::Porebrik);
    // An obstacle without a "sideMover" object stands still. The second one has the object, and
    // its "move" and "moveLeft" carry opposite values, so mixing the two up would fail here.
    EXPECT_FALSE(level.obstacles[0].sideMover);
    EXPECT_TRUE(level.obstacles[1].sideMover);
    EXPECT_FALSE(level.obstacles[1].moveLeft);
}

// One broken level text and the start of the error it must give. The message is matched as a
// prefix, so a row may stop before details that follow, such as the JSON parser's own wording.
struct BadCase {
    const char* text;
    const char* message;  // what the one-line error must say after the source name
};

const BadCase kBadCases[] = {
    {"{", "bad.json: $: not valid JSON: parse error"},
    {R"({"trackLength": 1e999})", "bad.json: $.trackLength: the number 1e999 is too large"},
    {R"({"trackLength": 100, "obstacles": [{"kind": "Cylinder", "z": 10}, {"kind": "Cylinder", "z": -1e400}]})",
     "bad.json: $.obstacles[1].z: the number -1e400 is too large"},
    {R"({"trackLength": 100, "trackLength": 50})", "bad.json: $.trackLength: the key appears twice"},
    {R"({"trackLength": 100, "track\nLength": 3})", "bad.json: $[\"track\\nLength\"]: unknown field"},
    {R"({"trackLength": 100, "scenery": {"theme": "Sn\u0000ow\u2028"}})",
     "bad.json: $.scenery.theme: expected one of Meadow, Desert, Snow, Dusk, got \"Sn\\u0000ow\\u2028\""},
    {"[]", "bad.json: $: expected an object"},
    {R"({})", "bad.json: $.trackLength: missing"},
    {R"({"trackLength": "long"})", "bad.json: $.trackLength: expected a number"},
    {R"({"trackLength": 5})", "bad.json: $.trackLength: expected a number from 30 to 2000, got 5"},
    {R"({"trackLength": 100, "lenght": 3})", "bad.json: $.lenght: unknown field"},
    {R"({"trackLength": 100, "obstacles": [{"kind": "Cone", "z": 10}]})",
     "bad.json: $.obstacles[0].kind: expected one of Cylinder, Trafaret, Porebrik, Devider, Slider, Pendulum, Gate, "
     "LaneSplit, Narrows, got \"Cone\""},
    // The hazards' own fields: each kind takes only its own, and the ones it needs.
    {R"({"trackLength": 100, "obstacles": [{"kind": "Slider", "z": 10}]})", "bad.json: $.obstacles[0].travel: missing"},
    {R"({"trackLength": 100, "obstacles": [{"kind": "Slider", "z": 10, "travel": 1, "period": 0.5}]})",
     "bad.json: $.obstacles[0].period: expected a number from 1.5 to 12, got 0.5"},
    {R"({"trackLength": 100, "obstacles": [{"kind": "Slider", "z": 10, "travel": 1, "sideMover": {}}]})",
     "bad.json: $.obstacles[0].sideMover: unknown field"},
    {R"({"trackLength": 100, "obstacles": [{"kind": "Pendulum", "z": 10, "travel": 1, "width": 2}]})",
     "bad.json: $.obstacles[0].width: unknown field"},
    {R"({"trackLength": 100, "obstacles": [{"kind": "Pendulum", "z": 10, "travel": 1, "phase": 1.5}]})",
     "bad.json: $.obstacles[0].phase: expected a number from 0 to 1, got 1.5"},
    {R"({"trackLength": 100, "obstacles": [{"kind": "Gate", "z": 10}]})", "bad.json: $.obstacles[0].side: missing"},
    {R"({"trackLength": 100, "obstacles": [{"kind": "Gate", "z": 10, "side": "middle"}]})",
     "bad.json: $.obstacles[0].side: expected one of left, right, got \"middle\""},
    {R"({"trackLength": 100, "obstacles": [{"kind": "Gate", "z": 10, "side": "left", "x": 1}]})",
     "bad.json: $.obstacles[0].x: unknown field"},
    {R"({"trackLength": 100, "obstacles": [{"kind": "Gate", "z": 10, "side": "left", "open": 0.9}]})",
     "bad.json: $.obstacles[0].open: expected a number from 0.2 to 0.7, got 0.9"},
    {R"({"trackLength": 100, "obstacles": [{"kind": "LaneSplit", "z": 90, "length": 20}]})",
     "bad.json: $.obstacles[0].length: the wall runs past the finish"},
    {R"({"trackLength": 100, "obstacles": [{"kind": "LaneSplit", "z": 10, "length": 20, "x": 1.5}]})",
     "bad.json: $.obstacles[0].x: expected a number from -1.1 to 1.1, got 1.5"},
    {R"({"trackLength": 100, "obstacles": [{"kind": "Narrows", "z": 10, "length": 12}]})",
     "bad.json: $.obstacles[0].gap: missing"},
    {R"({"trackLength": 100, "obstacles": [{"kind": "Narrows", "z": 10, "length": 12, "gap": 1}]})",
     "bad.json: $.obstacles[0].gap: expected a number from 1.5 to 4.5, got 1"},
    {R"({"trackLength": 100, "obstacles": [{"kind": "Devider", "z": 10}, {"kind": "Devider"}]})",
     "bad.json: $.obstacles[1].z: missing"},
    {R"({"trackLength": 100, "roadParts": [{"z": 10, "x": 2.5}]})",
     "bad.json: $.roadParts[0].x: expected a number from -1.85 to 1.85, got 2.5"},
    {R"({"trackLength": 100, "roadParts": [{"z": 99.5}]})",
     "bad.json: $.roadParts[0].z: expected a number from 1 to 99, got 99.5"},
    {R"({"trackLength": 100, "diamonds": [{"z": 90, "count": 6, "step": 2}]})",
     "bad.json: $.diamonds[0].count: the row runs past the finish"},
    {R"({"trackLength": 100, "diamonds": [{"z": 90, "count": 1.5}]})",
     "bad.json: $.diamonds[0].count: expected a whole number"},
    {R"({"trackLength": 100, "obstacles": [{"kind": "Cylinder", "z": 9, "sideMover": {"move": 1}}]})",
     "bad.json: $.obstacles[0].sideMover.move: expected true or false"},
    {R"({"trackLength": 100, "finish": {"z": 150}})", "bad.json: $.finish.z: expected a number from 20 to 100"},
    {R"({"trackLength": 100, "scenery": {"theme": "Moon"}})",
     "bad.json: $.scenery.theme: expected one of Meadow, Desert, Snow, Dusk, got \"Moon\""},
    {R"({"trackLength": 100, "tutorialHand": "yes"})", "bad.json: $.tutorialHand: expected true or false"},
};

TEST(LevelFile, NamesTheFirstBadField) {
    for (const BadCase& c : kBadCases) {
        LevelDescription level;
        // A marker that none of the texts contains: if the parser wrote to the output before
        // finding the fault, the last check of the loop would no longer see 777.
        level.trackLength = 777;
        std::string error;
        EXPECT_FALSE(ParseLevelText(c.text, "bad.json", level, error)) << c.text;
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the error begins with the message.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << "for " << c.text << "\n got: " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
        EXPECT_FLOAT_EQ(level.trackLength, 777) << "a failed load leaves the output as it was";
    }
}

// Each item is a scene object: a file of endless rows must not build without end.
TEST(LevelFile, ItemsAndObstaclesAreCappedWhereTheyPassTheCap) {
    // Writes a level whose list named `key` holds the same entry `entries` times, with a comma
    // before each but the first. The track is 2000 long, the most a level may have, so the rows
    // meet the cap on their number before they run out of road.
    auto level = [](const std::string& key, const std::string& entry, int entries) {
        std::string text = R"({"trackLength": 2000, ")" + key + R"(": [)";
        for (int i = 0; i < entries; ++i) text += (i ? "," : "") + entry;
        return text + "]}";
    };
    // The text is owned here as a std::string because the lambda returns a temporary; a plain
    // pointer into it would dangle once the table is built.
    struct Case {
        std::string text;
        const char* message;
    };
    // The cap counts unrolled items, not entries: 20 entries of 50 make exactly 1000, so the 21st,
    // index 20, is the one blamed, at its count. Obstacles have no count, so the path names the
    // whole entry: index 500 is the 501st.
    const Case cases[] = {
        {level("roadParts", R"({"z": 10, "count": 50})", 21), "bad.json: $.roadParts[20].count: the level holds more than 1000 road parts"},
        {level("diamonds", R"({"z": 10, "count": 50, "step": 0.5})", 21), "bad.json: $.diamonds[20].count: the level holds more than 1000 diamonds"},
        {level("obstacles", R"({"kind": "Cylinder", "z": 10})", 501), "bad.json: $.obstacles[500]: the level holds more than 500 obstacles"},
    };
    for (const Case& c : cases) {
        LevelDescription out;
        std::string error;
        EXPECT_FALSE(ParseLevelText(c.text, "bad.json", out, error));
        EXPECT_EQ(error, c.message);
    }
    LevelDescription full;
    std::string error;
    // Exactly at the cap is still allowed: 20 * 50 = 1000 parts load, which pins the limit from
    // the other side.
    EXPECT_TRUE(ParseLevelText(level("roadParts", R"({"z": 10, "count": 50})", 20), "full.json", full, error)) << error;
    EXPECT_EQ(full.roadParts.size(), 1000u);
}

TEST(LevelFile, AMissingFileIsNamed) {
    LevelDescription level;
    std::string error;
    // The file fails before there is any JSON to point into, so the error carries the quoted path
    // and the system's reason instead of a "$" path.
    EXPECT_FALSE(LoadLevelFile("/nonexistent/Level99.json", level, error));
    EXPECT_EQ(error, "cannot open '/nonexistent/Level99.json': No such file or directory");
}

// The shipped levels: all load, are named after their files, and get harder along the way.
TEST(LevelFile, ShippedLevelsLoadAndGrowHarder) {
    namespace fs = std::filesystem;
    int found = 0;
    // The kinds of hazard seen in the levels before the current one. It carries over from level to
    // level, so the files must be visited in playing order.
    std::set<ObstacleKind> met;
    for (int n = 1; n <= 100; ++n) {
        std::string path = std::string(CONVOY_ASSETS_DIR) + "/levels/Level" + std::to_string(n) + ".json";
        ASSERT_TRUE(fs::exists(path)) << path;
        LevelDescription level;
        std::string error;
        ASSERT_TRUE(LoadLevelFile(path, level, error)) << error;
        EXPECT_EQ(level.name, "Level" + std::to_string(n));
        EXPECT_FALSE(level.roadParts.empty()) << path << ": a level without road parts cannot be won";
        if (n == 1) {
            EXPECT_TRUE(level.tutorialHand) << "the first level teaches the drag";
        }
        // New kinds of hazard come one at a time: a level brings at most one a player has not met.
        std::set<ObstacleKind> fresh;
        // `fresh` is a set, so three gates in the level that introduces gates count as one new
        // kind, while a first gate beside a first slider counts as two and fails. Obstacles that
        // are not hazards are passed over. `met` is updated only after the check, or nothing would
        // ever look new.
        for (const LevelObstacle& o : level.obstacles) {
            if (IsHazardKind(o.kind) && !met.count(o.kind)) fresh.insert(o.kind);
        }
        EXPECT_LE(fresh.size(), 1u) << path << " brings more than one new hazard";
        met.insert(fresh.begin(), fresh.end());
        ++found;
    }
    EXPECT_EQ(met.size(), 5u) << "every kind of hazard is met";
    LevelDescription first, last;
    std::string error;
    ASSERT_TRUE(LoadLevelFile(std::string(CONVOY_ASSETS_DIR) + "/levels/Level1.json", first, error));
    ASSERT_TRUE(LoadLevelFile(std::string(CONVOY_ASSETS_DIR) + "/levels/Level100.json", last, error));
    EXPECT_GT(last.obstacles.size(), first.obstacles.size() * 2);
    EXPECT_GT(last.trackLength, first.trackLength);
    EXPECT_EQ(found, 100);
}

}  // namespace

namespace {
// One broken level file among the game's: it is one line, and every other level still starts.
TEST(LevelFolder, ABrokenLevelFileIsOneLineAndTheOthersStillRegister) {
    namespace fs = std::filesystem;
    Engine engine;
    // mkdtemp writes the unique name over the X's, so this has to be a writable array, and
    // `folder` is copied from it only after the call.
    char pattern[] = "/tmp/convoy-levels-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    fs::copy_file(std::string(CONVOY_ASSETS_DIR) + "/levels/Level1.json", folder + "/HostileGood.json");
    // The unnamed stream closes at the end of its statement, so the file is complete on disk
    // before the folder is read.
    std::ofstream(folder + "/HostileHuge.json") << R"({"trackLength": 1e999})";
    // The brackets balance, so depth is the only fault. The reader has to give up at its limit of
    // 16 levels: following 100000 levels by recursion could exhaust the stack.
    std::ofstream(folder + "/HostileDeep.json") << std::string(100000, '[') << std::string(100000, ']');
    std::vector<std::string> errors = RegisterLevelScenes(folder);
    // Removed before the checks, since a failing ASSERT leaves the test at once and would leave
    // the folder behind.
    fs::remove_all(folder);
    ASSERT_EQ(errors.size(), 2u);
    // Errors come in order of file name, not of writing: HostileDeep was written last but is told
    // first.
    EXPECT_EQ(errors[0], folder + "/HostileDeep.json: $[0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0]: nested deeper than 16 levels");
    EXPECT_EQ(errors[1], folder + "/HostileHuge.json: $.trackLength: the number 1e999 is too large");
    // A scene is registered under its file's name without the extension.
    EXPECT_TRUE(Scenes::IsRegistered("HostileGood"));
    EXPECT_FALSE(Scenes::IsRegistered("HostileHuge"));
}
}  // namespace

namespace {
// Level files are read once a run, but a file changed since is read again: a designer's edit, or
// a file broken since, is never hidden by what was read before.
TEST(LevelFolder, AFileChangedSinceItWasReadIsReadAgain) {
    namespace fs = std::filesystem;
    Engine engine;
    char pattern[] = "/tmp/convoy-levels-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string file = folder + "/Edited.json";
    std::ofstream(file) << R"({"trackLength": 60, "roadParts": [{"z": 10}]})";
    EXPECT_TRUE(RegisterLevelScenes(folder).empty());
    // An unchanged file gives the same clean result, whether or not it is really read a second
    // time.
    EXPECT_TRUE(RegisterLevelScenes(folder).empty()) << "read again unchanged";
    // The new text is exactly as long as the old one, 70 in place of 10, so the file's size alone
    // cannot give the edit away.
    std::ofstream(file) << R"({"trackLength": 60, "roadParts": [{"z": 70}]})";
    std::vector<std::string> errors = RegisterLevelScenes(folder);
    fs::remove_all(folder);
    ASSERT_EQ(errors.size(), 1u);
    // On a track of 60 a road part may stand no further than 59.
    EXPECT_EQ(errors[0], file + ": $.roadParts[0].z: expected a number from 1 to 59, got 70");
}
}  // namespace

namespace {
// Read when needed (the page's first menu comes before any level): every file's name registers at
// once; each file is read at its turn, or first when its scene is built, and once only; a bad file
// still names its first bad field, and its scene is built empty instead of from a half-read level.
TEST(LevelFolder, FilesReadWhenNeededRegisterAtOnceAndTellTheirFaultsWhenRead) {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/convoy-levels-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    // Lies inside the temporary folder, so stored data goes away with it at the end.
    DataFolder::SetPath(folder + "/data");  // a level's scene reads the stored game
    Engine engine;
    // Needed here because this test really builds level scenes; the folder tests above only
    // register them.
    RegisterContent();
    // The names run in alphabetical order, which is the order of the files' turns, and good files
    // alternate with bad ones: Aardvark and Cobra load, Badger and Dingo do not.
    fs::copy_file(std::string(CONVOY_ASSETS_DIR) + "/levels/Level1.json", folder + "/Aardvark.json");
    std::ofstream(folder + "/Badger.json") << R"({"trackLength": 1e999})";
    fs::copy_file(std::string(CONVOY_ASSETS_DIR) + "/levels/Level2.json", folder + "/Cobra.json");
    // Valid JSON with a good track length and a fault further on, so there is something half read
    // that must not reach the scene.
    std::ofstream(folder + "/Dingo.json") << R"({"trackLength": 60, "roadParts": [{"z": 70}]})";

    EXPECT_TRUE(RegisterLevelScenes(folder, LevelReading::WhenNeeded).empty()) << "nothing is read yet";
    for (const char* name : {"Aardvark", "Badger", "Cobra", "Dingo"}) EXPECT_TRUE(Scenes::IsRegistered(name)) << name;

    // Dingo is wanted before its turn: building it reads it, and the next reading tells its fault.
    engine.LoadSceneNow("Dingo");
    std::vector<std::string> errors;
    // The first argument is how many files to read at most, and the result tells whether others
    // still wait. Aardvark is fine and adds no error; the one that arrives is Dingo's, kept since
    // its scene was built. Badger and Cobra are left.
    EXPECT_TRUE(ReadWaitingLevelFiles(1, errors)) << "Aardvark read, two more wait";
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], folder + "/Dingo.json: $.roadParts[0].z: expected a number from 1 to 59, got 70");
    // A bad level still gives a loaded scene, only without objects, so whoever asked for it does
    // not get null.
    ASSERT_NE(Scenes::GetSceneByName("Dingo"), nullptr);
    EXPECT_TRUE(Scenes::GetSceneByName("Dingo")->RootObjects().empty()) << "a bad level builds nothing";

    // Emptied before each reading, so the count that follows covers that call alone.
    errors.clear();
    EXPECT_TRUE(ReadWaitingLevelFiles(1, errors)) << "Badger's turn";
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], folder + "/Badger.json: $.trackLength: the number 1e999 is too large");

    errors.clear();
    // Asking for more files than are left is fine: Cobra is read and the result turns false. The
    // empty error list also shows that Dingo's fault is told once and not repeated.
    EXPECT_FALSE(ReadWaitingLevelFiles(10, errors)) << "Cobra ends the wait; Dingo was read already";
    EXPECT_TRUE(errors.empty());
    engine.LoadSceneNow("Cobra");
    ASSERT_NE(Scenes::GetSceneByName("Cobra"), nullptr);
    EXPECT_FALSE(Scenes::GetSceneByName("Cobra")->RootObjects().empty()) << "a good level builds as if read at the start";
    // The data path is global and outlives the test, so it is put back before the folder it points
    // into is deleted.
    DataFolder::SetPath("");
    fs::remove_all(folder);
}
}  // namespace
