/*
 * Checks against the real file system how the data folder is chosen, created and tidied, and how
 * whole-file writes, reads and appends behave when they work and when they fail. The folder path
 * is state shared by the whole process, so the DataFolder tests choose one with SetPath, look at
 * what Path returns and does, and finally point it back at their own temporary root. Environment
 * changes are undone by a scoped object. Folder listings are compared as sorted names, which is
 * how a leftover or wrongly removed file is noticed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/file.h>

#include "platform/files.h"
#include "temp_data_folder.h"

namespace fs = std::filesystem;

namespace {
// Sets (or clears) an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied before the variable is changed, because the pointer from getenv
        // may no longer be valid after setenv or unsetenv.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        // An empty optional means the variable did not exist before, so it is removed again.
        // Setting it to "" would not be the same: an unset and an empty XDG_DATA_HOME are separate
        // cases below.
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object. The callers here pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Lists files and folders directly inside the given folder, without descending. The iterator
// promises no order, so the names are sorted to make them comparable with a fixed list.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
}  // namespace

TEST(DataFolder, FollowsTheCommandLineThenTheEnvironmentAndIsCreatedWhenMissing) {
    TempDataFolder root;
    std::string home = root.File("home");
    std::string xdg = root.File("xdg");
    // The cases go from the strongest source to the weakest. With XDG_DATA_HOME set to the "xdg"
    // folder, the result is that folder plus "/convoy". If it is relative, empty or unset, the
    // result is HOME plus "/.local/share/convoy". None of the expected folders is made by the
    // test, so finding them proves that they were created with their parents.
    struct Case {
        const char* name;
        std::string set;             // --data-dir
        std::optional<std::string> xdgDataHome;
        std::string expected;
    } cases[] = {
        {"the command line wins", root.File("chosen/deep"), xdg, root.File("chosen/deep")},
        {"then XDG_DATA_HOME", "", xdg, xdg + "/convoy"},
        {"a relative XDG_DATA_HOME is ignored", "", std::string("relative/dir"), home + "/.local/share/convoy"},
        {"an empty XDG_DATA_HOME is ignored", "", std::string(""), home + "/.local/share/convoy"},
        {"then HOME", "", std::nullopt, home + "/.local/share/convoy"},
    };
    ScopedEnv homeEnv("HOME", home.c_str());
    for (const auto& c : cases) {
        // A null pointer clears the variable, which keeps the unset case apart from the empty one.
        // The object lives for one turn of the loop, so no case sees the value of the one before.
        ScopedEnv xdgEnv("XDG_DATA_HOME", c.xdgDataHome ? c.xdgDataHome->c_str() : nullptr);
        // An empty path stands for no choice on the command line and hands the decision to the
        // environment.
        DataFolder::SetPath(c.set);
        EXPECT_EQ(DataFolder::Path(), c.expected) << c.name;
        EXPECT_TRUE(fs::is_directory(c.expected)) << c.name;
        EXPECT_EQ(DataFolder::File("data.dt"), c.expected + "/data.dt") << c.name;
    }
    DataFolder::SetPath(root.Path());
}

TEST(DataFolder, AFileInTheWayIsOneErrorLineNotACrash) {
    TempDataFolder root;
    std::string blocked = root.File("blocked");
    ASSERT_TRUE(Files::WriteAtomic(blocked, "x"));
    LogCapture log;
    DataFolder::SetPath(blocked);
    EXPECT_EQ(DataFolder::Path(), blocked);
    // The second call is there to show that the error is logged once, not at every use of the
    // path. The path itself is still returned although no folder can be made there.
    DataFolder::Path();
    int errors = 0;
    for (auto& e : log.Entries()) errors += e.level == LogLevel::Error ? 1 : 0;
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(HasLine(log, "'" + blocked + "': a file of that name is in the way", LogLevel::Error));
    DataFolder::SetPath(root.Path());
}

TEST(Files, AWholeFileWriteReplacesTheOldFileAndLeavesNothingElse) {
    TempDataFolder folder;
    std::string path = folder.File("data.dt");
    ASSERT_TRUE(Files::WriteAtomic(path, "first"));
    // The length has to be given: built from the bare literal, the string would end at the zero
    // byte after 6 characters. With it, all 18 are written: 6 for "second", 1 for the zero and 11
    // for the rest.
    ASSERT_TRUE(Files::WriteAtomic(path, std::string("second\0with a zero", 18)));
    std::string read;
    ASSERT_TRUE(Files::ReadAll(path, read));
    EXPECT_EQ(read, std::string("second\0with a zero", 18));
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"data.dt"})) << "no temporary file stays behind";
    // A temporary created for its owner alone and then renamed into place would lack this
    // permission, so it has to be granted along the way.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::others_read, fs::perms::others_read);
}

TEST(Files, AFailedWriteLeavesWhatWasThereAndSaysWhere) {
    TempDataFolder folder;
    struct Case {
        const char* name;
        std::string path;
    } cases[] = {
        {"a folder in the place of the file", folder.File("taken")},
        {"a missing folder", folder.File("missing/data.dt")},
    };
    // The folder is given a file of its own, so it cannot be swapped for the new file without
    // losing something, and that file is read back at the end.
    fs::create_directory(folder.File("taken"));
    ASSERT_TRUE(Files::WriteAtomic(folder.File("taken/inside"), "kept"));
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Files::WriteAtomic(c.path, "new", &error)) << c.name;
        EXPECT_NE(error.find(c.path), std::string::npos) << c.name << ": " << error;
    }
    std::string kept;
    EXPECT_TRUE(Files::ReadAll(folder.File("taken/inside"), kept));
    EXPECT_EQ(kept, "kept");
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"taken"})) << "no temporary file stays behind";
}

TEST(Files, ReadingAndAppendingNameThePathWhenTheyFail) {
    TempDataFolder folder;
    std::string missing = folder.File("missing.txt");
    std::string contents = "untouched", error;
    EXPECT_FALSE(Files::Exists(missing));
    EXPECT_FALSE(Files::ReadAll(missing, contents, &error));
    // A failed read leaves the caller's string alone, so a default put there beforehand survives.
    EXPECT_EQ(contents, "untouched");
    EXPECT_NE(error.find(missing), std::string::npos) << error;
    EXPECT_FALSE(Files::ReadAll(folder.Path(), contents, &error));
    EXPECT_NE(error.find("folder"), std::string::npos) << error;

    std::string log = folder.File("calls.jsonl");
    ASSERT_TRUE(Files::Append(log, "{\"a\":1}\n"));
    ASSERT_TRUE(Files::Append(log, "{\"b\":2}\n"));
    ASSERT_TRUE(Files::ReadAll(log, contents));
    EXPECT_EQ(contents, "{\"a\":1}\n{\"b\":2}\n");
    // Append creates a missing file, as the first call above shows, but not a missing folder.
    EXPECT_FALSE(Files::Append(folder.File("missing/calls.jsonl"), "x", &error));
}

TEST(DataFolder, OpeningItRemovesTemporariesLeftByKilledWritesAndNothingElse) {
    TempDataFolder root;
    std::string folder = root.File("data");
    ASSERT_TRUE(Files::CreateFolders(folder));
    // Written plainly: a whole-file write of its own would tidy its target's old temporaries.
    auto put = [&](const std::string& name) { ASSERT_TRUE(std::ofstream(Files::Join(folder, name)) << "x"); };
    // These names are a target, then ".convoy-tmp-", then exactly six letters or digits. The names
    // in the next list each miss that in some way: no ending, five characters, a "!" among the
    // six, seven characters, or another marker altogether.
    for (const char* stale : {"data.dt.convoy-tmp-a1B2c3", "device_id.convoy-tmp-QWERTY",
                              "services_consent.json.convoy-tmp-000000"}) put(stale);
    // Only our writer's own pattern: a user's "notes.tmp-backup" or another program's temporary stays.
    const std::vector<std::string> others = {"data.dt",           "data.dt.convoy-tmp",       "data.dt.convoy-tmp-abc12",
                                             "data.dt.convoy-tmp-ab!12", "notes.convoy-tmp-1234567", "notes.tmp-backup",
                                             "data.dt.tmp-a1B2c3", "settings.db"};
    for (const auto& name : others) put(name);
    // "Folder" is six letters, so this name does fit the pattern. It stays because it is a
    // directory, not a file.
    fs::create_directory(Files::Join(folder, "saves.convoy-tmp-Folder"));
    // A write under way in another process holds a lock on its temporary until it is renamed.
    std::string live = Files::Join(folder, "data.dt.convoy-tmp-L1v3ly");
    put("data.dt.convoy-tmp-L1v3ly");
    // A flock belongs to the opened file, not to the process. A second open of the same file from
    // this process therefore meets the lock just as another process would, and the descriptor has
    // to stay open until the folder has been tidied.
    int fd = ::open(live.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);

    LogCapture log;
    DataFolder::SetPath(folder);
    EXPECT_EQ(DataFolder::Path(), folder);
    ::close(fd);

    std::vector<std::string> expected = others;
    expected.push_back("data.dt.convoy-tmp-L1v3ly");
    expected.push_back("saves.convoy-tmp-Folder");
    // The additions go at the end of the list, so it is sorted again to match the order that Names
    // gives.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(folder), expected);
    EXPECT_TRUE(log.Contains("Data folder: removed 3 temporary files left by an interrupted write in '" + folder + "'",
                             LogLevel::Info));

    // The writer of that temporary is gone now: the first write of its target tidies it away.
    ASSERT_TRUE(Files::WriteAtomic(Files::Join(folder, "data.dt"), "after"));
    // With the descriptor closed the lock is gone, so the write to "data.dt" may clear this one
    // away. The target's own name was already in the list, and the near misses that start with
    // "data.dt" must still be there.
    std::erase(expected, "data.dt.convoy-tmp-L1v3ly");
    EXPECT_EQ(Names(folder), expected) << "a write of this run leaves no temporary behind";
    DataFolder::SetPath(root.Path());
}
