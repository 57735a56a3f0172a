/*
 * Gives value kinds, values and format codes their names and text, and looks things up in object
 * nodes and string maps. The two primitive conversions share one table: the reverse direction
 * searches the forward one, so a code is added in one place. A string map is a plain list of pairs
 * that is scanned from the front, keeping the order in which keys were first put. Lookups hand
 * back pointers into the node or map itself, or null when the name is absent.
 */
#include "engine/storage/nrbf_records.h"
#include "platform/text.h"

namespace binary_format {

// The switch has no default, so a kind outside the listed ones falls through to the question mark.
const char* KindName(Value::Kind kind) {
    switch (kind) {
        case Value::Kind::Null: return "Null";
        case Value::Kind::Boolean: return "Boolean";
        case Value::Kind::Byte: return "Byte";
        case Value::Kind::SByte: return "SByte";
        case Value::Kind::Char: return "Char";
        case Value::Kind::Int16: return "Int16";
        case Value::Kind::UInt16: return "UInt16";
        case Value::Kind::Int32: return "Int32";
        case Value::Kind::UInt32: return "UInt32";
        case Value::Kind::Int64: return "Int64";
        case Value::Kind::UInt64: return "UInt64";
        case Value::Kind::Single: return "Single";
        case Value::Kind::Double: return "Double";
        case Value::Kind::Decimal: return "Decimal";
        case Value::Kind::DateTime: return "DateTime";
        case Value::Kind::TimeSpan: return "TimeSpan";
        case Value::Kind::String: return "String";
        case Value::Kind::Object: return "Object";
        case Value::Kind::Array: return "Array";
    }
    return "?";
}

// Kinds without a case of their own print their integer as it is stored: a Char holding 65 gives
// 65, not A, and dates and time spans come out as bare numbers.
std::string Describe(const Value& v) {
    switch (v.kind) {
        case Value::Kind::Null: return "null";
        case Value::Kind::Boolean: return v.integer ? "true" : "false";
        // The integer field is signed, so the upper half of the unsigned range is stored as
        // negative numbers; without the cast a stored -1 would not print as 18446744073709551615.
        case Value::Kind::UInt64: return std::to_string(static_cast<uint64_t>(v.integer));
        case Value::Kind::Single: return FloatToText(static_cast<float>(v.real));
        case Value::Kind::Double: return DoubleToText(v.real);
        case Value::Kind::Decimal: return EscapeForLine(v.text, 200);   // a damaged file may hold any bytes there
        case Value::Kind::String: return QuoteForLine(v.text, 1024);
        // A missing node is tolerated here and in the array case, giving Object() and Array[0].
        case Value::Kind::Object: return "Object(" + EscapeForLine(v.node ? v.node->TypeName() : std::string(), 200) + ")";
        case Value::Kind::Array: return "Array[" + std::to_string(v.node ? v.node->values.size() : 0) + "]";
        default: return std::to_string(v.integer);
    }
}

// The result is a reference, so a node without a type needs an empty string that outlives the
// call; the static one is shared by all such nodes.
const std::string& Node::TypeName() const {
    static const std::string none;
    return type ? type->name : none;
}

const std::vector<std::string>& Node::MemberNames() const {
    static const std::vector<std::string> none;
    return type ? type->memberNames : none;
}

// Names and values are matched by position. The loop stops at the shorter list, so a name whose
// value is absent counts as not found, and a node without a type finds nothing.
const Value* Node::Member(const std::string& name) const {
    const auto& names = MemberNames();
    for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
        if (names[i] == name) return &values[i];
    }
    return nullptr;
}

// Takes the first match if a key is there twice. Do not keep the pointer across a Put that
// appends, which may move the entries.
const Value* Find(const StringMap& map, const std::string& key) {
    for (const auto& entry : map) {
        if (entry.first == key) return &entry.second;
    }
    return nullptr;
}

// An existing key keeps its place and only its value changes; a new one goes to the end. A map
// filled through here alone has no duplicate keys, which WriteStringMap insists on.
void Put(StringMap& map, const std::string& key, Value value) {
    for (auto& entry : map) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    map.emplace_back(key, std::move(value));
}

namespace records {

// The null and string codes (17 and 18) land in the default along with unused ones such as 4, so
// the result alone does not tell them apart.
Value::Kind KindOfPrimitive(uint8_t code) {
    switch (code) {
        case kBoolean: return Value::Kind::Boolean;
        case kByte: return Value::Kind::Byte;
        case kChar: return Value::Kind::Char;
        case kDecimal: return Value::Kind::Decimal;
        case kDouble: return Value::Kind::Double;
        case kInt16: return Value::Kind::Int16;
        case kInt32: return Value::Kind::Int32;
        case kInt64: return Value::Kind::Int64;
        case kSByte: return Value::Kind::SByte;
        case kSingle: return Value::Kind::Single;
        case kTimeSpan: return Value::Kind::TimeSpan;
        case kDateTime: return Value::Kind::DateTime;
        case kUInt16: return Value::Kind::UInt16;
        case kUInt32: return Value::Kind::UInt32;
        case kUInt64: return Value::Kind::UInt64;
        default: return Value::Kind::Null;
    }
}

// Tries each code from 1 to 16 until one maps to the kind: Int32 stops at 8. A primitive code
// added above kUInt64 would need the loop's end moved.
uint8_t PrimitiveOfKind(Value::Kind kind) {
    for (uint8_t code = kBoolean; code <= kUInt64; ++code) {
        // Code 4 maps to Null, so without the second test the Null kind would get 4 instead of 0.
        if (KindOfPrimitive(code) == kind && kind != Value::Kind::Null) return code;
    }
    return 0;
}

// Takes the raw byte, not the enum, so a value such as 18 that names no record still gets a text.
const char* RecordName(uint8_t record) {
    switch (record) {
        case kSerializedStreamHeader: return "serialisation header";
        case kClassWithId: return "class with id";
        case kSystemClassWithMembers: return "system class with members";
        case kClassWithMembers: return "class with members";
        case kSystemClassWithMembersAndTypes: return "system class with members and types";
        case kClassWithMembersAndTypes: return "class with members and types";
        case kBinaryObjectString: return "string";
        case kBinaryArray: return "binary array";
        case kMemberPrimitiveTyped: return "typed primitive";
        case kMemberReference: return "member reference";
        case kObjectNull: return "null";
        case kMessageEnd: return "message end";
        case kBinaryLibrary: return "library";
        case kObjectNullMultiple256: return "null multiple (256)";
        case kObjectNullMultiple: return "null multiple";
        case kArraySinglePrimitive: return "primitive array";
        case kArraySingleObject: return "object array";
        case kArraySingleString: return "string array";
        case kMethodCall: return "method call";
        case kMethodReturn: return "method return";
        default: return "unknown record";
    }
}

}  // namespace records
}  // namespace binary_format
