// The reported faults as a player meets them: the program on a hostile file or argument ends
// with one line and exit 2, or, where the file is optional, starts with the defaults and says so
// once; never a signal.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "convoy_program.h"
#include "hostile_files.h"
#include "platform/files.h"
#include "storage/temp_data_folder.h"

namespace {
namespace fs = std::filesystem;

struct Outcome {
    int code = -1;          // the exit status; -1 when a signal ended the program
    std::vector<std::string> errLines;
};

// Each test gets its own folder under /tmp with an empty data folder inside, and runs the built
// program as a separate process, so a crash there shows up as an exit code and does not take the
// test down.
class Program : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP leaves SetUp and the test body does not run, but TearDown still does. folder_
        // is empty then, which is why TearDown checks it before removing anything.
        if (!Files::Exists(ConvoyProgram())) GTEST_SKIP() << "the convoy program is not built";
        char pattern[] = "/tmp/convoy-hostile-program-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        data_ = folder_ + "/data";
        fs::create_directories(data_);
    }
    void TearDown() override {
        std::error_code ignored;
        if (!folder_.empty()) fs::remove_all(folder_, ignored);
    }

    void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

    Outcome Run(const std::string& args) {
        // The single quotes keep a path with spaces as one argument. SDL's dummy audio driver lets
        // the program start on a machine without a sound device.
        ProgramOutcome run = RunConvoy(folder_, "--data-dir '" + data_ + "' " + args, "SDL_AUDIODRIVER=dummy");
        Outcome outcome;
        outcome.code = run.code;
        std::istringstream err(run.err);
        // A final newline adds no empty entry, so "a\n" gives one line, while a blank line in the
        // middle counts as a line of its own.
        for (std::string line; std::getline(err, line);) outcome.errLines.push_back(line);
        return outcome;
    }

    static int LinesNaming(const Outcome& o, const std::string& name) {
        int n = 0;
        for (const auto& line : o.errLines) n += line.find(name) != std::string::npos;
        return n;
    }

    std::string folder_;
    std::string data_;
};

TEST_F(Program, RefusesWhatItCannotUseWithOneLineAndExitTwo) {
    Write(folder_ + "/huge.json", "{\"trackLength\": 1e999}");
    Write(folder_ + "/script.txt", "9223372036854775807 click 1 2\n");
    const struct {
        std::string args;
        std::string says;
    } cases[] = {
        {"--check-level '" + folder_ + "/huge.json'", "$.trackLength: the number 1e999 is too large"},
        {"--headless --input '" + folder_ + "/script.txt'", "is past the last frame a run can reach"},
        {"--headless --seconds nan", "--seconds: expected a decimal number from 0.001 to 1e+07, got \"nan\""},
    };
    for (const auto& c : cases) {
        Outcome o = Run(c.args);
        EXPECT_EQ(o.code, 2) << c.args;
        ASSERT_EQ(o.errLines.size(), 1u) << c.args;
        EXPECT_NE(o.errLines[0].find(c.says), std::string::npos) << o.errLines[0];
    }
}

TEST_F(Program, ABrokenServicesOverrideStartsTheGameWithTheDefaultsAndOneLine) {
    // The plain texts are wrapped in std::string because a braced list in a range-for needs
    // elements of one type.
    for (const std::string& settings : {std::string("{\"ads\": {\"loadDelay\": 1e999}}"),
                                        hostile_files::DeeplyNestedSettings(300000), std::string("not json")}) {
        Write(data_ + "/services.json", settings);
        Outcome o = Run("--headless --frames 30");
        EXPECT_EQ(o.code, 0) << settings.substr(0, 40);
        EXPECT_EQ(LinesNaming(o, "services.json"), 1) << settings.substr(0, 40);
    }
}

TEST_F(Program, TheDataInspectorShowsLargeFilesAndRefusesBlowUpsInOneLine) {
    // Written out in full, 20,000 references to 100,000 bytes come to 2,000,000,000 bytes, from a
    // file of about 200 KB.
    Write(data_ + "/data.dt", hostile_files::SharedStringData(100000, 20000));
    Outcome refused = Run("--show-data");
    EXPECT_EQ(refused.code, 2);
    ASSERT_EQ(refused.errLines.size(), 1u);
    EXPECT_NE(refused.errLines[0].find("the graph would take more than"), std::string::npos) << refused.errLines[0];

    // This replaces the refused file with one that is large but honest, so a limit set too low
    // would fail here.
    Write(data_ + "/data.dt", hostile_files::ManyKeysData(80000));
    EXPECT_EQ(Run("--show-data").code, 0);
    EXPECT_EQ(Run("--set-local gold=5").code, 0);
}


