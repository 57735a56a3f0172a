// Reads MS-NRBF in two passes: records into a table of objects by id, then references resolved
// from the root. Every length is checked against the bytes that are left before anything is
// allocated for it, and everything the reader keeps is counted against a budget tied to the
// file's size: a string referenced twenty thousand times is twenty thousand copies, and the
// budget says no long before they would fill the machine. Objects of one class share its type.
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "engine/storage/nrbf_records.h"
#include "platform/text.h"

namespace binary_format {
namespace {
using namespace records;

constexpr size_t kMaxValues = 1u << 20;   // elements and members of one graph, null runs included
constexpr int kMaxDepth = 200;            // records written inside records
constexpr int kMaxChain = 2000;           // objects reached through references, one inside the next
constexpr int32_t kMaxRank = 32;

std::string Article(const std::string& noun) {
    // Goes by the first letter alone and only in lower case; an empty noun gets "a ".
    bool vowel = !noun.empty() && std::string("aeiou").find(noun[0]) != std::string::npos;
    return (vowel ? "an " : "a ") + noun;
}

struct Failure {
    size_t offset;
    std::string message;
};

// How a member or element is stored. The defaults describe one written as a record; the primitive
// code counts only for primitives and arrays of them.
struct MemberType {
    uint8_t binary = kObject;
    uint8_t primitive = 0;
};

// What a class record declared, kept under that record's id so later records can reuse it without
// repeating names and types. When typed is false, every member is read as a record.
struct ClassMeta {
    std::shared_ptr<const NodeType> type;
    std::vector<MemberType> types;
    bool typed = false;
};

// A reference in a member or element, filled in when the graph is resolved.
struct Pending {
    // The slot in the owner's values that waits for the object; the offset is where the reference
    // was written, for error messages.
    size_t index = 0;
    int32_t id = 0;
    size_t offset = 0;
};

// One record with an id. Its values are read in place, references left as none until resolved;
// an object or array is resolved once, into one node, and its values move there.
struct Entry {
    size_t offset = 0;
    bool isString = false;
    bool isArray = false;
    std::string text;
    std::shared_ptr<const NodeType> type;
    std::vector<int32_t> lengths;
    std::vector<Value> values;
    std::vector<Pending> references;
};

// What a map entry costs beyond the value it holds, for the budget.
constexpr size_t kTableEntryCost = 64;

class Reader {
public:
    explicit Reader(std::string_view data)
        : data_(data), budget_(kReadBudgetBase + kReadBudgetFactor * data.size()) {}

    // Reads the header, then records until the message end, and only then resolves from the root,
    // since a reference may name an object defined later in the stream. Bytes after the message
    // end are not looked at.
    Value Read() {
        size_t at = pos_;
        uint8_t first = U8("the record type");
        if (first != kSerializedStreamHeader) {
            std::string found = std::string(RecordName(first)) == "unknown record"
                                    ? "an unknown record type (" + std::to_string(first) + ")"
                                    : Article(RecordName(first)) + " record (" + std::to_string(first) + ")";
            Fail(at, "expected the serialisation header, found " + found);
        }
        int32_t rootId = I32("the root id");
        // Read only to step past it.
        I32("the header id");
        size_t versionAt = pos_;
        int32_t major = I32("the major version");
        int32_t minor = I32("the minor version");
        if (major != 1 || minor != 0) {
            Fail(versionAt, "format version " + std::to_string(major) + "." + std::to_string(minor) + ", expected 1.0");
        }
        for (;;) {
            if (pos_ >= data_.size()) Fail(pos_, "the data ends before the message-end record");
            size_t recordAt = pos_;
            uint8_t type = U8("the record type");
            if (type == kMessageEnd) break;
            if (type == kBinaryLibrary) {
                ReadLibrary();
                continue;
            }
            if (!IsObjectRecord(type)) Unexpected(type, recordAt, "at the top level");
            // Top-level records start at depth 0; each record written inside another adds one.
            ReadObjectRecord(type, recordAt, 0);
        }
        // The root id stands at offset 1, right after the header's type byte, so a root that was
        // never defined is reported there.
        return Resolve(rootId, 1, 0);
    }

private:
    // ---- bytes ----
    [[noreturn]] void Fail(size_t offset, std::string message) { throw Failure{offset, std::move(message)}; }

