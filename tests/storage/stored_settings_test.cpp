/*
 * Checks a key-value store that keeps its values in an SQLite file, settings.db, in the data
 * folder: ordinary use, damaged or unwritable files, a full database, two writers and batches.
 * Every test starts with a TempDataFolder, because the store is reached through static calls and
 * would otherwise carry one test's values into another. Reopen stands for a new run of the game:
 * it drops what is held in memory, and the next call opens the file again. Sql looks at the same
 * file from a separate process, so it sees only what was committed. A LogCapture has to exist
 * before the call whose lines it should hold.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/storage/stored_settings_access.h"
#include "platform/log.h"
#include "platform/stored_settings.h"
#include "temp_data_folder.h"

namespace fs = std::filesystem;

namespace {
// Gives full paths, so a result can go straight to ReadAll. The -wal and -shm companions of a
// moved database are left out, so one damaged database counts as one entry. Directory order is
// unspecified, which does not matter while the tests expect at most one.
std::vector<std::string> AsideFiles(const std::string& folder) {
    std::vector<std::string> found;
    for (auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("settings.db.corrupt-", 0) == 0 && name.find("-wal") == std::string::npos &&
            name.find("-shm") == std::string::npos) {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

// The query sits inside double quotes for the shell, so it may hold single quotes but no double
// quote, dollar sign or backtick. Error output is merged into the result, so a failed query shows
// up as a mismatch in the comparison instead of an empty string.
std::string Sql(const std::string& db, const std::string& query) {
    return RunCommand("sqlite3 '" + db + "' \"" + query + "\" 2>&1");
}
}  // namespace

TEST(StoredSettings, ValuesOfEveryKindSurviveANewRunAndMissingKeysGiveTheDefault) {
    TempDataFolder folder;
    EXPECT_EQ(StoredSettings::GetInt("Level", 0), 0) << "a fresh install has no level";
    EXPECT_EQ(StoredSettings::GetInt("MaxLevelReached", 1), 1);
    EXPECT_FALSE(StoredSettings::HasKey("Level"));

    StoredSettings::SetInt("Level", 7);
    // The smallest 32-bit int, written as a subtraction because 2147483648 does not fit an int and
    // its negation would have a wider type.
    StoredSettings::SetInt("Negative", -2147483647 - 1);
    StoredSettings::SetFloat("Volume", 0.15f);
    // The length is given because construction from a bare pointer would stop at the zero byte.
    // The expectation after the reopen has to use the same length.
    StoredSettings::SetString("Name", std::string("caf\xC3\xA9 with 'quotes' and \0 inside", 30));
    StoredSettings::SetInt("Level", 8);   // replaces, never adds a second row
    StoredSettings::Reopen();

    EXPECT_EQ(StoredSettings::GetInt("Level", 0), 8);
    EXPECT_EQ(StoredSettings::GetInt("Negative", 0), -2147483647 - 1);
    // An exact comparison with no tolerance: widening a float to double and narrowing it back
    // changes nothing, so any loss on the way to the file fails here.
    EXPECT_EQ(StoredSettings::GetFloat("Volume", 0), 0.15f) << "a float reads back bit for bit";
    EXPECT_EQ(StoredSettings::GetString("Name", ""), std::string("caf\xC3\xA9 with 'quotes' and \0 inside", 30));
    EXPECT_TRUE(StoredSettings::HasKey("Level"));
    // A key stored as one kind reads as missing when asked for as another.
    EXPECT_EQ(StoredSettings::GetInt("Volume", 42), 42);
    EXPECT_EQ(StoredSettings::GetString("Level", "none"), "none");

    StoredSettings::DeleteKey("Level");
    StoredSettings::Reopen();
    EXPECT_FALSE(StoredSettings::HasKey("Level"));
    EXPECT_EQ(StoredSettings::GetInt("Level", 5), 5);
    EXPECT_TRUE(StoredSettings::HasKey("Volume"));

    StoredSettings::DeleteAll();
    StoredSettings::Reopen();
    EXPECT_TRUE(stored_settings::AllValues().empty());
}

TEST(StoredSettings, TheFileIsAnOrdinaryDatabaseInWriteAheadModeThatOtherToolsCanRead) {
    TempDataFolder folder;
    StoredSettings::SetInt("Diamonds", 41);
    std::string db = folder.File("settings.db");
    ASSERT_TRUE(fs::exists(db)) << "opened lazily, in the data folder";

    // Read while our connection is still open: the write is on disk when SetInt returns.
    EXPECT_EQ(Sql(db, "SELECT value FROM settings WHERE key='Diamonds'"), "41");
    EXPECT_EQ(Sql(db, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(Sql(db, "SELECT typeof(value) FROM settings WHERE key='Diamonds'"), "integer");

    // A value put there by another program reaches the next run.
    StoredSettings::Reopen();
    // Runs after the reopen and before the first read, so the store meets these rows when it opens
    // the file. The conflict clause lets the insert work whether or not the key is already there.
    Sql(db, "INSERT INTO settings(key, value) VALUES('AnalyticsTracking', 1) "
            "ON CONFLICT(key) DO UPDATE SET value=excluded.value");
    Sql(db, "INSERT INTO settings(key, value) VALUES('Huge', 9999999999)");
    LogCapture log;
    EXPECT_EQ(StoredSettings::GetInt("AnalyticsTracking", 0), 1);
    // 9999999999 is above 2147483647, so the caller's default of -1 comes back instead of a
    // truncated number. The row itself must survive, as the last check shows.
    EXPECT_EQ(StoredSettings::GetInt("Huge", -1), -1) << "beyond 32 bits reads as missing";
    EXPECT_TRUE(HasLine(log, "\"Huge\" in", LogLevel::Warning));
    EXPECT_EQ(Sql(db, "SELECT value FROM settings WHERE key='Huge'"), "9999999999") << "left untouched";
}

// One kind of bad file. make gets the path where the database will lie, may build a real one there
// as a step, and returns the bytes the test should plant.
struct DamagedFile {
    const char* name;
    std::string (*make)(const std::string& db);
};

std::string Garbage(const std::string&) { return std::string(3000, '\x5a'); }
// The text with its zero byte is 16 bytes, and 84 more make 100, the size of an SQLite header. The
// file passes a look at its first bytes, but the remaining header fields are junk.
std::string HeaderThenJunk(const std::string&) { return std::string("SQLite format 3\0", 16) + std::string(84, '\x01'); }
std::string DamagedPage(const std::string& db) {
    // A real database whose table pages were overwritten after it was written.
    Sql(db, "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<400) "
            "INSERT INTO settings SELECT 'key'||i, i FROM n;");
    std::string bytes;
    Files::ReadAll(db, bytes);
    // With 4096-byte pages, the first page, which holds the header and the schema, stays intact.
    // The database therefore still looks real at its start, and the damage shows only when later
    // pages are read.
    for (size_t i = 4096 + 16; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    return bytes;
}
// A healthy database as far as SQLite is concerned, but its settings table has columns a and b
// instead of key and value. It has to be recognised by its layout, not by a corruption error.
std::string ForeignDatabase(const std::string& db) {
    Sql(db, "CREATE TABLE settings(a, b); INSERT INTO settings VALUES(1, 2);");
    std::string bytes;
    Files::ReadAll(db, bytes);
    return bytes;
}

class StoredSettingsDamaged : public ::testing::TestWithParam<DamagedFile> {};

// Runs once for each DamagedFile. The first read opens the planted file, which must move it aside,
// start a fresh one and return the default.
TEST_P(StoredSettingsDamaged, IsMovedAsideUnchangedAndAFreshDatabaseTakesItsPlace) {
    TempDataFolder folder;
    std::string db = folder.File("settings.db");
    std::string bytes = GetParam().make(db);
    // Some makers leave a database at this path and others never create one; removing a missing
    // file is no error.
    fs::remove(db);
    ASSERT_TRUE(Files::WriteAtomic(db, bytes));

    LogCapture log;
    EXPECT_EQ(StoredSettings::GetInt("Level", 3), 3);
    auto aside = AsideFiles(folder.Path());
    ASSERT_EQ(aside.size(), 1u);
    std::string kept;
    ASSERT_TRUE(Files::ReadAll(aside[0], kept));
    // Compared inside EXPECT_TRUE, so a failure does not print thousands of binary bytes.
    EXPECT_TRUE(kept == bytes) << "the damaged file is kept as it was, never deleted";

    // Counts errors only. The single line must name both the original path and the new one, so a
    // player can find the old data.
    int errors = 0;
    for (auto& e : log.Entries()) {
        if (e.level != LogLevel::Error) continue;
        ++errors;
        EXPECT_NE(e.text.find(db), std::string::npos) << e.text;
        EXPECT_NE(e.text.find(aside[0]), std::string::npos) << e.text;
    }
    EXPECT_EQ(errors, 1) << "one line says what happened and where the old file is";

    StoredSettings::SetInt("Level", 4);
    StoredSettings::Reopen();
    EXPECT_EQ(StoredSettings::GetInt("Level", 0), 4);
    EXPECT_EQ(AsideFiles(folder.Path()).size(), 1u) << "the fresh file is healthy";
}

// The last argument names each case after its DamagedFile, so those names must be unique and free
// of spaces and punctuation, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Damaged, StoredSettingsDamaged,
                         ::testing::Values(DamagedFile{"Garbage", Garbage}, DamagedFile{"HeaderThenJunk", HeaderThenJunk},
                                           DamagedFile{"DamagedPage", DamagedPage},
                                           DamagedFile{"ForeignDatabase", ForeignDatabase}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(StoredSettings, AFileDamagedDuringTheRunIsPutAsideAndRefilledFromMemory) {
    TempDataFolder folder;
    std::string db = folder.File("settings.db");
    // 40 values of 400 bytes make 16000 bytes, enough to spread the table over several pages.
    for (int i = 0; i < 40; ++i) StoredSettings::SetString("key" + std::to_string(i), std::string(400, 'a'));
    StoredSettings::SetInt("Level", 3);
    // Moves everything from the write-ahead log into the main file and empties the log. Without
    // this, the bytes read next could lack recent rows, and intact pages in the log could hide the
    // damage.
    Sql(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    std::string bytes;
    ASSERT_TRUE(Files::ReadAll(db, bytes));
    // Overwritten in place, as a failing disk would: the open connection does not notice until it writes.
    for (size_t i = 100; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13);
    // Opened for update, so the bytes land in the very file the open connection holds. Replacing
    // the file under its name would leave that connection on the old, undamaged one.
    FILE* file = std::fopen(db.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);

    LogCapture log;
    StoredSettings::SetInt("Level", 4);
    // Counts entries of every level: the failure, the move and the refill are told in one line.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_TRUE(HasLine(log, "Stored settings: '" + db + "' broke while saving 'Level'", LogLevel::Error));
    EXPECT_EQ(AsideFiles(folder.Path()).size(), 1u);

    StoredSettings::Reopen();
    EXPECT_EQ(StoredSettings::GetInt("Level", 0), 4);
    // key39 was not set again after the damage, so it can only have come from the values held in
    // memory.
    EXPECT_EQ(StoredSettings::GetString("key39", ""), std::string(400, 'a')) << "what the run knew reached the fresh file";
    EXPECT_EQ(Sql(db, "PRAGMA integrity_check"), "ok");
}

// SQLite takes a file of zero length as a new database, so nothing is moved aside and no error is
// logged.
TEST(StoredSettings, AnEmptyFileIsAFreshDatabaseNotADamagedOne) {
    TempDataFolder folder;
    ASSERT_TRUE(Files::WriteAtomic(folder.File("settings.db"), ""));
    LogCapture log;
    StoredSettings::SetInt("Level", 2);
    StoredSettings::Reopen();
    EXPECT_EQ(StoredSettings::GetInt("Level", 0), 2);
    EXPECT_TRUE(AsideFiles(folder.Path()).empty());
    EXPECT_FALSE(HasLine(log, "Stored settings", LogLevel::Error));
}

TEST(StoredSettings, AReadOnlyFolderKeepsOldValuesReadableAndNewOnesForTheRun) {
    TempDataFolder folder;
    StoredSettings::SetInt("Level", 3);
    StoredSettings::SetInt("Diamonds", 10);
    // Closes the connection made while the folder was writable, so the next read has to open the
    // file under the restriction.
    StoredSettings::Reopen();
    {
        ReadOnlyFolder readOnly(folder.Path());
        if (!readOnly.Active()) GTEST_SKIP() << "this file system cannot make a folder read-only";
        LogCapture log;
        EXPECT_EQ(StoredSettings::GetInt("Level", 0), 3) << "what was stored still reads";
        EXPECT_TRUE(HasLine(log, "Stored settings: cannot open '" + folder.File("settings.db") + "' for writing",
                                 LogLevel::Error));
        log.Clear();
        for (int i = 5; i < 30; ++i) StoredSettings::SetInt("Level", i);
        StoredSettings::SetInt("Diamonds", 11);
        EXPECT_EQ(StoredSettings::GetInt("Level", 0), 29) << "kept in memory for the run";
        EXPECT_EQ(StoredSettings::GetInt("Diamonds", 0), 11);
        // The message is evaluated only when the check fails, and then there is at least one
        // entry, so reading the first is valid.
        EXPECT_TRUE(log.Entries().empty()) << "the line at the open said it for every save: " << log.Entries()[0].text;
        EXPECT_TRUE(AsideFiles(folder.Path()).empty()) << "a folder that refuses writes is no damaged file";
        // Drops the values held in memory while writes are still refused. Done after the scope, it
        // could let them reach the file and hide a partial save.
        StoredSettings::Reopen();
    }
    EXPECT_EQ(StoredSettings::GetInt("Level", 0), 3) << "the write that failed did not half-happen";
}

TEST(StoredSettings, AFullDiskFailsTheWriteKeepsTheValueAndCatchesUpWhenThereIsRoomAgain) {
    TempDataFolder folder;
    StoredSettings::SetInt("Level", 3);
    StoredSettings::SetInt("Diamonds", 12);
    StoredSettings::Reopen();
    // A blob, a kind none of the setters here writes, put in from outside while the store is
    // closed. It checks that catching up does not rebuild the table from known values alone.
    Sql(folder.File("settings.db"), "INSERT INTO settings(key, value) VALUES('Foreign', x'00ff')");
    int pages = std::stoi(Sql(folder.File("settings.db"), "PRAGMA page_count"));
    // Caps the database at its present size, so a value that needs new pages fails as on a full
    // disk. The 200000 bytes below need about 49 pages of 4096.
    stored_settings::LimitPages(pages);

    LogCapture log;
    std::string big(200000, 'x');
    StoredSettings::SetString("Big", big);
    EXPECT_TRUE(HasLine(log, "Stored settings: cannot save 'Big'", LogLevel::Error));
    EXPECT_TRUE(HasLine(log, "full", LogLevel::Error));
    EXPECT_EQ(StoredSettings::GetString("Big", ""), big);
    EXPECT_EQ(Sql(folder.File("settings.db"), "SELECT count(*) FROM settings WHERE key='Big'"), "0");

    StoredSettings::DeleteKey("Diamonds");   // a removal while behind waits for the catch-up too
    // Ten more saves while the file is behind memory; none of them may add a log line.
    for (int i = 0; i < 10; ++i) StoredSettings::SetInt("Level", 30 + i);
    int lines = 0;
    for (auto& e : log.Entries()) lines += e.text.rfind("Stored settings", 0) == 0 ? 1 : 0;
    EXPECT_EQ(lines, 1) << "a full disk is said once, not once a save";
    stored_settings::LimitPages(1000000);
    // One small save after the limit is raised must also bring Big and the removal of Diamonds to
    // the file, which the reads after the reopen confirm.
    StoredSettings::SetInt("Level", 4);
    StoredSettings::Reopen();
    EXPECT_EQ(StoredSettings::GetString("Big", ""), big) << "the next write brought the file level with memory";
    EXPECT_EQ(StoredSettings::GetInt("Level", 0), 4);
    EXPECT_FALSE(StoredSettings::HasKey("Diamonds"));
    EXPECT_EQ(Sql(folder.File("settings.db"), "SELECT hex(value) FROM settings WHERE key='Foreign'"), "00FF")
        << "a row the game cannot read is not the game's to drop";
}

TEST(StoredSettings, TwoProcessesWritingAtOnceLoseNothing) {
    TempDataFolder folder;
    StoredSettings::SetInt("Start", 1);
    StoredSettings::Reopen();   // no connection may cross the fork
    constexpr int kWrites = 150;
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so it runs neither the parent's test clean-up nor the
    // removal of the shared folder. Its exit status tells the parent whether its values are on
    // disk.
    if (child == 0) {
        for (int i = 0; i < kWrites; ++i) StoredSettings::SetInt("child" + std::to_string(i), i);
        StoredSettings::Reopen();
        ::_exit(stored_settings::OnDisk() ? 0 : 1);
    }
    LogCapture log;
    for (int i = 0; i < kWrites; ++i) StoredSettings::SetInt("parent" + std::to_string(i), i);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(HasLine(log, "Stored settings", LogLevel::Error)) << "a busy file is waited for, not failed";

    std::string db = folder.File("settings.db");
    EXPECT_EQ(Sql(db, "PRAGMA integrity_check"), "ok");
    // 150 rows from each process and the one named Start make 301. The count is taken after the
    // child has been waited for, so no write is still under way.
    EXPECT_EQ(Sql(db, "SELECT count(*) FROM settings"), std::to_string(2 * kWrites + 1));
    StoredSettings::Reopen();
    EXPECT_EQ(StoredSettings::GetInt("child149", -1), 149);
    EXPECT_EQ(StoredSettings::GetInt("parent149", -1), 149);
}

TEST(StoredSettings, MovingTheDataFolderOpensTheDatabaseThere) {
    TempDataFolder first;
    StoredSettings::SetInt("Level", 9);
    {
        TempDataFolder second;
        EXPECT_EQ(StoredSettings::GetInt("Level", 0), 0);
        EXPECT_EQ(stored_settings::DatabasePath(), second.File("settings.db"));
    }
    // Set by hand, so the test does not depend on what the data folder is once the second one has
    // ended.
    DataFolder::SetPath(first.Path());
    EXPECT_EQ(StoredSettings::GetInt("Level", 0), 9);
}

namespace {
// A file whose header asks for a newer SQLite to write it (write version 3): SQLite reads it but
// refuses every write.
std::string NewerWriter(const std::string& db) {
    Sql(db, "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value);"
            "INSERT INTO settings VALUES('Level', 6), ('MaxLevelReached', 6);");
    std::string bytes;
    Files::ReadAll(db, bytes);
    // Byte 18 of the header is the write version. Byte 19, the read version, is left alone, which
    // is why the file can still be read.
    bytes[18] = 3;
    fs::remove(db);
    return bytes;
}

// Counts lines of any level that begin with the store's prefix, so a repeated warning would be
// noticed as well as a repeated error.
int StoredSettingsLines(const LogCapture& log) {
    int lines = 0;
    for (auto& e : log.Entries()) lines += e.text.rfind("Stored settings", 0) == 0 ? 1 : 0;
    return lines;
}
}  // namespace

TEST(StoredSettings, AFileSQLiteWillOnlyReadIsMovedAsideAndItsValuesCarryOnInAFreshOne) {
    TempDataFolder folder;
    std::string db = folder.File("settings.db");
    std::string bytes = NewerWriter(db);
    ASSERT_TRUE(Files::WriteAtomic(db, bytes));

    LogCapture log;
    EXPECT_EQ(StoredSettings::GetInt("Level", 0), 6) << "what the old file held still reads";
    auto aside = AsideFiles(folder.Path());
    ASSERT_EQ(aside.size(), 1u);
    std::string kept;
    ASSERT_TRUE(Files::ReadAll(aside[0], kept));
    EXPECT_TRUE(kept == bytes) << "the old file is kept as it was";
    EXPECT_EQ(StoredSettingsLines(log), 1);
    EXPECT_TRUE(HasLine(log, "newer SQLite", LogLevel::Error));

    StoredSettings::SetInt("Level", 7);
    StoredSettings::Reopen();
    EXPECT_EQ(StoredSettings::GetInt("Level", 0), 7) << "progress persists again";
    // This key was not set during the run, so it shows that the old file's rows were copied into
    // the fresh one.
    EXPECT_EQ(StoredSettings::GetInt("MaxLevelReached", 0), 6);
    EXPECT_EQ(AsideFiles(folder.Path()).size(), 1u);
}

// The same file as in the test before, but here the folder refuses the move as well. The file must
// stay in place byte for byte, and the values are held in memory only.
TEST(StoredSettings, AFileSQLiteWillOnlyReadInAFolderThatRefusesWritesIsLeftWhereItIs) {
    TempDataFolder folder;
    std::string db = folder.File("settings.db");
    std::string bytes = NewerWriter(db);
    ASSERT_TRUE(Files::WriteAtomic(db, bytes));
    {
        ReadOnlyFolder readOnly(folder.Path());
        if (!readOnly.Active()) GTEST_SKIP() << "this file system cannot make a folder read-only";
        LogCapture log;
        EXPECT_EQ(StoredSettings::GetInt("Level", 0), 6);
        for (int i = 7; i < 20; ++i) StoredSettings::SetInt("Level", i);
        EXPECT_EQ(StoredSettings::GetInt("Level", 0), 19) << "kept in memory for the run";
        EXPECT_EQ(StoredSettingsLines(log), 1) << "one line, at the open";
        EXPECT_TRUE(HasLine(log, "cannot open '" + db + "' for writing", LogLevel::Error));
        StoredSettings::Reopen();
    }
    EXPECT_TRUE(AsideFiles(folder.Path()).empty()) << "the system refused the write; the file is not to blame";
    std::string now;
    ASSERT_TRUE(Files::ReadAll(db, now));
    EXPECT_TRUE(now == bytes);
}

TEST(StoredSettings, ADataFolderThatIsAFileIsSaidOnceAndTheValuesHoldForTheRun) {
    TempDataFolder root;
    std::string blocked = root.File("blocked");
    ASSERT_TRUE(Files::WriteAtomic(blocked, "x"));
    DataFolder::SetPath(blocked);
    LogCapture log;
    // 25 sets, two removals and one more set are 28 changes that cannot reach a file, and they
    // share one log line.
    for (int i = 1; i <= 25; ++i) StoredSettings::SetInt("Diamonds", i);
    StoredSettings::DeleteKey("Level");
    StoredSettings::DeleteAll();
    StoredSettings::SetInt("Level", 2);
    EXPECT_EQ(StoredSettings::GetInt("Level", 0), 2);
    EXPECT_EQ(StoredSettingsLines(log), 1) << log.Texts().back();
    DataFolder::SetPath(root.Path());
}

TEST(StoredSettingsBatch, AnotherReaderSeesEveryValueOfABatchOrNone) {
    TempDataFolder folder;
    std::string db = folder.File("settings.db");
    StoredSettings::SetInt("Level", 3);
    StoredSettings::SetInt("MaxLevelReached", 3);
    StoredSettings::SetInt("Diamonds", 8);
    // Reads the whole table as one line from another process, sorted by key so that the text does
    // not depend on the order of writing.
    auto onDisk = [&] { return Sql(db, "SELECT group_concat(key || '=' || value, ' ') FROM (SELECT * FROM settings ORDER BY key)"); };
    {
        StoredSettings::Batch progress;
        StoredSettings::SetInt("MaxLevelReached", 4);
        StoredSettings::SetInt("Level", 4);
        {
            // Batches nest, and only the end of the outermost writes. The removal made inside this
            // one waits with the two sets before it.
            StoredSettings::Batch inner;
            StoredSettings::DeleteKey("Diamonds");
        }
        EXPECT_EQ(StoredSettings::GetInt("Level", 0), 4) << "read back at once";
        EXPECT_FALSE(StoredSettings::HasKey("Diamonds"));
        EXPECT_EQ(onDisk(), "Diamonds=8 Level=3 MaxLevelReached=3") << "an inner batch's end writes nothing yet";
    }
    EXPECT_EQ(onDisk(), "Level=4 MaxLevelReached=4");
    StoredSettings::SetInt("Level", 5);
    EXPECT_EQ(onDisk(), "Level=5 MaxLevelReached=4") << "outside a batch each set is on disk at once";
}

TEST(StoredSettingsBatch, AKillInsideABatchLeavesItsValuesAsTheyWere) {
    TempDataFolder folder;
    StoredSettings::SetInt("Level", 3);
    StoredSettings::SetInt("MaxLevelReached", 3);
    StoredSettings::Reopen();   // no connection may cross the fork
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        StoredSettings::SetInt("Diamonds", 9);
        // Allocated and never deleted, so the destructor that would end the batch does not run
        // before the process is gone.
        auto* progress = new StoredSettings::Batch;
        StoredSettings::SetInt("MaxLevelReached", 4);
        StoredSettings::SetInt("Level", 4);
        (void)progress;
        ::_exit(0);   // killed before the batch ends
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    StoredSettings::Reopen();
    EXPECT_EQ(StoredSettings::GetInt("Diamonds", 0), 9) << "a set before the batch was durable";
    // Both keys still hold 3: neither of the two sets reached the file alone, so the level and the
    // highest level cannot disagree after a kill.
    EXPECT_EQ(StoredSettings::GetInt("MaxLevelReached", 0), 3);
    EXPECT_EQ(StoredSettings::GetInt("Level", 0), 3);
}
