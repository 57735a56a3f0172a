// The data commands run as a person runs them: the convoy program itself, on a data folder.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/binary_format.h"
#include "platform/stored_settings.h"
#include "temp_data_folder.h"

namespace {
std::string Program() { return std::string(CONVOY_BINARY_DIR) + "/src/convoy"; }

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// Runs the program through the shell, with both output streams sent to files in the data folder,
// then reads those files back and removes them so that the folder holds only what the program
// left. The paths are in single quotes, so they must contain none themselves. The args go in
// unquoted, so the shell splits "--set-local gold=25" into two words.
Outcome Convoy(const TempDataFolder& folder, const std::string& args) {
    std::string out = folder.File("out.txt"), err = folder.File("err.txt");
    std::string command = "'" + Program() + "' --data-dir '" + folder.Path() + "' " + args + " >'" + out + "' 2>'" + err + "'";
    int status = std::system(command.c_str());
    // A run that did not end by exiting gets -1, which matches neither the 0 nor the 2 that the
    // tests expect.
    Outcome run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", ""};
    Files::ReadAll(out, run.out);
    Files::ReadAll(err, run.err);
    Files::Remove(out);
    Files::Remove(err);
    return run;
}

// The result of the read is not checked, so a fixture that cannot be found comes back as an empty
// string and shows up as a failure further on in the test.
std::string Fixture(const std::string& name) {
    std::string bytes;
    Files::ReadAll(std::string(CONVOY_TESTS_DIR) + "/storage/fixtures/" + name, bytes);
    return bytes;
}

class DataCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip raised in SetUp also keeps the test body from running, so a build without the
        // program reports skipped tests, not failed ones.
        if (!Files::Exists(Program())) GTEST_SKIP() << "the convoy program is not built";
    }
    TempDataFolder folder_;
};
}  // namespace

TEST_F(DataCommands, ShowDataPrintsSettingsEveryLocalKeyAndTheConsentFlagsAsOneObject) {
    StoredSettings::SetInt("Level", 4);
    StoredSettings::SetInt("AnalyticsTracking", 0);
    // The settings are set in this process but shown by another one. The checks on "Level" and
    // "AnalyticsTracking" below hold only if both values can be read from outside by the time the
    // program starts.
    StoredSettings::Reopen();
    ASSERT_TRUE(Files::WriteAtomic(folder_.File("data.dt"), Fixture("dictionary_mixed.nrbf")));
    ASSERT_TRUE(Files::WriteAtomic(folder_.File("services_consent.json"),
                                   "{\"adHasUserConsent\": false, \"analyticsSubmission\": false}\n"));

    Outcome run = Convoy(folder_, "--show-data");
    ASSERT_EQ(run.code, 0) << run.err;
    auto shown = nlohmann::json::parse(run.out);
    EXPECT_EQ(shown["dataFolder"], folder_.Path());
    EXPECT_EQ(shown["storedSettings"]["Level"], 4);
    EXPECT_EQ(shown["storedSettings"]["AnalyticsTracking"], 0);
    const auto& entries = shown["localData"]["entries"];
    EXPECT_EQ(entries.size(), 12u) << "every key, not only the game's two";
    EXPECT_EQ(entries["gold"], 7);
    EXPECT_EQ(entries["level"], -2);
    // The two bytes C3 A9 are one accented letter in UTF-8, so this also shows that text outside
    // ASCII passes through the JSON output intact.
    EXPECT_EQ(entries["name"], "caf\xC3\xA9");
    EXPECT_TRUE(entries["none"].is_null());
    // 5000000000 does not fit in 32 bits, so a value cut down to an int on its way to the output
    // would fail here.
    EXPECT_EQ(entries["big"], 5000000000LL);
    EXPECT_EQ(shown["serviceConsent"]["adHasUserConsent"], false);
    EXPECT_EQ(shown["serviceConsent"]["analyticsSubmission"], false);
}