    void Need(size_t count, const char* what) {
        // The position does not pass the end, so the subtraction cannot wrap. Adding the count to
        // the position instead could overflow for a huge count.
        if (count > data_.size() - pos_) {
            Fail(pos_, std::string(what) + " needs " + std::to_string(count) + (count == 1 ? " byte, " : " bytes, ") +
                           std::to_string(data_.size() - pos_) + " are left");
        }
    }
    uint8_t U8(const char* what) {
        Need(1, what);
        return static_cast<uint8_t>(data_[pos_++]);
    }
    template <class T> T Fixed(const char* what) {
        Need(sizeof(T), what);
        T value;
        // Copied byte by byte because a value may start at any offset, aligned or not.
        std::memcpy(&value, data_.data() + pos_, sizeof(T));   // the format is little-endian, as we are
        pos_ += sizeof(T);
        return value;
    }
    int32_t I32(const char* what) { return Fixed<int32_t>(what); }

    int32_t Count(const char* what) {
        size_t at = pos_;
        int32_t n = I32(what);
        if (n < 0) Fail(at, std::string(what) + " is negative (" + std::to_string(n) + ")");
        return n;
    }

    // Reads a length in groups of seven bits, lowest first, where a set high bit means another
    // byte follows; then the text itself. The bytes AC 02 give 0x2C + (2 << 7) = 300.
    std::string Text(const char* what) {
        size_t at = pos_;
        uint32_t length = 0;
        for (int shift = 0;; shift += 7) {
            // Shifts 0, 7, 14, 21 and 28 cover five bytes; a sixth would shift by 35, past the
            // width of the length.
            if (shift > 28) Fail(at, std::string("the length of ") + what + " takes more than five bytes");
            uint8_t b = U8(what);
            length |= static_cast<uint32_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) break;
        }
        if (length > 0x7fffffffu) Fail(at, std::string("the length of ") + what + " is beyond 2^31");
        // Checked before the string is built, so a false length costs no allocation.
        Need(length, what);
        std::string text(data_.substr(pos_, length));
        pos_ += length;
        return text;
    }

    // Reads one inline value. Whole numbers, dates and characters land in integer, floats in real
    // and decimals in text. The code may have been read much earlier, so its offset comes from the
    // caller.
    Value Primitive(uint8_t code, size_t codeAt) {
        Value v;
        v.kind = KindOfPrimitive(code);
        switch (code) {
            case kBoolean: v.integer = U8("a boolean") ? 1 : 0; break;
            case kByte: v.integer = U8("a byte"); break;
            case kSByte: v.integer = static_cast<int8_t>(U8("a signed byte")); break;
            case kInt16: v.integer = Fixed<int16_t>("a 16-bit integer"); break;
            case kUInt16: v.integer = Fixed<uint16_t>("a 16-bit integer"); break;
            case kInt32: v.integer = Fixed<int32_t>("a 32-bit integer"); break;
            case kUInt32: v.integer = Fixed<uint32_t>("a 32-bit integer"); break;
            case kInt64: v.integer = Fixed<int64_t>("a 64-bit integer"); break;
            // Keeps the 64 bits as they are, so a value above 2^63 - 1 shows as negative: 2^64 - 1
            // is held as -1.
            case kUInt64: v.integer = static_cast<int64_t>(Fixed<uint64_t>("a 64-bit integer")); break;
            case kTimeSpan: v.integer = Fixed<int64_t>("a time span"); break;
            case kDateTime: v.integer = Fixed<int64_t>("a date"); break;
            case kSingle: v.real = Fixed<float>("a float"); break;
            case kDouble: v.real = Fixed<double>("a double"); break;
            case kDecimal: v.text = Text("a decimal"); break;
            case kChar: v.integer = Utf8Char(); break;
            default:
                Fail(codeAt, "primitive type " + std::to_string(code) + " is no inline value");
        }
        return v;
    }

