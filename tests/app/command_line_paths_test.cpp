// The folder and file names the program is given on its command line, run as a person runs it.
#include <gtest/gtest.h>

#include <filesystem>

#include "convoy_program.h"
#include "platform/files.h"
#include "platform/log.h"
#include "storage/temp_data_folder.h"

namespace {
// The default data folder is inside the scratch folder, so a run that falls back on it stays there.
ProgramOutcome Convoy(const TempDataFolder& scratch, const std::string& args) {
    // The shell moves into the scratch folder first, so relative names such as d or run.jsonl land
    // there; the single quotes keep a path with spaces in one piece.
    return RunConvoy(scratch.Path(), args, "cd '" + scratch.Path() + "' && XDG_DATA_HOME='" + scratch.File("default") + "'");
}

class CommandLinePaths : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp skips the test's body too, so a build without the program reports
        // skipped tests, not failures.
        if (!Files::Exists(ConvoyProgram())) GTEST_SKIP() << "the convoy program is not built";
    }
    TempDataFolder scratch_;
};
}  // namespace

TEST_F(CommandLinePaths, AnEmptyNameOrALogThatIsNoOrdinaryFileIsOneLineAndExitTwo) {
    ASSERT_TRUE(Files::CreateFolders(scratch_.File("a-folder")));
    struct Case {
        const char* args;
        const char* reason;
    } cases[] = {
        {"--headless --frames 1 --data-dir ''", "--data-dir: the name is empty"},
        {"--show-data --data-dir ''", "--data-dir: the name is empty"},
        {"--headless --frames 1 --data-dir d --log ''", "--log: the name is empty"},
        {"--headless --frames 1 --data-dir d --log a-folder", "'a-folder' is a folder"},
        {"--headless --frames 1 --data-dir d --log /dev/null", "'/dev/null' is a device, pipe or socket"},
        {"--headless --frames 1 --data-dir d --log /proc/self/comm", "'/proc/self/comm' is a kernel pseudo-file"},
        {"--headless --frames 1 --data-dir d --log /sys/kernel/new.jsonl", "is a kernel pseudo-file"},
        {"--headless --frames 1 --data-dir d --log no-such-folder/log.jsonl", "its folder 'no-such-folder' does not exist"},
    };
    for (const auto& c : cases) {
        ProgramOutcome run = Convoy(scratch_, c.args);
        EXPECT_EQ(run.code, 2) << c.args << ": " << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << c.args << ": " << run.err;
        // One newline in all: a second message or a usage text after the reason would fail here.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.args << ": " << run.err;
    }
    // Checked after all the cases: six of them name d, and the other two give an empty name, which
    // must not be taken for no name at all and so lead to the default folder.
    EXPECT_FALSE(Files::Exists(scratch_.File("d"))) << "a refused run makes no data folder";
    EXPECT_FALSE(Files::Exists(scratch_.File("default"))) << "nor falls back on the default one";
}

TEST_F(CommandLinePaths, ALogInAnOrdinaryFileReplacesWhatWasThere) {
    // The old text is nothing a log would hold, so finding it afterwards means the file was
    // appended to or left alone.
    ASSERT_TRUE(Files::WriteAtomic(scratch_.File("run.jsonl"), "old text that is no JSON\n"));
    ProgramOutcome run = Convoy(scratch_, "--headless --frames 60 --data-dir d --log run.jsonl");
    ASSERT_EQ(run.code, 0) << run.err;
    std::string text;
    ASSERT_TRUE(Files::ReadAll(scratch_.File("run.jsonl"), text));
    EXPECT_EQ(text.find("old text"), std::string::npos);
    // An empty log would pass the check above, so a frame record must be there as well.
    EXPECT_NE(text.find("\"frame\""), std::string::npos) << text;
}

// A run no person plays never answers consent or wins levels in the player's own folder: it plays
// in a scratch folder of its own, says so, and leaves nothing behind. Named with --data-dir, the
// folder is used as named.
TEST_F(CommandLinePaths, ARunNobodyPlaysLeavesThePlayersFolderUntouched) {
    // The script ends with a quit, so the run it drives comes to an end without a player.
    ASSERT_TRUE(Files::WriteAtomic(scratch_.File("script.txt"), "30 click 270 480\n200 quit\n"));
    // This folder must start empty: the check after each run takes anything left in it for a
    // scratch folder that was not removed.
    ASSERT_TRUE(Files::CreateFolders(scratch_.File("tmp")));
    // Both display variables are unset and SDL gets its dummy video driver, so the case runs the
    // same on a desktop as on a machine without a screen.
    const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy ";
    struct Case {
        const char* name;
        std::string prefix, args;
    } cases[] = {
        {"no display: the autopilot's one level", noDisplay, "--seed 1"},
        {"the autopilot", "", "--headless --autopilot --levels 1 --seed 1"},
        {"a script", "", "--headless --input script.txt --seed 1"},
    };
    const std::string line =
        "convoy: nobody plays this run, so it keeps its data in a scratch folder removed at its end, not in the "
        "player's (--data-dir DIR names one to keep)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // TMPDIR and XDG_DATA_HOME both point inside the test's own folder, so a scratch folder
        // left behind or a player's folder made by mistake can be seen there.
        ProgramOutcome run = RunConvoy(scratch_.Path(), c.args,
                                       "cd '" + scratch_.Path() + "' && TMPDIR='" + scratch_.File("tmp") + "' XDG_DATA_HOME='" +
                                           scratch_.File("default") + "' " + c.prefix);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.err.find(line + "\n"), std::string::npos) << run.err;
        EXPECT_FALSE(Files::Exists(scratch_.File("default"))) << "the player's folder is never made";
        EXPECT_TRUE(std::filesystem::is_empty(scratch_.File("tmp"))) << "the scratch folder went with the run";
    }
    // The counterpart: with a folder named, stderr has no word of a scratch folder and the data is
    // still there after the run.
    ProgramOutcome named = Convoy(scratch_, "--headless --autopilot --levels 1 --seed 1 --data-dir mine");
    ASSERT_EQ(named.code, 0) << named.err;
    EXPECT_EQ(named.err.find("scratch"), std::string::npos) << named.err;
    EXPECT_TRUE(Files::Exists(scratch_.File("mine/settings.db"))) << "a folder named is the run's own";
}
