// The data commands run as a person runs them: the convoy program itself, on a data folder.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <unistd.h>

#include "convoy_program.h"
#include "platform/binary_format.h"
#include "platform/stored_settings.h"
#include "storage/temp_data_folder.h"

namespace {
// Runs the program on the data folder; what it prints goes through files beside it, in `scratch`.
ProgramOutcome Convoy(const std::string& dataFolder, const TempDataFolder& scratch, const std::string& args) {
    return RunConvoy(scratch.Path(), "--data-dir '" + dataFolder + "' " + args);
}

// For tests that don't mind the output files lying in the data folder; one that compares the
// folder's contents needs the form with a separate scratch.
ProgramOutcome Convoy(const TempDataFolder& folder, const std::string& args) { return Convoy(folder.Path(), folder, args); }

// Gives a copy of the bytes, so a test may cut or change them and leave the fixture as it is.
std::string Fixture(const std::string& name) {
    std::string bytes;
    Files::ReadAll(std::string(CONVOY_TESTS_DIR) + "/storage/fixtures/" + name, bytes);
    return bytes;
}

// Every file of the folder with its bytes, to tell that a command changed nothing.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    // Keyed by name, since directory_iterator gives the entries in no set order; two snapshots are
    // then equal when the names and bytes agree. Folders inside this one are not walked.
    std::map<std::string, std::string> files;
    for (auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string bytes;
        Files::ReadAll(entry.path().string(), bytes);
        files[entry.path().filename().string()] = bytes;
    }
    return files;
}

class DataCommands : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Files::Exists(ConvoyProgram())) GTEST_SKIP() << "the convoy program is not built";
    }
    TempDataFolder folder_;
};
}  // namespace

TEST_F(DataCommands, ShowDataPrintsSettingsEveryLocalKeyAndTheConsentFlagsAsOneObject) {
    StoredSettings::SetInt("Level", 4);
    StoredSettings::SetInt("AnalyticsTracking", 0);
    // Closes this process's hold on the settings, so both writes are in the database file when the
    // program reads it.
    StoredSettings::Reopen();
    ASSERT_TRUE(Files::WriteAtomic(folder_.File("data.dt"), Fixture("dictionary_mixed.nrbf")));
    ASSERT_TRUE(Files::WriteAtomic(folder_.File("services_consent.json"),
                                   "{\"adHasUserConsent\": false, \"analyticsSubmission\": false}\n"));

    ProgramOutcome run = Convoy(folder_, "--show-data");
    ASSERT_EQ(run.code, 0) << run.err;
    auto shown = nlohmann::json::parse(run.out);
    EXPECT_EQ(shown["dataFolder"], folder_.Path());
    EXPECT_EQ(shown["storedSettings"]["entries"]["Level"], 4);
    EXPECT_EQ(shown["storedSettings"]["entries"]["AnalyticsTracking"], 0);
    const auto& entries = shown["localData"]["entries"];
    EXPECT_EQ(entries.size(), 12u) << "every key, not only the game's two";
    EXPECT_EQ(entries["gold"], 7);
    EXPECT_EQ(entries["level"], -2);
    // The two escaped bytes are one accented letter in UTF-8, which must reach the JSON whole.
    EXPECT_EQ(entries["name"], "caf\xC3\xA9");
    EXPECT_TRUE(entries["none"].is_null());
    // Above 2147483647, so a value cut to 32 bits on the way would show here.
    EXPECT_EQ(entries["big"], 5000000000LL);
    EXPECT_EQ(shown["serviceConsent"]["adHasUserConsent"], false);
    EXPECT_EQ(shown["serviceConsent"]["analyticsSubmission"], false);
}