    // Decodes one UTF-8 character to its code point. C3 A9: the lead C3 announces one more byte
    // and leaves 3, and (3 << 6) | 0x29 gives 233.
    int64_t Utf8Char() {
        size_t at = pos_;
        uint8_t lead = U8("a character");
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
        if (extra < 0) Fail(at, "a character is no UTF-8 sequence");
        // The mask shrinks with the length of the sequence: 0x1f, 0x0f and 0x07 for one, two and
        // three further bytes.
        int64_t code = extra == 0 ? lead : lead & (0x3f >> extra);
        for (int i = 0; i < extra; ++i) {
            uint8_t b = U8("a character");
            if ((b & 0xc0) != 0x80) Fail(at, "a character is no UTF-8 sequence");
            code = (code << 6) | (b & 0x3f);
        }
        return code;
    }

    // ---- records ----
    static bool IsObjectRecord(uint8_t type) {
        // These are the records that carry an id of their own and become entries in the table;
        // ReadObjectRecord has a case for each.
        switch (type) {
            case kClassWithId: case kSystemClassWithMembers: case kClassWithMembers:
            case kSystemClassWithMembersAndTypes: case kClassWithMembersAndTypes: case kBinaryObjectString:
            case kBinaryArray: case kArraySinglePrimitive: case kArraySingleObject: case kArraySingleString:
                return true;
            default: return false;
        }
    }

    [[noreturn]] void Unexpected(uint8_t type, size_t at, const char* where) {
        if (type == kMethodCall || type == kMethodReturn) Fail(at, Article(RecordName(type)) + " record is no stored data");
        // Filters out the codes above the last record type and those in the gap before
        // kMethodCall, so the message below is left for known records in the wrong place.
        if (type > kMethodReturn || (type > kArraySingleString && type < kMethodCall)) {
            Fail(at, "unknown record type " + std::to_string(type));
        }
        Fail(at, Article(RecordName(type)) + " record cannot stand " + where);
    }

    void ReadLibrary() {
        size_t at = pos_;
        int32_t id = I32("the library id");
        std::string name = Text("the library name");
        // emplace leaves the first definition in place and reports the clash, so a repeated id
        // cannot rename a library that classes already use.
        if (!libraries_.emplace(id, name).second) Fail(at, "library id " + std::to_string(id) + " is defined twice");
    }

    std::string LibraryName(size_t at, int32_t id) {
        // Libraries are stored as the stream is read, so one that is defined further on does not
        // count.
        auto it = libraries_.find(id);
        if (it == libraries_.end()) Fail(at, "library id " + std::to_string(id) + " is not defined before its use");
        return it->second;
    }

    // Opens the table entry for an id. Strings, objects and arrays share one set of ids, so a
    // string and an array with the same number also clash.
    Entry& Define(int32_t id, size_t at) {
        // Charged before the insert, so the table itself cannot grow past the budget.
        Charge(1, sizeof(Entry) + kTableEntryCost, at);
        auto [it, fresh] = entries_.try_emplace(id);
        if (!fresh) {
            Fail(at, "object id " + std::to_string(id) + " is defined twice (first at offset " +
                         std::to_string(it->second.offset) + ")");
        }
        it->second.offset = at;
        return it->second;
    }

    void Spend(size_t count, size_t at) {
        // values_ stays at or below kMaxValues, so the subtraction cannot wrap. With 1,048,570
        // values counted, 6 more pass and 7 are refused.
        if (count > kMaxValues - values_) {
            Fail(at, "the graph holds more than " + std::to_string(kMaxValues) + " values");
        }
        values_ += count;
        Charge(count, sizeof(Value), at);
    }

