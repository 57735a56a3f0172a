/*
 * Exercises the stored gold and level values against a real "data.dt", from a fresh install to
 * damaged files and failed saves. LocalStorage reads the file into a map that the whole process
 * shares, answers from that map, and writes it out as a complete file when a value is set. Reset
 * drops the map, so the next access reads the disk again; the tests use it to stand for a new run
 * of the program. The file is also read directly through binary_format, to tell what was stored
 * from what LocalStorage reports.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/binary_format.h"
#include "storage/LocalStorage.h"
#include "temp_data_folder.h"

namespace fs = std::filesystem;
using binary_format::Value;

namespace {
// A data folder of its own and a fresh run of the local data file.
class LocalStorageTest : public ::testing::Test {
protected:
    // The folder member is built before this body runs and destroyed after the destructor's body.
    // Both resets therefore happen while the temporary folder exists, and no map loaded by one
    // test reaches the next.
    LocalStorageTest() { LocalStorage::Reset(); }
    ~LocalStorageTest() override { LocalStorage::Reset(); }

    std::string DataFile() const { return folder_.File("data.dt"); }
    std::string FileBytes() const {
        std::string bytes;
        Files::ReadAll(DataFile(), bytes);
        return bytes;
    }
    binary_format::StringMap FileMap() const {
        auto read = binary_format::ReadStringMap(FileBytes());
        // This cannot be an ASSERT, which returns without a value and so does not compile in a
        // function that returns one. After a failure the caller still gets whatever map the reader
        // left.
        EXPECT_TRUE(read.ok) << read.error;
        return read.map;
    }
    static std::string Fixture(const std::string& name) {
        std::string bytes;
        EXPECT_TRUE(Files::ReadAll(std::string(CONVOY_TESTS_DIR) + "/storage/fixtures/" + name, bytes));
        return bytes;
    }
    std::vector<std::string> FolderNames() const {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(folder_.Path())) names.push_back(e.path().filename().string());
        return names;
    }

    TempDataFolder folder_;
};

// Puts the entries into one string in map order, so comparing two dumps checks keys, values and
// order together and a mismatch prints readably.
std::string Dump(const binary_format::StringMap& map) {
    std::string out;
    for (auto& [k, v] : map) out += k + "=" + binary_format::Describe(v) + ";";
    return out;
}
}  // namespace

TEST_F(LocalStorageTest, AFreshInstallReadsDefaultsAndCreatesNoFile) {
    EXPECT_EQ(LocalStorage::StoredDataPath(), folder_.Path() + "/data.dt");
    EXPECT_EQ(LocalStorage::Gold(), 0);
    EXPECT_EQ(LocalStorage::Level(), 1);
    EXPECT_FALSE(Files::Exists(DataFile())) << "reading never writes";
}

TEST_F(LocalStorageTest, GoldWrittenInOneRunReadsInTheNextTogetherWithTheDefaultLevelItRead) {
    EXPECT_EQ(LocalStorage::Level(), 1);
    LocalStorage::SetGold(25);
    ASSERT_TRUE(Files::Exists(DataFile()));
    // "level" comes first because reading it put the default 1 into the map before gold was set.
    // The order of the two calls above therefore decides the order in the file.
    EXPECT_EQ(Dump(FileMap()), "level=1;gold=25;") << "the default filled in by a read goes out with the next write";
    for (const auto& name : FolderNames()) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;

    LocalStorage::Reset();
    EXPECT_EQ(LocalStorage::Gold(), 25);
    EXPECT_EQ(LocalStorage::Level(), 1);
}

TEST_F(LocalStorageTest, ALevelOfZeroReadsAsOneWhileNegativeLevelsReadAsStored) {
    // Only 0 is replaced, by the default level 1; -2 is passed on as it is. The smallest int is
    // written as a subtraction because 2147483648 does not fit in an int, and the minus sign would
    // be applied only after that.
    struct Case {
        int written, read;
    } cases[] = {{0, 1}, {-2, -2}, {1, 1}, {7, 7}, {2147483647, 2147483647}, {-2147483647 - 1, -2147483647 - 1}};
    for (const auto& c : cases) {
        LocalStorage::SetLevel(c.written);
        // Without this the level would be answered from memory and the trip through the file would
        // go untested.
        LocalStorage::Reset();
        EXPECT_EQ(LocalStorage::Level(), c.read) << c.written;
        auto onDisk = FileMap();
        const Value* stored = binary_format::Find(onDisk, "level");
        // A missing key gives a null pointer, so the test has to stop here before the value is
        // read.
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->integer, c.written) << "the file keeps what was written";
    }
}

TEST_F(LocalStorageTest, AFileWrittenByDotNetKeepsEveryOtherEntryWhenOneChanges) {
    std::string original = Fixture("dictionary_mixed.nrbf");
    ASSERT_TRUE(Files::WriteAtomic(DataFile(), original));
    auto before = binary_format::ReadStringMap(original).map;
    EXPECT_EQ(LocalStorage::Gold(), 7);
    EXPECT_EQ(LocalStorage::Level(), -2);

    LocalStorage::SetGold(8);
    // The expected entries come from the fixture as read before the change, with the same edit
    // made by Put. An entry that LocalStorage dropped, moved or altered would make the two dumps
    // differ.
    binary_format::Put(before, "gold", Value::Int32(8));
    EXPECT_EQ(Dump(FileMap()), Dump(before)) << "same entries, same order, only gold changed";
}

// A free function, because the parameter list further down is built outside the fixture class and
// cannot reach its protected Fixture.
std::string FixtureBytes(const std::string& name) {
    std::string bytes;
    Files::ReadAll(std::string(CONVOY_TESTS_DIR) + "/storage/fixtures/" + name, bytes);
    return bytes;
}

struct Unreadable {
    const char* name;
    std::string bytes;
    const char* reason;
};

class LocalStorageUnreadable : public LocalStorageTest, public ::testing::WithParamInterface<Unreadable> {};

TEST_P(LocalStorageUnreadable, FailsEveryAccessLeavesTheFileAloneAndTriesAgainNextTime) {
    ASSERT_TRUE(Files::WriteAtomic(DataFile(), GetParam().bytes));
    try {
        LocalStorage::Gold();
        // FAIL leaves the test at once by returning, not by throwing, so the handler below sees
        // only errors from LocalStorage.
        FAIL() << "a file that cannot be read is no empty map";
    } catch (const LocalStorage::Error& e) {
        std::string text = e.what();
        EXPECT_NE(text.find(DataFile()), std::string::npos) << text;
        EXPECT_NE(text.find(GetParam().reason), std::string::npos) << text;
    }
    // A failed load must not leave an empty map behind. If it did, this write would succeed and
    // replace the unreadable file with one holding nothing but gold.
    EXPECT_THROW(LocalStorage::SetGold(5), LocalStorage::Error) << "a write never replaces what could not be read";
    EXPECT_THROW(LocalStorage::SetLevel(5), LocalStorage::Error);
    EXPECT_TRUE(FileBytes() == GetParam().bytes) << "the file is left as it was";

    // The map was never taken as loaded: once the file is sound, the next access reads it.
    ASSERT_TRUE(Files::WriteAtomic(DataFile(), Fixture("dictionary_gold_level.nrbf")));
    EXPECT_EQ(LocalStorage::Gold(), 25);
}

// The truncated bytes begin with a zero, so their length of 14 is passed explicitly; without it
// the string would be empty and repeat the case above. The names become part of the test names,
// which is why they have no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Damaged, LocalStorageUnreadable,
    ::testing::Values(Unreadable{"Garbage", std::string(64, '\x42'), "expected the serialisation header"},
                      Unreadable{"Empty", "", "offset 0"},
                      Unreadable{"Truncated", std::string("\x00\x01\x00\x00\x00\xff\xff\xff\xff\x01\x00\x00\x00\x00", 14),
                                 "needs 4 bytes"},
                      Unreadable{"RootIsNoDictionary", FixtureBytes("graph_save_slot.nrbf"),
                                 "not a dictionary with string keys"},
                      Unreadable{"Cycle", FixtureBytes("graph_cycle.nrbf"), "refers back to itself"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(LocalStorageTest, AFolderInThePlaceOfTheFileIsAnErrorAndNothingIsRemoved) {
    fs::create_directory(DataFile());
    EXPECT_THROW(LocalStorage::Gold(), LocalStorage::Error);
    EXPECT_THROW(LocalStorage::SetGold(1), LocalStorage::Error);
    // The failed write must neither remove the folder nor put a file in its place.
    EXPECT_TRUE(fs::is_directory(DataFile()));
}

TEST_F(LocalStorageTest, AFileHoldingAnObjectIsReadButNeverRewrittenWithoutIt) {
    std::string original = Fixture("dictionary_nested.nrbf");
    ASSERT_TRUE(Files::WriteAtomic(DataFile(), original));
    // Reading is not held up by the object in the file: gold is an entry of its own and comes back
    // as 1. Only the write below has to deal with the whole map.
    EXPECT_EQ(LocalStorage::Gold(), 1);
    try {
        LocalStorage::SetGold(2);
        FAIL() << "the object under \"slot\" would have been lost";
    } catch (const LocalStorage::Error& e) {
        EXPECT_NE(std::string(e.what()).find("\"slot\""), std::string::npos) << e.what();
    }
    EXPECT_TRUE(FileBytes() == original);
}

TEST_F(LocalStorageTest, AValueOfAnotherKindFailsOnlyItsOwnProperty) {
    // The level is stored as text on purpose. The file as a whole is sound, so gold still reads as
    // 3, and the error appears only when the level is asked for.
    binary_format::StringMap map{{"gold", Value::Int32(3)}, {"level", Value::String("ten")}};
    ASSERT_TRUE(Files::WriteAtomic(DataFile(), binary_format::WriteStringMap(map).bytes));
    EXPECT_EQ(LocalStorage::Gold(), 3);
    try {
        LocalStorage::Level();
        FAIL();
    } catch (const LocalStorage::Error& e) {
        EXPECT_NE(std::string(e.what()).find("\"level\""), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("String, not a Int32"), std::string::npos) << e.what();
    }
    LocalStorage::SetLevel(4);   // a write replaces the value whatever its kind was
    EXPECT_EQ(LocalStorage::Level(), 4);
}

TEST_F(LocalStorageTest, AFailedSaveKeepsTheNewValueInMemoryAndTheOldFileOnDisk) {
    LocalStorage::SetGold(1);
    std::string before = FileBytes();
    {
        // The inner block limits how long the folder is read-only, so it is over before the file
        // is compared and read again below.
        ReadOnlyFolder readOnly(folder_.Path());
        if (!readOnly.Active()) GTEST_SKIP() << "this file system cannot make a folder read-only";
        EXPECT_THROW(LocalStorage::SetGold(2), LocalStorage::Error);
        // The new value goes into the map before the save is tried and is not taken back when that
        // fails, so this run goes on with 2.
        EXPECT_EQ(LocalStorage::Gold(), 2);
    }
    EXPECT_TRUE(FileBytes() == before);
    // Dropping the map loses the 2 that never reached the disk, and the next read finds the 1 from
    // the last save that worked.
    LocalStorage::Reset();
    EXPECT_EQ(LocalStorage::Gold(), 1);
}
