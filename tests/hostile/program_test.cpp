// The reported faults as a player meets them: the program on a hostile file or argument ends
// with one line and exit 2, or, where the file is optional, starts with the defaults and says so
// once; never a signal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "convoy_program.h"
#include "hostile_files.h"
#include "platform/files.h"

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
    // The frame number is the largest signed 64-bit value: it still parses as an integer, so the
    // refusal has to come from a range check.
    Write(folder_ + "/script.txt", "9223372036854775807 click 1 2\n");
    const struct {
        std::string args;
        std::string says;
    } cases[] = {
        {"--check-level '" + folder_ + "/huge.json'", "$.trackLength: the number 1e999 is too large"},
        {"--headless --input '" + folder_ + "/script.txt'", "is past the last frame a run can reach"},
        {"--headless --seconds nan", "--seconds: expected a finite decimal number, got \"nan\""},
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

}  // namespace
