/*
 * Checks reading and writing of .NET's binary serialisation format against fixture files and
 * against streams built byte by byte with Bytes. ReadGraph yields the whole object graph,
 * ReadStringMap accepts just a dictionary with string keys, and WriteStringMap produces such a
 * dictionary. Good input is compared by content, or by exact bytes where the output must match
 * .NET's. Bad input has to come back as an error that starts with the offset of the fault, never
 * as a crash.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/binary_format.h"
#include "platform/files.h"
#include "platform/random.h"

using namespace binary_format;

namespace {
// An unreadable file is recorded as a failure but does not stop the test; the bytes are returned
// as they are, and the checks that follow run on them.
std::string Fixture(const std::string& name) {
    std::string bytes;
    EXPECT_TRUE(Files::ReadAll(std::string(CONVOY_TESTS_DIR) + "/storage/fixtures/" + name, bytes)) << name;
    return bytes;
}

// "key=description" for every entry, in file order.
std::vector<std::string> Entries(const StringMap& map) {
    std::vector<std::string> out;
    // An Int32 of 25 under "gold" becomes "gold=Int32:25". Having the kind in the text makes an
    // Int32 and an Int64 of equal value compare as different.
    for (const auto& [key, value] : map) out.push_back(key + "=" + KindName(value.kind) + ":" + Describe(value));
    return out;
}

// Hand-built record streams for the faults a writer of ours would never make.
struct Bytes {
    std::string data;
    Bytes& U8(uint8_t v) { data.push_back(static_cast<char>(v)); return *this; }
    // Copies the integer in the machine's own byte order, which is what the format wants on
    // little-endian machines.
    Bytes& I32(int32_t v) { char raw[4]; std::memcpy(raw, &v, 4); data.append(raw, 4); return *this; }
    // Writes the length as a single byte, so texts must stay below 128 bytes: from there on the
    // format's lengths carry on into a second byte.
    Bytes& Text(const std::string& t) { U8(static_cast<uint8_t>(t.size())); data += t; return *this; }
    Bytes& Raw(const std::string& r) { data += r; return *this; }
    // One type byte and four 32-bit fields (root id, header id, major and minor version) make 17
    // bytes, so the first record after a header sits at offset 17.
    Bytes& Header(int32_t root = 1) { return U8(0).I32(root).I32(-1).I32(1).I32(0); }
    // A class "C" with one member "m" of kind Object, whose value follows.
    Bytes& ObjectClass(int32_t id) { return U8(4).I32(id).Text("C").I32(1).Text("m").U8(2); }
    // The message-end record; a stream without it is refused even when everything before it is
    // whole.
    Bytes& End() { return U8(11); }
};
}  // namespace

TEST(BinaryFormat, ReadsDictionariesWrittenByDotNet) {
    struct Case {
        const char* file;
        std::vector<std::string> entries;
    } cases[] = {
        {"dictionary_gold_level.nrbf", {"gold=Int32:25", "level=Int32:3"}},
        {"dictionary_empty.nrbf", {}},
        {"dictionary_int_values.nrbf", {"gold=Int32:4"}},
        {"dictionary_mixed.nrbf",
         {"gold=Int32:7", "name=String:\"caf\xC3\xA9\"", "big=Int64:5000000000", "none=Null:null", "flag=Boolean:true",
          "ratio=Double:0.5", "level=Int32:-2", "letter=Char:233", "price=Decimal:1.25", "small=Int16:-5",
          "huge=UInt64:18446744073709551615", "when=TimeSpan:900000000"}},
    };
    for (const auto& c : cases) {
        // Entries keeps the order of the map, so the comparison below also checks that the keys
        // come back in file order.
        MapResult read = ReadStringMap(Fixture(c.file));
        ASSERT_TRUE(read.ok) << c.file << ": " << read.error;
        EXPECT_EQ(Entries(read.map), c.entries) << c.file;
    }
}

TEST(BinaryFormat, WritesTheSameBytesAsDotNetForTheSameMap) {
    StringMap goldLevel{{"gold", Value::Int32(25)}, {"level", Value::Int32(3)}};
    WriteResult written = WriteStringMap(goldLevel);
    ASSERT_TRUE(written.ok) << written.error;
    // Comparing inside EXPECT_TRUE keeps a failure from printing the binary contents.
    EXPECT_TRUE(written.bytes == Fixture("dictionary_gold_level.nrbf"));

    WriteResult empty = WriteStringMap({});
    ASSERT_TRUE(empty.ok);
    EXPECT_TRUE(empty.bytes == Fixture("dictionary_empty.nrbf"));

    // The mixed file reads back and writes again to the very bytes .NET wrote.
    std::string mixed = Fixture("dictionary_mixed.nrbf");
    MapResult read = ReadStringMap(mixed);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_TRUE(WriteStringMap(read.map).bytes == mixed);
}

TEST(BinaryFormat, EveryWritableKindReadsBackUnchanged) {
    // Chosen for the edges: both ends of Int32, an empty key and value, and texts whose length
    // needs two bytes. At seven bits a byte, the 309-byte key is 2 * 128 + 53 and the 200-byte
    // value 1 * 128 + 72. The smallest Int32 is written as a subtraction because 2147483648 does
    // not fit an int literal.
    StringMap map{{"gold", Value::Int32(-2147483647 - 1)}, {"level", Value::Int32(2147483647)},
                  {"", Value::String("")}, {"long key " + std::string(300, 'k'), Value::String(std::string(200, 'v'))},
                  {"none", Value::Null()}, {"yes", Value::Boolean(true)}, {"pi", Value::Double(3.141592653589793)},
                  {"f", Value::Single(0.15f)}, {"i64", Value::Int64(-5)}, {"\xE2\x82\xAC", Value::String("\xF0\x9F\x9A\x97")}};
    Value c;
    c.kind = Value::Kind::Char;
    // A code point above 0xFFFF, which takes four bytes in UTF-8, where the é of the mixed fixture
    // (233) takes two.
    c.integer = 0x1F697;
    map.emplace_back("char", c);
    WriteResult written = WriteStringMap(map);
    ASSERT_TRUE(written.ok) << written.error;
    MapResult read = ReadStringMap(written.bytes);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(Entries(read.map), Entries(map));
}

// Writing covers flat maps: a nested object is refused with an error that names its key. StringMap
// is a sequence of pairs and can itself hold a key twice, so the writer has to look for
// duplicates.
TEST(BinaryFormat, RefusesToWriteWhatItCannotWriteFaithfully) {
    auto node = std::make_shared<Node>();
    node->type = std::make_shared<NodeType>(NodeType{"SaveSlot", {}, {}});
    Value object;
    object.kind = Value::Kind::Object;
    object.node = node;
    WriteResult nested = WriteStringMap({{"gold", Value::Int32(1)}, {"slot", object}});
    EXPECT_FALSE(nested.ok);
    EXPECT_NE(nested.error.find("\"slot\""), std::string::npos) << nested.error;
    WriteResult twice = WriteStringMap({{"gold", Value::Int32(1)}, {"gold", Value::Int32(2)}});
    EXPECT_FALSE(twice.ok);
}

TEST(BinaryFormat, ReadsAGraphOfUserClassesArraysSharedReferencesAndNullRuns) {
    ReadResult read = ReadGraph(Fixture("graph_save_slot.nrbf"));
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(read.root.kind, Value::Kind::Object);
    const Node& slot = *read.root.node;
    EXPECT_EQ(slot.TypeName(), "SaveSlot");
    EXPECT_EQ(slot.type->library.rfind("make_fixtures, Version=0.0.0.0", 0), 0u) << slot.type->library;
    // Reports a missing member by name and hands back an empty value. That value is static because
    // the lambda returns a reference, which would dangle if it pointed at a local.
    auto member = [](const Node& n, const std::string& name) -> const Value& {
        if (const Value* found = n.Member(name)) return *found;
        static Value none;
        ADD_FAILURE() << "no member " << name;
        return none;
    };
    EXPECT_EQ(member(slot, "Gold").integer, 10);
    EXPECT_EQ(member(slot, "Name").text, "first");

    const Node& scores = *member(slot, "Scores").node;
    ASSERT_EQ(scores.values.size(), 3u);
    EXPECT_EQ(scores.values[2].integer, 4);

    const Node& tags = *member(slot, "Tags").node;
    ASSERT_EQ(tags.values.size(), 3u);
    EXPECT_EQ(tags.values[0].text, "a");
    EXPECT_EQ(tags.values[1].kind, Value::Kind::Null);
    EXPECT_EQ(tags.values[2].text, "a") << "a string referenced a second time";

    const Node& extras = *member(slot, "Extras").node;
    // A run of nulls is stored as a count instead of one record per element. Finding the Single at
    // index 299 shows that the run was expanded to the right length, since one null too many or
    // too few would shift it.
    ASSERT_EQ(extras.values.size(), 300u) << "the run of nulls fills the array exactly";
    EXPECT_EQ(Describe(extras.values[0]), "1");
    EXPECT_EQ(Describe(extras.values[1]), "\"one\"");
    EXPECT_EQ(extras.values[150].kind, Value::Kind::Null);
    EXPECT_EQ(extras.values[299].kind, Value::Kind::Single);
    EXPECT_EQ(extras.values[299].real, 2.5);

    const Node& grid = *member(slot, "Grid").node;
    // A two-dimensional array is kept as one flat list beside its lengths: 2 * 3 gives 6 values,
    // and index 5 is the last.
    EXPECT_EQ(grid.lengths, (std::vector<int32_t>{2, 3}));
    ASSERT_EQ(grid.values.size(), 6u);
    EXPECT_EQ(grid.values[5].real, 6.0);

    const Value& next = member(slot, "Next");
    const Value& same = member(slot, "Same");
    ASSERT_EQ(next.kind, Value::Kind::Object);
    // Compares the node pointers, not the contents: two equal copies would fail.
    EXPECT_EQ(next.node, same.node) << "one object referenced twice is one node";
    EXPECT_EQ(member(*next.node, "Name").text, "second");
    EXPECT_EQ(member(*next.node, "Next").kind, Value::Kind::Null);

    // The same bytes are a valid graph but no string map, so the refusal is about the type of the
    // root and not about damage.
    MapResult asMap = ReadStringMap(Fixture("graph_save_slot.nrbf"));
    EXPECT_FALSE(asMap.ok);
    EXPECT_NE(asMap.error.find("the root is an object of class \"SaveSlot\", not a dictionary"), std::string::npos)
        << asMap.error;
}

TEST(BinaryFormat, ReadsClassesWrittenWithoutMemberTypes) {
    // Writers may leave member types out; each member is then a record of its own.
    Bytes b;
    // The library record gives id 2 its name, and the class record that follows refers to it by
    // that id.
    b.Header().U8(12).I32(2).Text("lib");
    b.U8(3).I32(1).Text("Plain").I32(4).Text("a").Text("b").Text("c").Text("d").I32(2);
    b.U8(8).U8(8).I32(42);                   // a typed primitive
    b.U8(6).I32(3).Text("text");             // a string
    b.U8(2).I32(4).Text("Inner").I32(0);     // a nested system class with no members
    b.U8(16).I32(5).I32(4).U8(13).U8(3).U8(9).I32(3);   // three nulls in one record, then the string again
    b.End();
    ReadResult read = ReadGraph(b.data);
    ASSERT_TRUE(read.ok) << read.error;
    const Node& plain = *read.root.node;
    EXPECT_EQ(plain.type->library, "lib");
    ASSERT_EQ(plain.values.size(), 4u);
    EXPECT_EQ(Describe(plain.values[0]), "42");
    EXPECT_EQ(Describe(plain.values[1]), "\"text\"");
    EXPECT_EQ(Describe(plain.values[2]), "Object(Inner)");
    ASSERT_EQ(plain.values[3].kind, Value::Kind::Array);
    const auto& elements = plain.values[3].node->values;
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_EQ(elements[2].kind, Value::Kind::Null);
    EXPECT_EQ(Describe(elements[3]), "\"text\"");
}

TEST(BinaryFormat, LongChainsOfReferencesReadUpToALimitThatKeepsTheStackSafe) {
    // Each object refers to the next by an id that has not been defined yet, so the reader cannot
    // resolve it on sight. The last one holds a null record, which ends the chain.
    auto chain = [](int length) {
        Bytes b;
        b.Header();
        for (int i = 1; i <= length; ++i) {
            b.ObjectClass(i);
            if (i < length) b.U8(9).I32(i + 1);
            else b.U8(10);
        }
        return b.End().data;
    };
    ReadResult linked = ReadGraph(chain(1500));
    ASSERT_TRUE(linked.ok) << linked.error;
    // Starts at 1 for the root and adds one for each step to a further object, so the 1499 links
    // of the chain give 1500.
    int length = 1;
    for (const Value* v = &linked.root; v->node->values[0].kind == Value::Kind::Object; v = &v->node->values[0]) ++length;
    EXPECT_EQ(length, 1500);

    ReadResult tooLong = ReadGraph(chain(5000));
    EXPECT_FALSE(tooLong.ok);
    EXPECT_NE(tooLong.error.find("references nest deeper than"), std::string::npos) << tooLong.error;
}

// Sharing is allowed, as the save slot's Next and Same show; what is refused is an object that can
// be reached from itself.
TEST(BinaryFormat, ReferenceCyclesAreRefusedWithTheirOffset) {
    ReadResult read = ReadGraph(Fixture("graph_cycle.nrbf"));
    EXPECT_FALSE(read.ok);
    EXPECT_NE(read.error.find("refers back to itself"), std::string::npos) << read.error;
    EXPECT_EQ(read.error.rfind("offset ", 0), 0u) << read.error;
}

TEST(BinaryFormat, BrokenInputGivesAnErrorNamingTheOffset) {
    // Lengths hold seven bits a byte, lowest first: four bytes of 0xff give 28 one bits and 0x07
    // three more, which makes 2147483647, the largest length a signed 32-bit integer can hold.
    const std::string huge5 = "\xff\xff\xff\xff\x07";
    // The offsets follow from the builder: 17 bytes of header, then 14 for ObjectClass (type 1, id
    // 4, name 2, count 4, member name 2, member type 1), so the value of the member starts at 31.
    // A change to Header or ObjectClass moves the expected numbers.
    struct Case {
        const char* name;
        std::string bytes;
        const char* expected;   // the whole "offset N: …" start of the error
    } cases[] = {
        {"empty", "", "offset 0: the record type needs 1 byte, 0 are left"},
        {"no header", Bytes().U8(7).data, "offset 0: expected the serialisation header, found a binary array record"},
        {"wrong version", Bytes().U8(0).I32(1).I32(-1).I32(2).I32(0).End().data, "offset 9: format version 2.0"},
        {"no message end", Bytes().Header().U8(6).I32(1).Text("s").data, "offset 24: the data ends before the message-end"},
        {"unknown record", Bytes().Header().U8(0x30).data, "offset 17: unknown record type 48"},
        {"unknown first record", Bytes().U8(0x30).data, "offset 0: expected the serialisation header, found an unknown record type (48)"},
        {"long null run for a member", Bytes().Header().ObjectClass(1).U8(14).I32(1).End().data,
         "offset 31: a null multiple record cannot stand for a class member"},
        {"method call", Bytes().Header().U8(21).data, "offset 17: a method call record is no stored data"},
        {"value at top level", Bytes().Header().U8(9).I32(1).End().data, "offset 17: a member reference record cannot stand"},
        {"header inside", Bytes().Header().ObjectClass(1).Header().data, "offset 31: a serialisation header record cannot stand"},
        {"string too long", Bytes().Header().U8(6).I32(1).Raw(huge5).data, "offset 27: a string needs 2147483647 bytes, 0 are left"},
        {"length of six bytes", Bytes().Header().U8(6).I32(1).Raw("\xff\xff\xff\xff\xff\x01").data,
         "offset 22: the length of a string takes more than five bytes"},
        {"member count beyond the data", Bytes().Header().U8(4).I32(1).Text("C").I32(1000000).data,
         "offset 24: a member count of 1000000 cannot fit"},
        {"negative member count", Bytes().Header().U8(4).I32(1).Text("C").I32(-1).data,
         "offset 24: the member count is negative"},
        {"object array of 2^31", Bytes().Header().U8(16).I32(1).I32(0x7fffffff).data,
         "offset 22: the graph holds more than 1048576 values"},
        {"primitive array beyond the data", Bytes().Header().U8(15).I32(1).I32(1000).U8(8).I32(5).data,
         "offset 22: an array of 1000 elements cannot fit in the 4 bytes left"},
        {"rank of zero", Bytes().Header().U8(7).I32(1).U8(0).I32(0).data, "offset 23: an array rank of 0 is impossible"},
        {"nulls overrun", Bytes().Header().U8(16).I32(1).I32(2).U8(13).U8(3).End().data,
         "offset 26: a run of 3 nulls overruns the array's 2 remaining elements"},
        {"null run for a member", Bytes().Header().ObjectClass(1).U8(13).U8(1).End().data,
         "offset 31: a null multiple (256) record cannot stand for a class member"},
        {"unknown reference", Bytes().Header().ObjectClass(1).U8(9).I32(77).End().data,
         "offset 31: object id 77 is referenced but never defined"},
        {"unknown root", Bytes().Header(5).U8(6).I32(1).Text("s").End().data,
         "offset 1: object id 5 is referenced but never defined"},
        {"unknown class id", Bytes().Header().U8(1).I32(1).I32(9).data, "offset 22: class id 9 names no class"},
        {"unknown library", Bytes().Header().U8(5).I32(1).Text("C").I32(0).I32(3).data,
         "offset 28: library id 3 is not defined"},
        {"id twice", Bytes().Header().U8(6).I32(1).Text("a").U8(6).I32(1).Text("b").End().data,
         "offset 24: object id 1 is defined twice (first at offset 17)"},
        {"bad primitive code", Bytes().Header().ObjectClass(1).U8(8).U8(4).End().data,
         "offset 32: primitive type 4 is no inline value"},
        {"bad member type", Bytes().Header().U8(4).I32(1).Text("C").I32(1).Text("m").U8(9).End().data,
         "offset 31: member type 9 is not one of the format's"},
        {"deep nesting", [] {
             Bytes b;
             b.Header();
             // Each class record is the member value of the one before, so this is nesting in the
             // stream itself and not through references. The expected text is just "offset ",
             // which leaves open where the reader gives up.
             for (int i = 0; i < 300; ++i) b.ObjectClass(i + 1);
             return b.data;
         }(), "offset "},
    };
    for (const auto& c : cases) {
        ReadResult read = ReadGraph(c.bytes);
        EXPECT_FALSE(read.ok) << c.name;
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix and leaves the rest of the message free.
        EXPECT_EQ(read.error.rfind(c.expected, 0), 0u) << c.name << ": " << read.error;
    }
}

TEST(BinaryFormat, EveryTruncationAndRandomDamageOfARealFileFailsCleanly) {
    for (const char* file : {"dictionary_mixed.nrbf", "graph_save_slot.nrbf"}) {
        std::string bytes = Fixture(file);
        // Stops one short of the full size. The message end is the last record, so even a file
        // that lacks just its final byte must be refused.
        for (size_t length = 0; length < bytes.size(); ++length) {
            ReadResult read = ReadGraph(std::string_view(bytes).substr(0, length));
            ASSERT_FALSE(read.ok) << file << " cut to " << length;
            ASSERT_EQ(read.error.rfind("offset ", 0), 0u) << read.error;
        }
        // A fixed seed, set anew for each file, makes the damage the same on every run, so a
        // failing round can be repeated.
        Random::Seed(20261223);
        for (int round = 0; round < 600; ++round) {
            std::string damaged = bytes;
            int flips = Random::Range(1, 4);
            for (int i = 0; i < flips; ++i) {
                // Needs an exclusive upper bound from Range, as the size itself is not an index
                // that may be written.
                damaged[Random::Range(0, static_cast<int>(damaged.size()))] = static_cast<char>(Random::NextUInt());
            }
            ReadResult read = ReadGraph(damaged);   // may still be a valid graph; must never crash
            if (!read.ok) {
                ASSERT_EQ(read.error.rfind("offset ", 0), 0u) << read.error;
            }
            MapResult map = ReadStringMap(damaged);
            if (!map.ok) {
                ASSERT_EQ(map.error.rfind("offset ", 0), 0u) << map.error;
            }
        }
    }
}

TEST(BinaryFormat, AnyOfManyKeysSeenTwiceIsFoundInReadingAndInWriting) {
    StringMap map;
    // Enough keys that comparing each with all the others would take some 3.2 billion comparisons,
    // so a slow search for duplicates shows up as a slow test.
    for (int i = 0; i < 80000; ++i) {
        char key[16];
        // Zero padding makes each key exactly 10 characters, which lets one be swapped for another
        // without changing any stored length.
        std::snprintf(key, sizeof key, "key%07d", i);
        map.emplace_back(key, Value::Int32(i));
    }
    WriteResult written = WriteStringMap(map);
    ASSERT_TRUE(written.ok) << written.error;
    MapResult read = ReadStringMap(written.bytes);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.map.size(), 80000u);

    // The last key made the same as the first, in place: same length, so every offset holds.
    std::string twice = written.bytes;
    // Searches from the end to reach the last entry, the one farthest from the key it is made to
    // repeat.
    size_t last = twice.rfind("key0079999");
    ASSERT_NE(last, std::string::npos);
    twice.replace(last, 10, "key0000000");
    MapResult refused = ReadStringMap(twice);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find(": the key \"key0000000\" appears twice"), std::string::npos) << refused.error;

    // The same duplicate, now on the writing side. There is no input to point into, so the whole
    // message is compared and carries no offset.
    map.back().first = "key0000000";
    WriteResult again = WriteStringMap(map);
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.error, "the key \"key0000000\" appears twice");
}