    // Counts memory the graph is about to take; refuses the file before it takes more than its
    // budget.
    void Charge(size_t count, size_t each, size_t at) {
        // Dividing avoids the overflow that count * each could have. With 100 bytes left and 24
        // each, 100 / 24 = 4, so a count of 5 is refused. `each` must not be zero.
        if (count > (budget_ - used_) / each) {
            Fail(at, "the graph would take more than " + std::to_string(budget_) + " bytes of memory, " +
                         std::to_string(kReadBudgetFactor) + " times the file's size and more");
        }
        used_ += count * each;
    }

    // Reads what follows a type code, which depends on the code: a primitive code, a class name, a
    // class name with its library id, or nothing.
    MemberType ReadAdditionalInfo(uint8_t binary, size_t at) {
        MemberType t;
        t.binary = binary;
        switch (binary) {
            case kPrimitive:
            case kPrimitiveArray: {
                size_t codeAt = pos_;
                t.primitive = U8("a primitive type");
                // Refused here, at the declaration, rather than at the first value, so the offset
                // points to the wrong code even if no value follows.
                if (KindOfPrimitive(t.primitive) == Value::Kind::Null) {
                    Fail(codeAt, "primitive type " + std::to_string(t.primitive) + " is not one of the format's");
                }
                break;
            }
            // Class names are read only to move past them; the record that holds the value says
            // what it is.
            case kSystemClass: Text("a class name"); break;
            case kClass:
                Text("a class name");
                I32("a library id");
                break;
            case kString: case kObject: case kObjectArray: case kStringArray: break;
            default: Fail(at, "member type " + std::to_string(binary) + " is not one of the format's");
        }
        return t;
    }

