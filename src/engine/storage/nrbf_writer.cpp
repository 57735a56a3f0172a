// Writes the game's map the way .NET writes a Dictionary<string, object>: the dictionary with its
// version, comparer, hash size and pairs, the comparer, then the array of key-value pairs, the
// first pair carrying the pair class's member list and the others pointing back to it.
#include <cstring>
#include <unordered_set>

#include "engine/storage/nrbf_records.h"
#include "platform/text.h"

namespace binary_format {
namespace {
using namespace records;

// These strings are built from one another at start-up, in the order they stand here, so the parts
// must stay above the names that use them.
const std::string kStringType = std::string("System.String, ") + kSystemLibrary;
const std::string kObjectType = std::string("System.Object, ") + kSystemLibrary;
const std::string kDictionaryType =
    "System.Collections.Generic.Dictionary`2[[" + kStringType + "],[" + kObjectType + "]]";
const std::string kComparerType = "System.Collections.Generic.GenericEqualityComparer`1[[" + kStringType + "]]";
const std::string kPairType = "System.Collections.Generic.KeyValuePair`2[[" + kStringType + "],[" + kObjectType + "]]";

// An append-only buffer: nothing is patched afterwards, so counts and ids must be known before
// they are written.
class Out {
public:
    void U8(uint8_t v) { bytes.push_back(static_cast<char>(v)); }
    // The type of the argument decides how many bytes go out, hence the casts at the callers. The
    // bytes are copied in the machine's own order, and the format wants the lowest first.
    template <class T> void Fixed(T v) {
        char raw[sizeof(T)];
        std::memcpy(raw, &v, sizeof(T));
        bytes.append(raw, sizeof(T));
    }
    void I32(int32_t v) { Fixed(v); }
    // The byte length goes first, seven bits at a time from the low end, with the high bit set
    // while more follow: 300 becomes AC 02. The loop tests at its end so that an empty text still
    // writes its one zero byte.
    void Text(const std::string& text) {
        uint32_t length = static_cast<uint32_t>(text.size());
        do {
            uint8_t b = length & 0x7f;
            length >>= 7;
            U8(length ? (b | 0x80) : b);
        } while (length);
        bytes += text;
    }
    // A Char is written as bare UTF-8 with no length, since the lead byte tells how many bytes
    // follow: 0xE9 becomes C3 A9.
    void Utf8(int64_t code) {
        uint32_t c = static_cast<uint32_t>(code);
        if (c < 0x80) {
            U8(static_cast<uint8_t>(c));
        } else if (c < 0x800) {
            U8(static_cast<uint8_t>(0xc0 | (c >> 6)));
            U8(static_cast<uint8_t>(0x80 | (c & 0x3f)));
        } else if (c < 0x10000) {
            U8(static_cast<uint8_t>(0xe0 | (c >> 12)));
            U8(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3f)));
            U8(static_cast<uint8_t>(0x80 | (c & 0x3f)));
        } else {
            U8(static_cast<uint8_t>(0xf0 | ((c >> 18) & 0x07)));
            U8(static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3f)));
            U8(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3f)));
            U8(static_cast<uint8_t>(0x80 | (c & 0x3f)));
        }
    }
    // Writes only the payload; the caller must have put the primitive code before it. Kinds that
    // are no primitive write nothing.
    void Primitive(const Value& v) {
        switch (v.kind) {
            case Value::Kind::Boolean: case Value::Kind::Byte: case Value::Kind::SByte:
                U8(static_cast<uint8_t>(v.integer));
                break;
            // Signed and unsigned kinds of one width share a case because their bits are the same:
            // -2 as Int16 goes out as FE FF.
            case Value::Kind::Int16: case Value::Kind::UInt16: Fixed(static_cast<uint16_t>(v.integer)); break;
            case Value::Kind::Int32: case Value::Kind::UInt32: Fixed(static_cast<uint32_t>(v.integer)); break;
            case Value::Kind::Int64: case Value::Kind::UInt64: case Value::Kind::DateTime: case Value::Kind::TimeSpan:
                Fixed(static_cast<uint64_t>(v.integer));
                break;
            case Value::Kind::Single: Fixed(static_cast<float>(v.real)); break;
            case Value::Kind::Double: Fixed(v.real); break;
            case Value::Kind::Decimal: Text(v.text); break;
            case Value::Kind::Char: Utf8(v.integer); break;
            default: break;
        }
    }
    std::string bytes;
};

// The bucket count .NET's dictionary has grown to for this many entries, which its reader
// takes as the starting size; any size would read back, this one matches its own files.
int32_t HashSizeFor(size_t count) {
    // An empty map has no buckets at all; the growth below would give it 3.
    if (count == 0) return 0;
    auto isPrime = [](int64_t n) {
        if (n < 2) return false;
        for (int64_t d = 2; d * d <= n; ++d) {
            if (n % d == 0) return false;
        }
        return true;
    };
    // Must stay ascending, as the first entry that is large enough is taken.
    static const int32_t kPrimes[] = {3, 7, 11, 17, 23, 29, 37, 47, 59, 71, 89, 107, 131, 163, 197, 239, 293, 353,
                                      431, 521, 631, 761, 919, 1103, 1327, 1597, 1931, 2333, 2801, 3371, 4049, 4861,
                                      5839, 7013, 8419, 10103, 12143, 14591, 17519, 21023, 25229, 30293, 36353, 43627,
                                      52361, 62851, 75431, 90523, 108631, 130363, 156437, 187751, 225307, 270371,
                                      324449, 389357, 467237, 560689, 672827, 807403, 968897, 1162687, 1395263,
                                      1674319, 2009191, 2411033, 2893249, 3471899, 4166287, 4999559, 5999471, 7199369};
    auto getPrime = [&](int64_t min) -> int64_t {
        for (int32_t p : kPrimes) {
            if (p >= min) return p;
        }
        // Past the table, odd numbers are tried in turn. Primes one above a multiple of 101 are
        // skipped, as .NET's own search does.
        for (int64_t n = min | 1; n < 0x7fffffff; n += 2) {
            if (isPrime(n) && (n - 1) % 101 != 0) return n;
        }
        return min;
    };
    // Each step takes the first prime not below twice the last size: 3, 7, 17, 37, 89. So 3
    // entries stay at 3 and 20 entries end at 37.
    int64_t size = 3;
    while (size < static_cast<int64_t>(count)) size = getPrime(2 * size);
    return static_cast<int32_t>(size);
}
}  // namespace

