// Level files as the program meets them: one named with --level, and a broken one among the
// assets, which ends the run with its name instead of leaving a level nobody can finish.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include "convoy_program.h"
#include "platform/files.h"
#include "storage/temp_data_folder.h"

namespace {
// Runs the convoy program in a scratch folder and judges it from outside, by its exit code and
// what it prints on each stream. One test damages a copy of the assets and expects code 2 with a
// single complaint; the other hands over a level file by name. The tests skip when the program has
// not been built.
class LevelFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Files::Exists(ConvoyProgram())) GTEST_SKIP() << "the convoy program is not built";
    }
    ProgramOutcome Convoy(const std::string& args) {
        // The cd makes relative names such as MyLevel.json and the data folder d land in the
        // scratch folder, and XDG_DATA_HOME points the default data place there too.
        return RunConvoy(scratch_.Path(), args, "cd '" + scratch_.Path() + "' && XDG_DATA_HOME='" + scratch_.File("default") + "'");
    }
    // A copy of the game's assets to break.
    std::string CopyOfAssets() {
        std::string copy = scratch_.File("assets");
        EXPECT_EQ(std::system(("cp -r '" + std::string(CONVOY_ASSETS_DIR) + "' '" + copy + "'").c_str()), 0);
        return copy;
    }
    TempDataFolder scratch_;
};
}  // namespace

TEST_F(LevelFiles, ABrokenLevelAmongTheAssetsEndsTheRunNamingIt) {
    const std::string assets = CopyOfAssets();
    const std::string level1 = assets + "/levels/Level1.json", level7 = assets + "/levels/Level7.json";
    struct Case {
        const char* what;
        std::string make;    // a shell line that breaks the copy
        std::string line;    // what the run says
    } cases[] = {
        {"a parse error in Level1", "printf '{\"trackLength\": ' > '" + level1 + "'", level1 + ": "},
        {"a bad field in Level7", "printf '{\"trackLength\": 5}' > '" + level7 + "'",
         level7 + ": $.trackLength: expected a number from 30 to 2000, got 5"},
        {"Level1 a folder", "rm '" + level1 + "' && mkdir '" + level1 + "'", "holds no levels/Level1.json file"},
        {"Level1 a dangling link", "rm '" + level1 + "' && ln -s nowhere.json '" + level1 + "'", "holds no levels/Level1.json file"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, or the last case's damage would still be there. The
        // rm matters as well: cp -r into an existing folder would nest the copy inside it.
        ASSERT_EQ(std::system(("rm -rf '" + assets + "' && cp -r '" + std::string(CONVOY_ASSETS_DIR) + "' '" + assets + "' && " + c.make).c_str()), 0) << c.what;
        // Only one level is asked for, yet a broken Level7 must still stop the run before Level1
        // is played.
        ProgramOutcome run = Convoy("--headless --autopilot --levels 1 --seconds 600 --data-dir d --assets '" + assets + "'");
        EXPECT_EQ(run.code, 2) << c.what << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.line), std::string::npos) << c.what << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.what << ": no level was played";
    }
}

TEST_F(LevelFiles, OneLevelFileIsPlayedByItsNameAndTheRunEndsWithIt) {
    ASSERT_EQ(std::system(("cp '" + std::string(CONVOY_ASSETS_DIR) + "/levels/Level3.json' '" + scratch_.File("MyLevel.json") + "'").c_str()), 0);
    ProgramOutcome run = Convoy("--headless --autopilot --level MyLevel.json --seconds 600 --seed 2 --data-dir d");
    EXPECT_EQ(run.code, 0) << run.err;
    // Finding the text at position 0 makes this a starts-with check: the level is called by its
    // file name without .json.
    EXPECT_EQ(run.out.rfind("MyLevel ", 0), 0u) << run.out;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;

    // The road part must lie inside the track, so a length of 60 allows z from 1 to 59 and 70 is
    // refused.
    ASSERT_TRUE(Files::WriteAtomic(scratch_.File("Broken.json"), R"({"trackLength": 60, "roadParts": [{"z": 70}]})"));
    run = Convoy("--headless --autopilot --level Broken.json --data-dir d");
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, "convoy: --level: Broken.json: $.roadParts[0].z: expected a number from 1 to 59, got 70\n");
}