    // Reads the rest of a record whose type byte stood at `at`, files it in the table and returns
    // its id. Members and elements can hold records in turn, so this and ReadValueRecord call each
    // other; the depth limit bounds that recursion.
    int32_t ReadObjectRecord(uint8_t type, size_t at, int depth) {
        if (depth > kMaxDepth) Fail(at, "records nest deeper than " + std::to_string(kMaxDepth));
        switch (type) {
            case kBinaryObjectString: {
                int32_t id = I32("the string id");
                std::string text = Text("a string");
                Entry& e = Define(id, at);
                Charge(text.size(), 1, at);
                e.isString = true;
                e.text = std::move(text);
                return id;
            }
            case kClassWithId: {
                int32_t id = I32("the object id");
                size_t metaAt = pos_;
                int32_t metaId = I32("the class id");
                auto it = classes_.find(metaId);
                if (it == classes_.end()) {
                    Fail(metaAt, "class id " + std::to_string(metaId) + " names no class defined before");
                }
                // Stays valid while nested records define more classes, because an unordered_map
                // does not move its elements when it grows.
                const ClassMeta& meta = it->second;
                // The object gets its own id, while the type pointer is shared with the record
                // that defined the class.
                Entry& e = Define(id, at);
                e.type = meta.type;
                ReadMembers(e, meta, depth);
                return id;
            }
            case kSystemClassWithMembers:
            case kClassWithMembers:
            case kSystemClassWithMembersAndTypes:
            case kClassWithMembersAndTypes: {
                ClassMeta meta;
                NodeType shape;
                int32_t id = I32("the object id");
                shape.name = Text("the class name");
                size_t countAt = pos_;
                int32_t count = Count("the member count");
                // Each name takes at least its length byte, so a count above the bytes left cannot
                // be true and is refused before the loop starts.
                if (static_cast<size_t>(count) > data_.size() - pos_) {
                    Fail(countAt, "a member count of " + std::to_string(count) + " cannot fit in the " +
                                      std::to_string(data_.size() - pos_) + " bytes left");
                }
                for (int32_t i = 0; i < count; ++i) shape.memberNames.push_back(Text("a member name"));
                meta.typed = type == kSystemClassWithMembersAndTypes || type == kClassWithMembersAndTypes;
                // Without declared types the defaults stay, and each member is read as a record.
                meta.types.assign(static_cast<size_t>(count), MemberType{});
                if (meta.typed) {
                    std::vector<uint8_t> binaries;
                    for (int32_t i = 0; i < count; ++i) binaries.push_back(U8("a member type"));
                    // The codes of all members come first and their details after, in the same
                    // order. For a primitive, a string and a primitive that is three codes, then
                    // two primitive codes, since a string has no detail.
                    for (int32_t i = 0; i < count; ++i) meta.types[i] = ReadAdditionalInfo(binaries[i], pos_);
                }
                if (type == kClassWithMembers || type == kClassWithMembersAndTypes) {
                    // Saved before the id is read, so an error points at the id and not past it.
                    size_t libraryAt = pos_;
                    shape.library = LibraryName(libraryAt, I32("the library id"));
                }
                // Has to come before the assignment below, which would overwrite the earlier class
                // without a word.
                if (classes_.count(id)) Fail(at, "class id " + std::to_string(id) + " is defined twice");
                meta.type = std::make_shared<const NodeType>(std::move(shape));
                // Stored before the members are read, because a member can hold another object of
                // this same class that refers to it by id. From here on `meta` is moved from, so
                // the stored copy is used.
                const ClassMeta& stored = classes_[id] = std::move(meta);
                Entry& e = Define(id, at);
                e.type = stored.type;
                ReadMembers(e, stored, depth);
                return id;
            }
            case kArraySinglePrimitive: {
                int32_t id = I32("the array id");
                size_t lengthAt = pos_;
                int32_t length = Count("the array length");
                size_t codeAt = pos_;
                uint8_t code = U8("the element type");
                if (KindOfPrimitive(code) == Value::Kind::Null) {
                    Fail(codeAt, "primitive type " + std::to_string(code) + " is not one of the format's");
                }
                Entry& e = NewArray(id, at, {length}, KindName(KindOfPrimitive(code)));
                // The length's own offset goes along, so a length that cannot be true is reported
                // where it was written.
                ReadPrimitiveElements(e, code, static_cast<size_t>(length), lengthAt);
                return id;
            }
            case kArraySingleObject:
            case kArraySingleString: {
                int32_t id = I32("the array id");
                size_t lengthAt = pos_;
                int32_t length = Count("the array length");
                Entry& e = NewArray(id, at, {length}, type == kArraySingleString ? "String" : "Object");
                ReadRecordElements(e, static_cast<size_t>(length), lengthAt, depth);
                return id;
            }
            case kBinaryArray: {
                int32_t id = I32("the array id");
                size_t kindAt = pos_;
                uint8_t arrayKind = U8("the array kind");
                if (arrayKind > 5) Fail(kindAt, "array kind " + std::to_string(arrayKind) + " is not one of the format's");
                size_t rankAt = pos_;
                int32_t rank = I32("the array rank");
                if (rank < 1 || rank > kMaxRank) Fail(rankAt, "an array rank of " + std::to_string(rank) + " is impossible");
                std::vector<int32_t> lengths;
                size_t total = 1;
                size_t lengthsAt = pos_;
                for (int32_t i = 0; i < rank; ++i) {
                    int32_t n = Count("an array length");
                    lengths.push_back(n);
                    // Lengths 3 and 4 give 12 elements. Once the product passes kMaxValues it is
                    // held, so 2,000,000 by 0 stays at 2,000,000 and is refused by the element
                    // readers.
                    total = total > kMaxValues ? total : total * static_cast<size_t>(n);
                }
                if (arrayKind >= 3) {
                    // Kinds from 3 up carry one lower bound for each dimension; they are read to
                    // step past them and are not kept.
                    for (int32_t i = 0; i < rank; ++i) I32("a lower bound");
                }
                uint8_t binary = U8("the element type");
                // The type code has just been read, so its offset is one back.
                MemberType element = ReadAdditionalInfo(binary, pos_ - 1);
                // Only primitives and strings get a name of their own; arrays of classes or of
                // arrays all go by "Object".
                std::string elementName = element.binary == kPrimitive ? KindName(KindOfPrimitive(element.primitive))
                                          : element.binary == kString ? "String" : "Object";
                Entry& e = NewArray(id, at, lengths, elementName);
                if (element.binary == kPrimitive) ReadPrimitiveElements(e, element.primitive, total, lengthsAt);
                else ReadRecordElements(e, total, lengthsAt, depth);
                return id;
            }
            default: Unexpected(type, at, "here");
        }
    }