TEST_F(DataCommands, SetLocalWritesOneIntegerAndKeepsEveryOtherKey) {
    ASSERT_TRUE(Files::WriteAtomic(folder_.File("data.dt"), Fixture("dictionary_mixed.nrbf")));
    // Read from the fixture, not from the folder, and given the same two changes below: it is the
    // expected result, worked out without the program.
    auto before = binary_format::ReadStringMap(Fixture("dictionary_mixed.nrbf")).map;

    ProgramOutcome run = Convoy(folder_, "--set-local gold=25");
    ASSERT_EQ(run.code, 0) << run.err;
    run = Convoy(folder_, "--set-local coins=-3");
    ASSERT_EQ(run.code, 0) << run.err;

    std::string after;
    ASSERT_TRUE(Files::ReadAll(folder_.File("data.dt"), after));
    auto map = binary_format::ReadStringMap(after);
    ASSERT_TRUE(map.ok) << map.error;
    binary_format::Put(before, "gold", binary_format::Value::Int32(25));
    binary_format::Put(before, "coins", binary_format::Value::Int32(-3));
    // Asserted, because the loop indexes the written map up to this size.
    ASSERT_EQ(map.map.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        // Compared position by position, so a changed order of keys fails too, not only a lost
        // key.
        EXPECT_EQ(map.map[i].first, before[i].first);
        EXPECT_EQ(binary_format::Describe(map.map[i].second), binary_format::Describe(before[i].second));
    }
}

TEST_F(DataCommands, AnObjectInTheFileIsShownByItsClassAndBlocksAWrite) {
    std::string nested = Fixture("dictionary_nested.nrbf");
    ASSERT_TRUE(Files::WriteAtomic(folder_.File("data.dt"), nested));
    ProgramOutcome run = Convoy(folder_, "--show-data");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out)["localData"]["entries"]["slot"], "Object(SaveSlot)");
    run = Convoy(folder_, "--set-local gold=2");
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("\"slot\""), std::string::npos) << run.err;
    std::string now;
    Files::ReadAll(folder_.File("data.dt"), now);
    // EXPECT_TRUE on the comparison, since EXPECT_EQ would print both binary files when it fails.
    EXPECT_TRUE(now == nested);
}

TEST_F(DataCommands, AnUnreadableFileOrABadAssignmentIsOneErrorLineAndExitTwo) {
    // Keeps only the first 700 bytes, so the reading fails at some offset, which the error has to
    // mention.
    std::string damaged = Fixture("dictionary_gold_level.nrbf").substr(0, 700);
    ASSERT_TRUE(Files::WriteAtomic(folder_.File("data.dt"), damaged));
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
    // The last four cases run on the damaged file too, yet expect the complaint about the
    // assignment, so that must be reported ahead of the file's damage. 2147483648 is one past the
    // largest 32-bit integer.
    for (const auto& c : cases) {
        ProgramOutcome run = Convoy(folder_, c.args);
        EXPECT_EQ(run.code, 2) << c.args;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << c.args << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.args << ": " << run.err;
        EXPECT_TRUE(run.out.empty()) << c.args;
        std::string now;
        Files::ReadAll(folder_.File("data.dt"), now);
        EXPECT_TRUE(now == damaged) << c.args << ": the file is left untouched";
    }
}

TEST_F(DataCommands, ShowDataOfAFolderThatIsNotThereShowsItAbsentAndCreatesNothing) {
    std::string missing = folder_.File("not-yet");
    std::string file = folder_.File("a-file");
    ASSERT_TRUE(Files::WriteAtomic(file, "x"));
    // Two ways of being no data folder: nothing at the path, and a plain file in its place. Both
    // are ordinary answers, with exit code 0 and a silent stderr.
    for (const std::string& where : {missing, file}) {
        ProgramOutcome run = Convoy(where, folder_, "--show-data");
        ASSERT_EQ(run.code, 0) << where << ": " << run.err;
        EXPECT_TRUE(run.err.empty()) << where << ": " << run.err;
        auto shown = nlohmann::json::parse(run.out);
        EXPECT_EQ(shown["dataFolder"], where);
        EXPECT_EQ(shown["dataFolderExists"], false) << where;
        for (const char* part : {"storedSettings", "localData", "serviceConsent"}) {
            EXPECT_EQ(shown[part]["exists"], false) << where << ": " << part;
        }
        EXPECT_TRUE(shown["storedSettings"]["entries"].empty());
    }
    EXPECT_FALSE(Files::Exists(missing));
    std::string kept;
    EXPECT_TRUE(Files::ReadAll(file, kept) && kept == "x");
}