// The whole map is checked before the first byte is written, so a refused map yields an error and
// no partial output; ok is set only once the stream is complete.
WriteResult WriteStringMap(const StringMap& map) {
    WriteResult result;
    // The views point into the map's own keys, which stay put for the length of the call.
    std::unordered_set<std::string_view> keys;
    keys.reserve(map.size());
    for (const auto& [key, value] : map) {
        if (value.kind == Value::Kind::Object || value.kind == Value::Kind::Array) {
            result.error = "the value under " + QuoteForLine(key) + " is " + Describe(value) +
                           "; only none, strings and primitives can be written";
            return result;
        }
        if (!keys.insert(key).second) {
            result.error = "the key " + QuoteForLine(key) + " appears twice";
            return result;
        }
    }

    Out out;
    // The references to ids 2 and 3 are written before the records that carry those ids. Entries
    // are numbered from 4 on.
    constexpr int32_t kDictionaryId = 1, kComparerId = 2, kPairsId = 3;
    out.U8(kSerializedStreamHeader);
    out.I32(kDictionaryId);
    out.I32(-1);
    out.I32(1);
    out.I32(0);

    // The member count, name, type, type detail, value and the array record itself all hang on
    // this flag and must agree, or a reader loses its place.
    const bool hasPairs = !map.empty();
    out.U8(kSystemClassWithMembersAndTypes);
    out.I32(kDictionaryId);
    out.Text(kDictionaryType);
    out.I32(hasPairs ? 4 : 3);
    out.Text("Version");
    out.Text("Comparer");
    out.Text("HashSize");
    if (hasPairs) out.Text("KeyValuePairs");
    out.U8(kPrimitive);
    out.U8(kSystemClass);
    out.U8(kPrimitive);
    if (hasPairs) out.U8(kSystemClass);
    // The details follow in member order: a primitive code for each primitive, a class name for
    // each system class.
    out.U8(kInt32);
    out.Text(kComparerType);
    out.U8(kInt32);
    if (hasPairs) out.Text(kPairType + "[]");
    out.I32(static_cast<int32_t>(map.size()));   // the version counts changes; one per entry added
    out.U8(kMemberReference);
    out.I32(kComparerId);
    out.I32(HashSizeFor(map.size()));
    if (hasPairs) {
        out.U8(kMemberReference);
        out.I32(kPairsId);
    }

    out.U8(kSystemClassWithMembersAndTypes);
    out.I32(kComparerId);
    out.Text(kComparerType);
    // The comparer has no members, so no names, types or values follow.
    out.I32(0);

    if (hasPairs) {
        out.U8(kBinaryArray);
        out.I32(kPairsId);
        out.U8(0);   // a single-dimensional array
        out.I32(1);
        out.I32(static_cast<int32_t>(map.size()));
        out.U8(kSystemClass);
        // The element type, without the brackets that the member's type carries above.
        out.Text(kPairType);

        int32_t next = kPairsId + 1;
        int32_t pairClassId = 0;
        for (const auto& [key, value] : map) {
            int32_t pairId = -(next++);   // pairs are values, not objects: .NET gives them negative ids
            // Ids start at 4, so 0 can mean that no pair has been written yet. Two entries with
            // string values get pair -4, key 5, value 6, then pair -7, key 8, value 9; a null or
            // primitive value takes no id.
            if (pairClassId == 0) {
                pairClassId = pairId;
                out.U8(kSystemClassWithMembersAndTypes);
                out.I32(pairId);
                out.Text(kPairType);
                out.I32(2);
                out.Text("key");
                out.Text("value");
                out.U8(kString);
                out.U8(kObject);
            } else {
                out.U8(kClassWithId);
                out.I32(pairId);
                out.I32(pairClassId);
            }
            out.U8(kBinaryObjectString);
            out.I32(next++);
            out.Text(key);
            // The value member is declared as a plain object, so each value needs a record saying
            // what it is, unlike Version and HashSize, which are bare numbers.
            if (value.kind == Value::Kind::Null) {
                out.U8(kObjectNull);
            } else if (value.kind == Value::Kind::String) {
                out.U8(kBinaryObjectString);
                out.I32(next++);
                out.Text(value.text);
            } else {
                out.U8(kMemberPrimitiveTyped);
                // The code is never 0 here: objects and arrays were refused above, and null and
                // strings have branches of their own.
                out.U8(PrimitiveOfKind(value.kind));
                out.Primitive(value);
            }
        }
    }
    out.U8(kMessageEnd);
    result.ok = true;
    result.bytes = std::move(out.bytes);
    return result;
}

}  // namespace binary_format