    // Makes the entry for an array, with a type of its own. Unlike the type of a class it is not
    // shared, so each array is charged for one.
    Entry& NewArray(int32_t id, size_t at, std::vector<int32_t> lengths, std::string elementName) {
        Entry& e = Define(id, at);
        Charge(1, sizeof(NodeType) + elementName.size(), at);
        Charge(lengths.size(), sizeof(int32_t), at);
        e.isArray = true;
        e.type = std::make_shared<const NodeType>(NodeType{std::move(elementName), {}, {}});
        e.lengths = std::move(lengths);
        return e;
    }

    // `e` stays where it is while nested records add to the table: the table's entries never move.
    void ReadMembers(Entry& e, const ClassMeta& meta, int depth) {
        // The names decide how many values are read. They are paid for before the reserve, so a
        // class with many members, repeated often, runs into the limits first.
        size_t count = meta.type->memberNames.size();
        Spend(count, pos_);
        e.values.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            // A declared primitive stands inline with no record type before it; reading it as a
            // record would take its first byte for a type.
            if (meta.typed && meta.types[i].binary == kPrimitive) {
                e.values.push_back(Primitive(meta.types[i].primitive, pos_));
            } else {
                // The null pointer forbids runs of nulls here, so each call adds exactly one value
                // and values stay in step with member names.
                ReadValueRecord(e, depth, nullptr);
            }
        }
    }

    void ReadPrimitiveElements(Entry& e, uint8_t code, size_t count, size_t lengthAt) {
        size_t width = 0;
        switch (code) {
            case kBoolean: case kByte: case kSByte: width = 1; break;
            case kInt16: case kUInt16: width = 2; break;
            case kInt32: case kUInt32: case kSingle: width = 4; break;
            case kInt64: case kUInt64: case kDouble: case kTimeSpan: case kDateTime: width = 8; break;
            default: width = 1; break;   // characters and decimals take at least a byte each
        }
        // With 3,999 bytes left and 4 bytes each, 3999 / 4 = 999, so 1,000 integers are refused
        // before any memory is reserved.
        if (count > (data_.size() - pos_) / width) {
            Fail(lengthAt, "an array of " + std::to_string(count) + " elements cannot fit in the " +
                               std::to_string(data_.size() - pos_) + " bytes left");
        }
        Spend(count, lengthAt);
        e.values.reserve(count);
        for (size_t i = 0; i < count; ++i) e.values.push_back(Primitive(code, pos_));
    }

    void ReadRecordElements(Entry& e, size_t count, size_t lengthAt, int depth) {
        Spend(count, lengthAt);
        // A record takes at least one byte, so the bytes left bound the elements written singly. A
        // run of nulls can stand for more, and then the vector grows later.
        e.values.reserve(std::min(count, data_.size() - pos_));
        while (e.values.size() < count) {
            size_t at = pos_;
            size_t nulls = 0;
            ReadValueRecord(e, depth, &nulls);
            // Zero means the call added a value itself, so there is no run to fill in.
            if (nulls == 0) continue;
            // In an array of 10 with 4 elements read, a run of 6 fills it and ends the loop, while
            // a run of 7 is refused.
            if (nulls > count - e.values.size()) {
                Fail(at, "a run of " + std::to_string(nulls) + " nulls overruns the array's " +
                             std::to_string(count - e.values.size()) + " remaining elements");
            }
            e.values.resize(e.values.size() + nulls);
        }
    }

