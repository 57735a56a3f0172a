/*
 * Carries out the two data commands: printing the data folder's contents as one JSON object, and
 * writing one integer into the local data file. ShowData makes the folder read-only, then gathers
 * settings, local entries and consent flags from their own readers, with ToJson converting the
 * typed local values. SetLocal relies on ParseLocalAssignment, which the command line also calls
 * to refuse a bad argument early. When both commands are asked for, main runs SetLocal first, so
 * the printed data includes the new value.
 */
#include "app/data_commands.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <ostream>

#include <nlohmann/json.hpp>

#include "engine/services/service_support.h"
#include "engine/storage/stored_settings_access.h"
#include "platform/files.h"
#include "platform/text.h"
#include "storage/LocalStorage.h"

namespace {
using binary_format::Value;

using Json = nlohmann::ordered_json;

// Writes one code point as one to four UTF-8 bytes, six bits in each byte after the first: 0xE9
// becomes c3 a9. Half of a surrogate pair comes out as three bytes that are not valid UTF-8, which
// the replacing error handler in ShowData copes with.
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

// A .NET DateTime holds 100-nanosecond ticks since 0001-01-01 in its low 62 bits and its kind in
// the top two: shown as ISO 8601 with the kind beside it, "Z" marking universal time.
Json DateTimeJson(int64_t raw) {
    constexpr uint64_t kTicksMask = (uint64_t{1} << 62) - 1;
    constexpr uint64_t kMaxTicks = 3155378975999999999ULL;   // 9999-12-31T23:59:59.9999999
    constexpr int64_t kTicksPerSecond = 10000000;
    // The shift below needs an unsigned value. A Local time has the top bit set, so as a signed
    // number it would shift to -2 or -1 and index before the table.
    uint64_t bits = static_cast<uint64_t>(raw);
    uint64_t ticks = bits & kTicksMask;
    static const char* const kKinds[] = {"Unspecified", "Utc", "Local", "Local"};
    const char* kind = kKinds[bits >> 62];
    // Ticks past the last date are shown as the bare number and marked invalid, since the calendar
    // steps would make up a date for them.
    if (ticks > kMaxTicks) return Json{{"ticks", ticks}, {"kind", kind}, {"valid", false}};
    int64_t seconds = static_cast<int64_t>(ticks / kTicksPerSecond);
    int64_t fraction = static_cast<int64_t>(ticks % kTicksPerSecond);
    // Days since 0001-01-01 to a civil date, counted in 400-year eras from 0000-03-01.
    int64_t days = seconds / 86400 + 306;
    int64_t secondOfDay = seconds % 86400;
    // 146097 is the number of days in 400 years. The day count is never negative here, so plain
    // division rounds the right way.
    int64_t era = days / 146097;
    int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days gathered so far, so that dividing by 365 lands on the right year.
    // For tick 0, days is 306, which gives era 0, year 0 and day of year 306.
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Years start in March here, which puts the leap day last; the months then follow a pattern of
    // 153 days per five. Day 306 gives 1532 / 153 = 10, then day 306 - 306 + 1 = 1 and month 10 -
    // 9 = 1.
    int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    int64_t day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    // January and February belong to the following civil year, so tick 0 ends as 0001-01-01.
    int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%07lld%s", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(secondOfDay / 3600),
                  static_cast<long long>(secondOfDay / 60 % 60), static_cast<long long>(secondOfDay % 60),
                  static_cast<long long>(fraction), bits >> 62 == 1 ? "Z" : "");
    return Json{{"dateTime", text}, {"kind", kind}};
}

Json ToJson(const Value& v) {
    switch (v.kind) {
        case Value::Kind::Null: return nullptr;
        case Value::Kind::Boolean: return v.integer != 0;
        // The number is held in a signed field; the cast brings back values above the signed
        // range, so -1 shows as 18446744073709551615.
        case Value::Kind::UInt64: return static_cast<uint64_t>(v.integer);
        case Value::Kind::Single:
        case Value::Kind::Double:
            if (!std::isfinite(v.real)) return binary_format::Describe(v);   // JSON has no NaN or infinity
            return v.kind == Value::Kind::Single ? Json(static_cast<float>(v.real)) : Json(v.real);
        case Value::Kind::String:
        // A decimal stays text, so no digits are lost to a binary floating-point number.
        case Value::Kind::Decimal: return v.text;
        case Value::Kind::Char: return Utf8(static_cast<uint32_t>(v.integer));
        case Value::Kind::DateTime: return DateTimeJson(v.integer);
        case Value::Kind::Object:
        case Value::Kind::Array: return binary_format::Describe(v);
        default: return v.integer;
    }
}

