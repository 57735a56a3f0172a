/*
 * Keeps a map of typed values in memory and in one binary file. The first access loads the file
 * through EnsureData; after that reads come from _data, and each Set puts its value there and
 * writes the whole map back. Gold and Level are thin layers over Get and Set with their own keys
 * and defaults. Failures to load, to save or to match a type are thrown as Error.
 */
#include "storage/LocalStorage.h"

#include <cstdint>

#include "platform/files.h"

using binary_format::Value;

std::optional<std::string> LocalStorage::_storedDataPath;
std::optional<binary_format::StringMap> LocalStorage::_data;

namespace {
// Ties a C++ type to its stored kind. The general template has no body, so Get or Set with a type
// that has no specialisation does not compile.
template <class T> struct Kind;
template <> struct Kind<int32_t> {
    static constexpr Value::Kind kind = Value::Kind::Int32;
    static int32_t From(const Value& v) { return static_cast<int32_t>(v.integer); }
    static Value To(int32_t v) { return Value::Int32(v); }
};
}  // namespace

const std::string& LocalStorage::StoredDataPath() {
    // Kept until Reset, so a data folder that changes in between is not noticed.
    if (!_storedDataPath) _storedDataPath = DataFolder::Path() + "/data.dt";
    return *_storedDataPath;
}

void LocalStorage::Reset() {
    _storedDataPath.reset();
    _data.reset();
}

void LocalStorage::EnsureData() {
    if (_data) return;
    const std::string& path = StoredDataPath();
    if (!Files::Exists(path)) {
        _data = binary_format::StringMap{};
        return;
    }
    // The map is set only after a full read, so a failed load is tried again on the next access.
    // SetValue also stops here, before Save could replace an unreadable file with a map that lacks
    // its entries.
    std::string bytes, error;
    if (!Files::ReadAll(path, bytes, &error, {DataFolder::MaxBytes("data.dt")})) throw Error("Local data: " + error);
    binary_format::MapResult read = binary_format::ReadStringMap(bytes);
    if (!read.ok) throw Error("Local data: '" + path + "' cannot be read: " + read.error);
    _data = std::move(read.map);
}

template <class T> T LocalStorage::Get(const std::string& key, const std::function<T()>& init) {
    EnsureData();
    if (const Value* value = binary_format::Find(*_data, key)) {
        // Checked before From, which takes the integer field without looking at the kind.
        if (value->kind != Kind<T>::kind) {
            throw Error("Local data: \"" + key + "\" in '" + StoredDataPath() + "' holds a " +
                        binary_format::KindName(value->kind) + ", not a " + binary_format::KindName(Kind<T>::kind));
        }
        return Kind<T>::From(*value);
    }
    // The default reaches the file with the next write, not now.
    T fallback = init();
    binary_format::Put(*_data, key, Kind<T>::To(fallback));
    return fallback;
}

template <class T> void LocalStorage::Set(const std::string& key, T value) {
    SetValue(key, Kind<T>::To(std::move(value)));
}

void LocalStorage::SetValue(const std::string& key, Value value) {
    EnsureData();
    binary_format::Put(*_data, key, std::move(value));
    Save();
}

void LocalStorage::Save() {
    // The whole map becomes bytes before the file is touched, so a failure here leaves the file as
    // it was.
    binary_format::WriteResult written = binary_format::WriteStringMap(*_data);
    if (!written.ok) throw Error("Local data: cannot write '" + StoredDataPath() + "': " + written.error);
    std::string error;
    // Replaced in one step: a crash mid-write leaves the old file, never half of the new one.
    if (!Files::WriteAtomic(StoredDataPath(), written.bytes, &error)) throw Error("Local data: " + error);
}

const binary_format::StringMap& LocalStorage::Entries() {
    EnsureData();
    return *_data;
}

int LocalStorage::Gold() {
    return Get<int32_t>("gold", [] { return 0; });
}

void LocalStorage::SetGold(int value) { Set<int32_t>("gold", value); }

int LocalStorage::Level() {
    int level = Get<int32_t>("level", [] { return 1; });
    return level == 0 ? 1 : level;
}

void LocalStorage::SetLevel(int value) { Set<int32_t>("level", value); }