    // A member or element written as a record, added to `e`: a value, none, or a reference to
    // resolve later. A run of nulls is only counted in `nulls` (where runs are allowed at all).
    void ReadValueRecord(Entry& e, int depth, size_t* nulls) {
        // Loops only because library records may stand before the value; each is stored and the
        // next type byte is read.
        for (;;) {
            size_t at = pos_;
            uint8_t type = U8("a value record");
            switch (type) {
                case kBinaryLibrary: ReadLibrary(); continue;
                case kObjectNull: e.values.emplace_back(); return;
                case kObjectNullMultiple256:
                case kObjectNullMultiple: {
                    // No pointer means the caller wants exactly one value, as a class member does.
                    if (!nulls) Unexpected(type, at, "for a class member");
                    size_t n = type == kObjectNullMultiple256 ? U8("a null count") : static_cast<size_t>(Count("a null count"));
                    // The caller takes zero to mean that a value was added, so an empty run must
                    // not get through.
                    if (n == 0) Fail(at, "a run of zero nulls");
                    *nulls = n;
                    return;
                }
                case kMemberReference: {
                    int32_t id = I32("a referenced id");
                    AddReference(e, id, at);
                    return;
                }
                case kMemberPrimitiveTyped: {
                    size_t codeAt = pos_;
                    e.values.push_back(Primitive(U8("a primitive type"), codeAt));
                    return;
                }
                default: {
                    if (!IsObjectRecord(type)) Unexpected(type, at, "where a value belongs");
                    int32_t id = ReadObjectRecord(type, at, depth + 1);
                    // A nested record is already in the table by now, so it is treated like a
                    // reference to its id, and both forms are resolved by the same code.
                    AddReference(e, id, at);
                    return;
                }
            }
        }
    }

    void AddReference(Entry& e, int32_t id, size_t at) {
        Charge(1, sizeof(Pending), at);
        // The index is taken before the placeholder is added: with three values present it is 3,
        // the slot that the next line creates.
        e.references.push_back({e.values.size(), id, at});
        e.values.emplace_back();
    }

    // ---- resolving ----
    Value Resolve(int32_t id, size_t offset, int depth) {
        auto it = entries_.find(id);
        if (it == entries_.end()) {
            Fail(offset, "object id " + std::to_string(id) + " is referenced but never defined");
        }
        Entry& e = it->second;
        if (e.isString) {
            // Each reference makes another copy of the text, so each is charged again, on top of
            // the charge when the string was read.
            Charge(e.text.size(), 1, offset);
            return Value::String(e.text);
        }
        Value v;
        v.kind = e.isArray ? Value::Kind::Array : Value::Kind::Object;
        // Has to come before the steps below: a first visit moves the values out of the entry, so
        // a second one would find it empty.
        if (auto done = resolved_.find(id); done != resolved_.end()) {
            v.node = done->second;
            return v;
        }
        // Tested after the lookup, because an object that is already resolved adds no recursion.
        if (depth > kMaxChain) Fail(offset, "references nest deeper than " + std::to_string(kMaxChain));
        // The set holds the objects on the current path from the root. If 5 refers to 7 and 7 back
        // to 5, the second visit to 5 finds its id here; without this the recursion would go on to
        // the depth limit.
        if (!inProgress_.insert(id).second) {
            Fail(offset, "object id " + std::to_string(id) + " refers back to itself through its members");
        }
        // Two table entries, one in inProgress_ and one in resolved_.
        Charge(1, sizeof(Node) + 2 * kTableEntryCost, offset);
        auto node = std::make_shared<Node>();
        node->isArray = e.isArray;
        node->type = e.type;
        node->lengths = std::move(e.lengths);
        node->offset = e.offset;
        // Moving keeps the order, so the indexes in the pending references still fit. The values
        // were paid for when they were read and are not charged again.
        node->values = std::move(e.values);
        for (const Pending& reference : e.references) {
            node->values[reference.index] = Resolve(reference.id, reference.offset, depth + 1);
        }
        e.references = {};
        // Taken off the path once its members are done, so that another object may refer to it
        // without looking like a cycle.
        inProgress_.erase(id);
        resolved_[id] = node;
        v.node = node;
        return v;
    }

