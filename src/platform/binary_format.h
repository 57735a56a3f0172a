// Object graphs in the MS-NRBF record format, the binary form .NET's formatter reads and writes.
// The game keeps a string-keyed map of values in it; the reader takes any graph of the record
// kinds a .NET writer produces and refuses broken input with an error naming the byte offset.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace binary_format {

struct Node;

// One value of a graph: a primitive, a string, none, or an object or array node.
struct Value {
    enum class Kind {
        Null, Boolean, Byte, SByte, Char, Int16, UInt16, Int32, UInt32, Int64, UInt64,
        Single, Double, Decimal, DateTime, TimeSpan, String, Object, Array
    };
    Kind kind = Kind::Null;
    int64_t integer = 0;    // every integral kind, Char (a code point), DateTime and TimeSpan ticks;
                            // UInt64 keeps its bits
    double real = 0;        // Single and Double
    std::string text;       // String, and Decimal in its invariant text form
    std::shared_ptr<const Node> node;   // Object and Array

    static Value Null() { return {}; }
    static Value Int32(int32_t v) { Value x; x.kind = Kind::Int32; x.integer = v; return x; }
    static Value Int64(int64_t v) { Value x; x.kind = Kind::Int64; x.integer = v; return x; }
    static Value Boolean(bool v) { Value x; x.kind = Kind::Boolean; x.integer = v ? 1 : 0; return x; }
    static Value Double(double v) { Value x; x.kind = Kind::Double; x.real = v; return x; }
    static Value Single(float v) { Value x; x.kind = Kind::Single; x.real = v; return x; }
    static Value String(std::string v) { Value x; x.kind = Kind::String; x.text = std::move(v); return x; }

    bool IsPrimitive() const { return kind != Kind::Null && kind != Kind::String && kind != Kind::Object && kind != Kind::Array; }
};

// What every object of one class has in common: written once in a file, however many objects of
// the class follow, and shared by all their nodes. Arrays have one too, naming their element type.
struct NodeType {
    std::string name;        // class name, or the element type's name for arrays
    std::string library;     // empty for the system library
    std::vector<std::string> memberNames;   // objects only
};

// An object (its class, named members) or an array (element values, lengths).
struct Node {
    bool isArray = false;
    std::shared_ptr<const NodeType> type;
    std::vector<Value> values;              // members in order, or elements
    std::vector<int32_t> lengths;           // arrays only, one per rank
    size_t offset = 0;                      // where its record starts, for error lines

    const std::string& TypeName() const;
    const std::vector<std::string>& MemberNames() const;
    // The member of that name, or none.
    const Value* Member(const std::string& name) const;
};

// The kind's name as .NET writes it ("Int32", "String", …).
const char* KindName(Value::Kind kind);
// A short readable form of a value, for logs and tools: 25, "gold", null, Object(Name), Array[3].
std::string Describe(const Value& value);

// The string-keyed map the game stores, in the order of its entries.
using StringMap = std::vector<std::pair<std::string, Value>>;
const Value* Find(const StringMap& map, const std::string& key);
void Put(StringMap& map, const std::string& key, Value value);

struct ReadResult {
    bool ok = false;
    Value root;
    std::string error;   // "offset N: …" when !ok
};

// Reads one graph; the root value is the object the header names. However the graph is built, the
// reader holds no more than a fixed multiple of the file's size (plus a little): one string or
// class referenced many times is counted each time it is copied out, and a file that would need
// more is refused like a broken one.
ReadResult ReadGraph(std::string_view bytes);
constexpr size_t kReadBudgetFactor = 64;
constexpr size_t kReadBudgetBase = 4u << 20;

struct MapResult {
    bool ok = false;
    StringMap map;
    std::string error;
};
// Reads a graph whose root is a dictionary with string keys.
MapResult ReadStringMap(std::string_view bytes);

struct WriteResult {
    bool ok = false;
    std::string bytes;
    std::string error;
};
// Writes the map as .NET writes a Dictionary<string, object>; values may be none, strings or
// primitives (objects and arrays are refused, naming the key).
WriteResult WriteStringMap(const StringMap& map);

}  // namespace binary_format