// Every option that writes a file, pointed at what is no ordinary file: one line and exit 2
// before any work, and the thing named is as it was. The device node is made here, never a real
// one, and only where the test may make one.
TEST_F(Program, NoOutputOptionReplacesWhatIsNoOrdinaryFile) {
    const std::string target = folder_ + "/precious.txt";
    Write(target, "keep me");
    fs::create_symlink(target, folder_ + "/link");
    fs::create_directory(folder_ + "/folder");
    ASSERT_EQ(::mkfifo((folder_ + "/fifo").c_str(), 0644), 0);
    const bool device = ::mknod((folder_ + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    if (!device) std::printf("[ skipped ] the device node: mknod is not allowed here\n");
    const struct {
        const char* option;
        const char* rest;
    } options[] = {
        {"--record", "--headless --frames 5"},
        {"--screenshot", "--frames 5 --size 64x64"},
        {"--make-level", "--seed 3"},
        {"--plot", "--rate-levels --seeds 1"},
        {"--log", "--headless --frames 5"},
    };
    for (const auto& o : options) {
        for (const char* name : {"link", "folder", "fifo", "null"}) {
            if (std::string(name) == "null" && !device) continue;
            const std::string path = folder_ + "/" + name;
            Outcome run = Run(std::string(o.rest) + " " + o.option + " '" + path + "'");
            EXPECT_EQ(run.code, 2) << o.option << " " << name;
            ASSERT_EQ(run.errLines.size(), 1u) << o.option << " " << name;
            EXPECT_EQ(run.errLines[0].rfind(std::string("convoy: ") + o.option + ": ", 0), 0u) << run.errLines[0];
            EXPECT_NE(run.errLines[0].find(path), std::string::npos) << run.errLines[0];
        }
    }
    std::string kept;
    EXPECT_TRUE(Files::ReadAll(target, kept) && kept == "keep me");
    EXPECT_TRUE(fs::is_symlink(folder_ + "/link"));
    EXPECT_TRUE(fs::is_fifo(folder_ + "/fifo"));
    if (device) {
        EXPECT_TRUE(fs::is_character_file(folder_ + "/null"));
    }
}

// Files of the data folder that are no files, or never end: each is one line, the game starts
// with what it would have without them, and nothing waits for a pipe's writer.
TEST_F(Program, DataFolderFilesThatAreNoFilesStartTheGameWithTheDefaultsInOneLineEach) {
    // The consent file is written again when the form is answered, and cannot be: that is a
    // second fact, said in a second line.
    struct Case {
        const char* file;
        std::function<void(const std::string&)> make;
        int lines;
    } cases[] = {
        {"device_id", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }, 1},
        {"services_consent.json", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }, 2},
        {"services_consent.json", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }, 2},
        {"services.json", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }, 1},
        {"analytics.jsonl", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }, 1},
        {"settings.db", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }, 1},
        {"settings.db", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }, 1},
    };
    for (const auto& c : cases) {
        fs::remove_all(data_);
        fs::create_directories(data_);
        c.make(data_ + "/" + c.file);
        Outcome o = Run("--headless --autopilot --levels 1 --seed 1");
        EXPECT_EQ(o.code, 0) << c.file;
        EXPECT_EQ(LinesNaming(o, c.file), c.lines) << c.file;
    }
    // The data inspector on a 64 GiB file that takes no room.
    fs::remove_all(data_);
    fs::create_directories(data_);
    Write(data_ + "/data.dt", "");
    ASSERT_EQ(::truncate((data_ + "/data.dt").c_str(), off_t{64} << 30), 0);
    Outcome shown = Run("--show-data");
    EXPECT_EQ(shown.code, 2);
    ASSERT_EQ(shown.errLines.size(), 1u);
    EXPECT_NE(shown.errLines[0].find("is larger than"), std::string::npos) << shown.errLines[0];
}

// A settings file of someone else's making: a trigger or a view that never ends, a header no
// SQLite writes. The run ends, the file goes aside in one line, and what it held is kept.
TEST_F(Program, ASettingsFileThatRunsCodeOfItsOwnIsPutAsideAndTheRunEnds) {
    const fs::path fixtures = fs::path(CONVOY_TESTS_DIR) / "fixtures" / "hostile" / "settings_database";
    for (const char* name : {"trigger_with_an_endless_query.db", "settings_a_view_that_never_ends.db",
                             "header_with_schema_format_5.db"}) {
        fs::remove_all(data_);
        fs::create_directories(data_);
        fs::copy_file(fixtures / name, data_ + "/settings.db");
        Outcome o = Run("--headless --frames 30");
        EXPECT_EQ(o.code, 0) << name;
        EXPECT_EQ(LinesNaming(o, "settings.db"), 1) << name;
        int aside = 0;
        for (const auto& e : fs::directory_iterator(data_)) aside += e.path().filename().string().rfind("settings.db.corrupt-", 0) == 0;
        EXPECT_EQ(aside, 1) << name;
        // The two files with a settings table of ours had the player at level 7.
        if (std::string(name) != "settings_a_view_that_never_ends.db") {
            ProgramOutcome shown = RunConvoy(folder_, "--data-dir '" + data_ + "' --show-data");
            EXPECT_NE(shown.out.find("\"Level\": 7"), std::string::npos) << name << ": " << shown.out;
        }
    }
}