TEST_F(DataCommands, ShowDataReadsEvenAWriteLeftInTheJournalAndChangesNoFile) {
    struct Case {
        const char* name;
        bool killed;   // the writer ended without closing, so its last write is in the journal only
        const char* tmpdir;   // where the private copy goes; null: the system's own
        int level;            // what the inspector shows
    } cases[] = {{"closed cleanly", false, nullptr, 6},
                 {"killed", true, nullptr, 6},
                 // Without a place for the copy the file is read as it lies, the journal unread.
                 {"killed, with no temporary folder", true, "/nonexistent/convoy-tmp", 2}};
    // The program inherits TMPDIR from this process, so the test changes its own. The value is
    // copied because setenv may overwrite what getenv points to; the pointer still tells unset
    // from empty.
    const char* systemTmp = std::getenv("TMPDIR");
    const std::string savedTmp = systemTmp ? systemTmp : "";
    for (const auto& c : cases) {
        // Made after the fixture's folder_, and the settings written next go here, as the journal
        // check below relies on.
        TempDataFolder folder;
        StoredSettings::SetInt("Level", 2);
        // Puts level 2 into the database file itself. The child's 6 comes on top, so a reader that
        // misses the journal shows 2, as the third case expects.
        StoredSettings::Reopen();
        // A separate process does the second write, so that it can end with the database still
        // open while this one goes on.
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            StoredSettings::SetInt("Level", 6);
            // A clean last close makes SQLite move the journal into the database and delete it.
            // The killed writer skips that, and _exit runs no destructors that could do it
            // instead.
            if (!c.killed) StoredSettings::Reopen();
            ::_exit(0);
        }
        ::waitpid(child, nullptr, 0);
        // Confirms the set-up before the program runs: the -wal file must remain only after the
        // killed writer.
        ASSERT_EQ(Files::Exists(folder.File("settings.db-wal")), c.killed) << c.name;
        ASSERT_TRUE(Files::WriteAtomic(folder.File("data.dt"), Fixture("dictionary_gold_level.nrbf")));
        auto before = Snapshot(folder.Path());

        // The program's output files go here, or they would show up in the second snapshot.
        TempDataFolder scratch;
        // Set after the scratch folder is made and put back before the next ASSERT, which on
        // failure returns from the test and would leave the variable changed.
        if (c.tmpdir) ::setenv("TMPDIR", c.tmpdir, 1);
        ProgramOutcome run = Convoy(folder.Path(), scratch, "--show-data");
        if (systemTmp) ::setenv("TMPDIR", savedTmp.c_str(), 1);
        else ::unsetenv("TMPDIR");
        ASSERT_EQ(run.code, 0) << c.name << ": " << run.err;
        EXPECT_EQ(nlohmann::json::parse(run.out)["storedSettings"]["entries"]["Level"], c.level) << c.name;
        EXPECT_TRUE(Snapshot(folder.Path()) == before) << c.name << ": the folder is as it was";
    }
}

TEST_F(DataCommands, ShowDataPrintsADateAsAnIsoTimeWithItsKind) {
    ASSERT_TRUE(Files::WriteAtomic(folder_.File("data.dt"), Fixture("dictionary_dates.nrbf")));
    ProgramOutcome run = Convoy(folder_, "--show-data");
    ASSERT_EQ(run.code, 0) << run.err;
    // Held by value: a reference would point into the parsed object, which is gone at the end of
    // this statement.
    const auto entries = nlohmann::json::parse(run.out)["localData"]["entries"];
    struct Case {
        const char* key;
        const char* dateTime;
        const char* kind;
    } cases[] = {
        {"utc", "2024-03-01T12:30:05.2501234Z", "Utc"},
        {"local", "1999-12-31T23:59:59.0000000", "Local"},
        {"unspecified", "2000-02-29T00:00:00.0000000", "Unspecified"},
        {"first", "0001-01-01T00:00:00.0000000", "Unspecified"},
        {"last", "9999-12-31T23:59:59.9999999", "Unspecified"},
    };
    // Only the utc time ends in Z. The seven decimals are steps of 100 nanoseconds, and first and
    // last are the ends of the range, years 1 and 9999.
    for (const auto& c : cases) {
        EXPECT_EQ(entries[c.key]["dateTime"], c.dateTime) << c.key;
        EXPECT_EQ(entries[c.key]["kind"], c.kind) << c.key;
    }
}