Json StoredSettingsJson() {
    Json settings = Json::object();
    for (const auto& [key, value] : stored_settings::AllValues()) {
        // The last branch takes the value for a string, and std::get throws if the variant holds
        // something else. A float that is not finite becomes null here, where ToJson would give a
        // description.
        if (auto* i = std::get_if<int32_t>(&value)) settings[key] = *i;
        else if (auto* f = std::get_if<float>(&value)) settings[key] = std::isfinite(*f) ? Json(*f) : Json(nullptr);
        else settings[key] = std::get<std::string>(value);
    }
    std::string path = stored_settings::DatabasePath();
    return {{"file", path}, {"exists", Files::Exists(path)}, {"entries", settings}};
}

// The flags the stand-ins keep in the data folder, as they themselves read them.
Json ConsentJson() {
    Json consent = Json::object();
    consent["file"] = DataFolder::File(services::kConsentFileName);
    consent["exists"] = Files::Exists(consent["file"].get<std::string>());
    services::ConsentFlags::Reload();
    auto ad = services::ConsentFlags::AdHasUserConsent();
    // Null stands for no stored answer, which is not the same as a refusal.
    consent["adHasUserConsent"] = ad ? Json(*ad) : Json(nullptr);
    consent["analyticsSubmission"] = services::ConsentFlags::AnalyticsSubmission();
    return consent;
}
}  // namespace

// Splits at the first equals sign, so "a=b=5" leaves "b=5" as the number and is refused. Key and
// value are written only on success.
bool ParseLocalAssignment(const std::string& text, std::string& key, int& value) {
    auto equals = text.find('=');
    if (equals == std::string::npos || equals == 0) return false;
    const char* begin = text.data() + equals + 1;
    const char* end = text.data() + text.size();
    // from_chars accepts a minus but no plus, so a plus is stepped over first.
    if (begin != end && *begin == '+') ++begin;
    int parsed = 0;
    auto result = std::from_chars(begin, end, parsed);
    // Refuses "gold=" for its empty number, "gold=2147483648" as out of range and "gold=25x" for
    // what is left over.
    if (begin == end || result.ec != std::errc() || result.ptr != end) return false;
    key = text.substr(0, equals);
    value = parsed;
    return true;
}

int ShowData(std::ostream& out, std::ostream& err) {
    // An inspector must not change what it shows: nothing is created, moved or written.
    DataFolder::SetReadOnly(true);
    // The local entries are read before anything is printed, so a failed read leaves the output
    // stream empty.
    Json local = Json::object();
    try {
        // The reader has refused duplicate keys already; appending skips the object's own search
        // for each key, which would make a large file take minutes.
        auto& entries = local.get_ref<Json::object_t&>();
        for (const auto& [key, value] : LocalStorage::Entries()) entries.emplace_back(key, ToJson(value));
    } catch (const LocalStorage::Error& e) {
        err << "convoy: --show-data: " << e.what() << "\n";
        return 2;
    }
    nlohmann::ordered_json shown = nlohmann::ordered_json::object();
    shown["dataFolder"] = DataFolder::Path();
    // With an error code is_directory does not throw; a folder that cannot be examined shows as
    // absent.
    std::error_code ignored;
    shown["dataFolderExists"] = std::filesystem::is_directory(DataFolder::Path(), ignored);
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
        err << "convoy: --set-local: expected KEY=INTEGER such as gold=25 (a 32-bit integer), got " << QuoteForLine(assignment)
            << "\n";
        return 2;
    }
    try {
        LocalStorage::SetValue(key, Value::Int32(value));
    } catch (const LocalStorage::Error& e) {
        err << "convoy: --set-local: " << e.what() << "\n";
        return 2;
    }
    // Reached only when SetValue did not throw, so success is not reported for a failed write.
    out << "convoy: " << key << " = " << value << " in " << LocalStorage::StoredDataPath() << "\n";
    return 0;
}
