// A settings file found damaged is put aside, journal files and all, under a name that tells when;
// what still reads in it is carried over into the fresh one.
#include "engine/storage/settings_database.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <sqlite3.h>

#include "engine/storage/lasting_storage.h"
#include "engine/storage/settings_file_checks.h"
#include "platform/files.h"
#include "platform/log.h"

using settings_file_checks::Guard;

namespace {
// A suffix that sorts by time and tells a person when the file was put aside.
std::string TimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}
}  // namespace

void SettingsDatabase::LoadDespiteHeader(std::map<std::string, StoredValue>& loaded) const {
    // A copy in memory with the header's fields set to what SQLite writes; whatever its settings
    // table still gives is what the fresh file starts with.
    std::string bytes;
    if (!Files::ReadAll(path_, bytes, nullptr, {DataFolder::MaxBytes(SettingsDatabase::kFileName)}) || bytes.size() < 100 ||
        bytes.compare(0, 16, std::string("SQLite format 3\0", 16)) != 0) {
        return;
    }
    bytes[44] = bytes[45] = bytes[46] = 0;
    bytes[47] = 4;
    bytes[56] = bytes[57] = bytes[58] = 0;
    bytes[59] = 1;
    bytes[20] = 0;
    auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(bytes.size()));
    if (!copy) return;
    std::memcpy(copy, bytes.data(), bytes.size());
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_free(copy);
        sqlite3_close_v2(db);
        return;
    }
    Guard(db);
    if (sqlite3_deserialize(db, "main", copy, static_cast<sqlite3_int64>(bytes.size()),
                            static_cast<sqlite3_int64>(bytes.size()),
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) == SQLITE_OK) {
        std::map<std::string, StoredValue> read;
        if (LoadAll(db, read) == SQLITE_DONE) loaded = std::move(read);
    }
    sqlite3_close_v2(db);
}

bool SettingsDatabase::MoveAside(std::string& aside, std::string& reason) {
    std::string base = path_ + ".corrupt-" + TimeStamp();
    aside = base;
    for (int n = 2; Files::Exists(aside) || Files::Exists(aside + "-wal"); ++n) aside = base + "-" + std::to_string(n);
    // The journal files belong to the broken file; they travel with it rather than being lost.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::string from = path_ + suffix;
        if (!Files::Exists(from)) continue;
        if (std::rename(from.c_str(), (aside + suffix).c_str()) != 0) {
            reason = "cannot move '" + from + "' aside";
            return false;
        }
    }
    return true;
}

void SettingsDatabase::Recover(const std::string& damage, const std::string& reason) {
    std::string aside, moveReason;
    openFailure_ = "the file is damaged";
    toldCauses_.insert(openFailure_);
    damageUntold_ = true;
    if (!MoveAside(aside, moveReason)) {
        Log::Error("Stored settings: '" + path_ + "' " + damage + " (" + reason + ") and " + moveReason +
                   "; settings are kept in memory for this run only");
        return;
    }
    std::string freshReason;
    std::map<std::string, StoredValue> fresh;
    if (TryOpen(fresh, freshReason) != OpenResult::Ok) {
        Log::Error("Stored settings: '" + path_ + "' " + damage + " (" + reason + "); moved it to '" + aside +
                   "', but a fresh one cannot be made (" + freshReason + "); settings are kept in memory for this run only");
        return;
    }
    openFailure_.clear();
    Log::Error("Stored settings: '" + path_ + "' " + damage + " (" + reason + "); moved it to '" + aside +
               "' and started a fresh one");
    // The move and the fresh file reach lasting storage now, even with nothing to write into it:
    // a page reloaded before its next save would find the damaged file again and tell it again.
    lasting_storage::Written();
    // Whatever memory holds (values read from the old file, or this run's) goes into the fresh one.
    pending_.clear();
    pendingClear_ = false;
    for (const auto& [key, value] : values_) pending_[key] = value;
    std::string writeReason;
    bool corrupt = false;
    if (!pending_.empty() && !WritePending(writeReason, corrupt)) {
        TellOnce(writeReason, "Stored settings: cannot fill the fresh '" + path_ + "' (" + writeReason +
                                  "); the values are kept in memory for this run");
    }
}