// On a full disk the old picture stays whole, nothing claims it was saved, and the run fails.
TEST_F(Program, AScreenshotOrALogOnAFullDiskFailsAndLeavesTheOldFileWhole) {
    const std::string small = folder_ + "/small";
    fs::create_directories(small);
    if (::mount("convoy-test", small.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    }
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{small};
    Write(small + "/shot.png", "the old picture");
    {
        std::string block(4096, 'f');
        std::ofstream filler(small + "/filler", std::ios::binary);
        for (int i = 0; i < 64 && filler; ++i) filler << block;
    }
    Outcome shot = Run("--frames 5 --size 270x480 --verbose --screenshot '" + small + "/shot.png'");
    EXPECT_EQ(shot.code, 2);
    EXPECT_EQ(LinesNaming(shot, "Screenshot saved"), 0);
    EXPECT_EQ(LinesNaming(shot, "No space left on device"), 1);
    std::string kept;
    EXPECT_TRUE(Files::ReadAll(small + "/shot.png", kept) && kept == "the old picture");

    Outcome logged = Run("--headless --autopilot --levels 1 --seed 1 --log '" + small + "/run.jsonl'");
    EXPECT_NE(logged.code, 0);
    EXPECT_EQ(LinesNaming(logged, "convoy: --log: cannot write"), 1);
}


// Loss files asked for in a folder that takes no file: the summary claims none that was not
// written, and the run fails.
TEST_F(Program, LossFilesThatCannotBeWrittenAreNeverClaimed) {
    const std::string losses = folder_ + "/losses";
    fs::create_directories(losses);
    ReadOnlyFolder readOnly(losses);
    if (!readOnly.Active()) GTEST_SKIP() << "this file system cannot make a folder read-only";
    Outcome o = Run("--rate-levels '" + std::string(CONVOY_ASSETS_DIR) + "/levels/Level1.json' --profile straight --seeds 2 "
                    "--jobs 1 --record-losses '" + losses + "'");
    EXPECT_NE(o.code, 0);
    EXPECT_EQ(LinesNaming(o, "one replay file each"), 0);
}

// A rating killed outright: its workers die with it, not a play later, and the next rating's
// start removes the scratch folder the killed one left.
TEST_F(Program, ARatingKilledOutrightTakesItsWorkersWithItAndItsScratchGoesAtTheNextStart) {
    const std::string tmp = folder_ + "/tmp";
    fs::create_directories(tmp);
    auto scratchFolders = [&] {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(tmp)) {
            if (e.path().filename().string().rfind("convoy-rating-", 0) == 0) found.push_back(e.path().string());
        }
        return found;
    };
    std::vector<std::string> before;   // the folder a killed rating left, which is not the new one's
    auto workersStarted = [&] {
        for (const std::string& scratch : scratchFolders()) {
            if (std::find(before.begin(), before.end(), scratch) != before.end()) continue;
            for (const auto& e : fs::directory_iterator(scratch)) {
                if (e.path().filename().string().rfind("worker-", 0) == 0) return true;
            }
        }
        return false;
    };
    // Orphans come to this process, which can then tell how each of them ended.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const std::string level = std::string(CONVOY_ASSETS_DIR) + "/levels/Level1.json";
    int workersKilled = 0, workersLeftToFinish = 0;
    for (int round = 0; round < 3; ++round) {
        pid_t rating = ::fork();
        ASSERT_GE(rating, 0);
        if (rating == 0) {
            ::setenv("TMPDIR", tmp.c_str(), 1);
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl(ConvoyProgram().c_str(), "convoy", "--data-dir", data_.c_str(), "--rate-levels", level.c_str(),
                    "--seeds", "40", "--jobs", "2", nullptr);
            ::_exit(127);
        }
        for (long spins = 0; spins < 2000000 && !workersStarted(); ++spins) {}
        ::kill(rating, SIGKILL);
        ::waitpid(rating, nullptr, 0);
        // Killed by the death signal, or (forked just as the rating died) ended at once on finding
        // its parent gone; a worker that played on would end by itself, or by SIGPIPE on its result.
        for (int status; ::waitpid(-1, &status, 0) > 0;) {
            if ((WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) || (WIFEXITED(status) && WEXITSTATUS(status) == 1)) {
                ++workersKilled;
            } else {
                ++workersLeftToFinish;
            }
        }
        EXPECT_EQ(scratchFolders().size(), 1u) << "round " << round << ": the killed rating's folder, and no older one";
        before = scratchFolders();
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_GE(workersKilled, 3);
    EXPECT_EQ(workersLeftToFinish, 0);
    ProgramOutcome next = RunConvoy(
        folder_, "--data-dir '" + data_ + "' --rate-levels '" + level + "' --profile straight --seeds 1 --jobs 1",
        "TMPDIR='" + tmp + "'");
    EXPECT_EQ(next.code, 0) << next.err;
    EXPECT_TRUE(scratchFolders().empty());
}

}  // namespace