    std::string_view data_;
    size_t pos_ = 0;
    size_t values_ = 0;
    size_t budget_;
    // Only grows: memory freed during resolving is not given back to the budget.
    size_t used_ = 0;
    std::unordered_map<int32_t, std::string> libraries_;
    std::unordered_map<int32_t, ClassMeta> classes_;
    // Entry references are held across nested reads, so this must stay a container that does not
    // move its elements.
    std::unordered_map<int32_t, Entry> entries_;
    std::unordered_map<int32_t, std::shared_ptr<const Node>> resolved_;
    std::unordered_set<int32_t> inProgress_;
};

}  // namespace

// The boundary for the reader's own failures: a Failure or a failed allocation becomes an error
// line with an offset, and ok stays false.
ReadResult ReadGraph(std::string_view bytes) {
    ReadResult result;
    try {
        result.root = Reader(bytes).Read();
        result.ok = true;
    } catch (const Failure& f) {
        result.error = "offset " + std::to_string(f.offset) + ": " + f.message;
    } catch (const std::bad_alloc&) {
        result.error = "offset 0: out of memory while reading";
    }
    return result;
}

// Reads the graph, checks that the root is a dictionary and copies its pairs out in the order they
// are stored. An error in the graph itself is passed on unchanged.
MapResult ReadStringMap(std::string_view bytes) {
    MapResult result;
    ReadResult graph = ReadGraph(bytes);
    if (!graph.ok) {
        result.error = graph.error;
        return result;
    }
    const Value& root = graph.root;
    // Sets the error and returns a copy of the result, so a check can end in one statement. ok is
    // still false then, but the map may hold the pairs taken before the bad one.
    auto fail = [&](size_t offset, const std::string& message) {
        result.error = "offset " + std::to_string(offset) + ": " + message;
        return result;
    };
    // With position 0, rfind can match only at the start, so this is a prefix test and the rest of
    // the class name is free. The kind is checked first because only then is there a node to ask.
    if (root.kind != Value::Kind::Object || root.node->TypeName().rfind(kDictionaryPrefix, 0) != 0) {
        std::string what = root.kind == Value::Kind::Object ? "an object of class " + QuoteForLine(root.node->TypeName())
                                                             : std::string("a value of kind ") + KindName(root.kind);
        // A root such as a string has no node and so no offset of its own; 0 stands in.
        return fail(root.node ? root.node->offset : 0, "the root is " + what + ", not a dictionary with string keys");
    }
    const Value* pairs = root.node->Member("KeyValuePairs");
    if (!pairs || pairs->kind == Value::Kind::Null) {
        result.ok = true;   // an empty dictionary carries no pairs at all
        return result;
    }
    if (pairs->kind != Value::Kind::Array) return fail(root.node->offset, "the dictionary's pairs are no array");
    std::unordered_set<std::string_view> keys;
    keys.reserve(pairs->node->values.size());
    result.map.reserve(pairs->node->values.size());
    for (const Value& pair : pairs->node->values) {
        if (pair.kind != Value::Kind::Object) return fail(pairs->node->offset, "an entry of the dictionary is no key-value pair");
        const Value* key = pair.node->Member("key");
        const Value* value = pair.node->Member("value");
        // A null pointer means the class has no such member. A value that is present but null
        // passes and goes into the map as it is.
        if (!key || !value) return fail(pair.node->offset, "a key-value pair lacks its key or value");
        if (key->kind != Value::Kind::String) return fail(pair.node->offset, "a key of the dictionary is no string");
        // The views point into the graph, which outlives the set.
        if (!keys.insert(key->text).second) {
            return fail(pair.node->offset, "the key " + QuoteForLine(key->text) + " appears twice");
        }
        // The key is copied and so is the value; a value that is an object or array shares its
        // node, which therefore outlives the local graph.
        result.map.emplace_back(key->text, *value);
    }
    result.ok = true;
    return result;
}

}  // namespace binary_format
