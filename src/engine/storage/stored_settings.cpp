#include "platform/stored_settings.h"

#include <map>
#include <variant>

namespace {
using Value = std::variant<int32_t, float, std::string>;
std::map<std::string, Value>& Values() {
    static std::map<std::string, Value> values;
    return values;
}
template <class T> T Get(const std::string& key, const T& fallback) {
    auto it = Values().find(key);
    if (it == Values().end()) return fallback;
    if (auto* v = std::get_if<T>(&it->second)) return *v;
    return fallback;
}
}  // namespace

int32_t StoredSettings::GetInt(const std::string& key, int32_t d) { return Get(key, d); }
void StoredSettings::SetInt(const std::string& key, int32_t value) { Values()[key] = value; }
float StoredSettings::GetFloat(const std::string& key, float d) { return Get(key, d); }
void StoredSettings::SetFloat(const std::string& key, float value) { Values()[key] = value; }
std::string StoredSettings::GetString(const std::string& key, const std::string& d) { return Get(key, d); }
void StoredSettings::SetString(const std::string& key, const std::string& value) { Values()[key] = value; }
bool StoredSettings::HasKey(const std::string& key) { return Values().count(key) > 0; }
void StoredSettings::DeleteKey(const std::string& key) { Values().erase(key); }
void StoredSettings::DeleteAll() { Values().clear(); }
void StoredSettings::Reopen() {}