TEST_F(DataCommands, SetLocalWritesOneIntegerAndKeepsEveryOtherKey) {
    ASSERT_TRUE(Files::WriteAtomic(folder_.File("data.dt"), Fixture("dictionary_mixed.nrbf")));
    // The expected map starts as the fixture's own entries and gets the same two changes through
    // Put. Comparing it with the file index by index then checks the order of the entries as well
    // as their contents.
    auto before = binary_format::ReadStringMap(Fixture("dictionary_mixed.nrbf")).map;

    Outcome run = Convoy(folder_, "--set-local gold=25");
    ASSERT_EQ(run.code, 0) << run.err;
    run = Convoy(folder_, "--set-local coins=-3");
    ASSERT_EQ(run.code, 0) << run.err;

    std::string after;
    ASSERT_TRUE(Files::ReadAll(folder_.File("data.dt"), after));
    auto map = binary_format::ReadStringMap(after);
    ASSERT_TRUE(map.ok) << map.error;
    binary_format::Put(before, "gold", binary_format::Value::Int32(25));
    binary_format::Put(before, "coins", binary_format::Value::Int32(-3));
    // This must stop the test on a mismatch, because the loop indexes both maps up to the size of
    // the first.
    ASSERT_EQ(map.map.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(map.map[i].first, before[i].first);
        EXPECT_EQ(binary_format::Describe(map.map[i].second), binary_format::Describe(before[i].second));
    }
}

TEST_F(DataCommands, AnObjectInTheFileIsShownByItsClassAndBlocksAWrite) {
    std::string nested = Fixture("dictionary_nested.nrbf");
    ASSERT_TRUE(Files::WriteAtomic(folder_.File("data.dt"), nested));
    Outcome run = Convoy(folder_, "--show-data");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out)["localData"]["entries"]["slot"], "Object(SaveSlot)");
    run = Convoy(folder_, "--set-local gold=2");
    // Showing the object is allowed, since its class name is enough for that, but a write would
    // have to put the object itself back. The program therefore refuses the whole change, names
    // the key in the way and leaves the bytes as they were.
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("\"slot\""), std::string::npos) << run.err;
    std::string now;
    Files::ReadAll(folder_.File("data.dt"), now);
    EXPECT_TRUE(now == nested);
}

TEST_F(DataCommands, AnUnreadableFileOrABadAssignmentIsOneErrorLineAndExitTwo) {
    // The fixture has to be longer than 700 bytes: substr returns a shorter string whole, and the
    // file would then be readable.
    std::string damaged = Fixture("dictionary_gold_level.nrbf").substr(0, 700);
    ASSERT_TRUE(Files::WriteAtomic(folder_.File("data.dt"), damaged));
    // The file is damaged in all six cases. A malformed assignment is still reported as such, so
    // that complaint takes precedence over the one about the file. The last value is one more than
    // 2147483647, the largest 32-bit integer, and is refused, not wrapped round to a negative
    // number.
    struct Case {
        const char* args;
        const char* reason;
    } cases[] = {
        {"--show-data", "cannot be read: offset "},
        {"--set-local gold=1", "cannot be read: offset "},
        {"--set-local gold", "expected KEY=INTEGER"},
        {"--set-local =4", "expected KEY=INTEGER"},
        {"--set-local gold=1.5", "expected KEY=INTEGER"},
        {"--set-local gold=2147483648", "expected KEY=INTEGER"},
    };
    for (const auto& c : cases) {
        Outcome run = Convoy(folder_, c.args);
        EXPECT_EQ(run.code, 2) << c.args;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << c.args << ": " << run.err;
        // Counting line ends proves that the message is one finished line: a second line or a
        // missing final newline would both change the count.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.args << ": " << run.err;
        EXPECT_TRUE(run.out.empty()) << c.args;
        std::string now;
        Files::ReadAll(folder_.File("data.dt"), now);
        EXPECT_TRUE(now == damaged) << c.args << ": the file is left untouched";
    }
}
