/*
 * Builds inputs whose cost to a reader can be far out of proportion to their size, and one large
 * but ordinary file for comparison. The binary ones are written record by record and wrapped as
 * the single value of a dictionary, so that they get past the outer structure and reach the
 * reader's handling of values. The ordinary file goes through the program's own writer instead.
 */
#include "hostile_files.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/binary_format.h"

namespace hostile_files {
namespace {

const std::string kSystem = "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
const std::string kString = "System.String, " + kSystem;
const std::string kObject = "System.Object, " + kSystem;
const std::string kPair = "System.Collections.Generic.KeyValuePair`2[[" + kString + "],[" + kObject + "]]";

struct Bytes {
    std::string data;
    Bytes& U8(uint8_t v) { data.push_back(static_cast<char>(v)); return *this; }
    // Copies the number in the machine's own byte order, so the files come out right only on a
    // little-endian machine.
    Bytes& I32(int32_t v) { char raw[4]; std::memcpy(raw, &v, 4); data.append(raw, 4); return *this; }
    // The length goes first, seven bits at a time from the low end, with the high bit set while
    // more follow: 300 becomes 0xAC 0x02. An empty text is a single zero byte.
    Bytes& Text(const std::string& t) {
        for (size_t n = t.size();; n >>= 7) {
            U8(static_cast<uint8_t>((n & 0x7f) | (n > 0x7f ? 0x80 : 0)));
            if (n <= 0x7f) break;
        }
        data += t;
        return *this;
    }
};

// A dictionary with one entry "big" whose value is the record `value` (ids from 100 are free).
std::string DictionaryWith(const std::string& value) {
    const std::string dictionary = "System.Collections.Generic.Dictionary`2[[" + kString + "],[" + kObject + "]]";
    const std::string comparer = "System.Collections.Generic.GenericEqualityComparer`1[[" + kString + "]]";
    Bytes b;
    b.U8(0).I32(1).I32(-1).I32(1).I32(0);
    b.U8(4).I32(1).Text(dictionary).I32(4).Text("Version").Text("Comparer").Text("HashSize").Text("KeyValuePairs");
    b.U8(0).U8(3).U8(0).U8(3).U8(8).Text(comparer).U8(8).Text(kPair + "[]");
    b.I32(1).U8(9).I32(2).I32(3).U8(9).I32(3);
    b.U8(4).I32(2).Text(comparer).I32(0);
    b.U8(7).I32(3).U8(0).I32(1).I32(1).U8(3).Text(kPair);
    b.U8(4).I32(-4).Text(kPair).I32(2).Text("key").Text("value").U8(1).U8(2);
    b.U8(6).I32(5).Text("big");
    b.data += value;
    b.U8(11);
    return b.data;
}
}  // namespace

std::string SharedStringData(size_t stringBytes, int references) {
    Bytes array;
    array.U8(16).I32(100).I32(references);
    array.U8(6).I32(101).Text(std::string(stringBytes, 'x'));
    // Each reference costs five bytes but stands for the whole string, so 20000 of them to 100000
    // bytes turn about 200 KB into 2 GB if copied.
    for (int i = 1; i < references; ++i) array.U8(9).I32(101);
    return DictionaryWith(array.data);
}

std::string LongMemberNameData(size_t nameBytes, int objects) {
    Bytes array;
    array.U8(16).I32(100).I32(objects);
    array.U8(2).I32(101).Text("Slot").I32(1).Text(std::string(nameBytes, 'n')).U8(10);
    // Later objects name the first one's id instead of repeating the definition, so the long
    // member name appears once in the file. Ids run on from 101 and must stay unique.
    for (int i = 1; i < objects; ++i) array.U8(1).I32(101 + i).I32(101).U8(10);
    return DictionaryWith(array.data);
}

std::string NullRunData(int count) {
    Bytes array;
    // The size does not grow with the count, as one record stands for the entire run.
    array.U8(16).I32(100).I32(count).U8(14).I32(count);
    return DictionaryWith(array.data);
}

std::string ManyKeysData(int keys) {
    binary_format::StringMap map;
    for (int i = 0; i < keys; ++i) {
        // Ten characters and the terminator fit for counts up to seven digits, and even the
        // longest int leaves room.
        char key[16];
        std::snprintf(key, sizeof key, "key%07d", i);
        map.emplace_back(key, binary_format::Value::Int32(i));
    }
    return binary_format::WriteStringMap(map).bytes;
}

std::string DeeplyNestedSettings(int depth) {
    // The brackets balance, so depth is the only thing a reader can object to. A negative depth
    // would turn into a huge size.
    return "{\"ads\": {\"loadDelay\": " + std::string(static_cast<size_t>(depth), '[') +
           std::string(static_cast<size_t>(depth), ']') + "}}";
}

}  // namespace hostile_files
