#include "app/data_commands.h"

#include <charconv>
#include <cmath>
#include <ostream>

#include <nlohmann/json.hpp>

#include "engine/services/service_support.h"
#include "engine/storage/stored_settings_access.h"
#include "platform/files.h"
#include "storage/LocalStorage.h"

namespace {
using binary_format::Value;

using Json = nlohmann::ordered_json;

std::string Utf8(uint32_t c) {
    std::string text;
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xc0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xe0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        text += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        text += static_cast<char>(0xf0 | ((c >> 18) & 0x07));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        text += static_cast<char>(0x80 | (c & 0x3f));
    }
    return text;
}

Json ToJson(const Value& v) {
    switch (v.kind) {
        case Value::Kind::Null: return nullptr;
        case Value::Kind::Boolean: return v.integer != 0;
        case Value::Kind::UInt64: return static_cast<uint64_t>(v.integer);
        case Value::Kind::Single:
        case Value::Kind::Double:
            if (!std::isfinite(v.real)) return binary_format::Describe(v);   // JSON has no NaN or infinity
            return v.kind == Value::Kind::Single ? Json(static_cast<float>(v.real)) : Json(v.real);
        case Value::Kind::String:
        case Value::Kind::Decimal: return v.text;
        case Value::Kind::Char: return Utf8(static_cast<uint32_t>(v.integer));
        case Value::Kind::Object:
        case Value::Kind::Array: return binary_format::Describe(v);
        default: return v.integer;
    }
}

Json StoredSettingsJson() {
    Json settings = Json::object();
    for (const auto& [key, value] : stored_settings::AllValues()) {
        if (auto* i = std::get_if<int32_t>(&value)) settings[key] = *i;
        else if (auto* f = std::get_if<float>(&value)) settings[key] = std::isfinite(*f) ? Json(*f) : Json(nullptr);
        else settings[key] = std::get<std::string>(value);
    }
    return settings;
}

// The flags the stand-ins keep in the data folder, as they themselves read them.
Json ConsentJson() {
    Json consent = Json::object();
    consent["file"] = DataFolder::File(services::kConsentFileName);
    services::ConsentFlags::Reload();
    auto ad = services::ConsentFlags::AdHasUserConsent();
    consent["adHasUserConsent"] = ad ? Json(*ad) : Json(nullptr);
    consent["analyticsSubmission"] = services::ConsentFlags::AnalyticsSubmission();
    return consent;
}
}  // namespace

bool ParseLocalAssignment(const std::string& text, std::string& key, int& value) {
    auto equals = text.find('=');
    if (equals == std::string::npos || equals == 0) return false;
    const char* begin = text.data() + equals + 1;
    const char* end = text.data() + text.size();
    if (begin != end && *begin == '+') ++begin;
    int parsed = 0;
    auto result = std::from_chars(begin, end, parsed);
    if (begin == end || result.ec != std::errc() || result.ptr != end) return false;
    key = text.substr(0, equals);
    value = parsed;
    return true;
}

int ShowData(std::ostream& out, std::ostream& err) {
    Json local = Json::object();
    try {
        for (const auto& [key, value] : LocalStorage::Entries()) local[key] = ToJson(value);
    } catch (const LocalStorage::Error& e) {
        err << "convoy: --show-data: " << e.what() << "\n";
        return 2;
    }
    nlohmann::ordered_json shown = nlohmann::ordered_json::object();
    shown["dataFolder"] = DataFolder::Path();
    shown["storedSettings"] = StoredSettingsJson();
    shown["localData"] = {{"file", LocalStorage::StoredDataPath()}, {"exists", Files::Exists(LocalStorage::StoredDataPath())},
                          {"entries", local}};
    shown["serviceConsent"] = ConsentJson();
    // A damaged but readable file may hold text that is no UTF-8; it is shown, not refused.
    out << shown.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
    return 0;
}

int SetLocal(const std::string& assignment, std::ostream& out, std::ostream& err) {
    std::string key;
    int value = 0;
    if (!ParseLocalAssignment(assignment, key, value)) {
        err << "convoy: --set-local: expected KEY=INTEGER such as gold=25 (a 32-bit integer), got '" << assignment << "'\n";
        return 2;
    }
    try {
        LocalStorage::SetValue(key, Value::Int32(value));
    } catch (const LocalStorage::Error& e) {
        err << "convoy: --set-local: " << e.what() << "\n";
        return 2;
    }
    out << "convoy: " << key << " = " << value << " in " << LocalStorage::StoredDataPath() << "\n";
    return 0;
}
