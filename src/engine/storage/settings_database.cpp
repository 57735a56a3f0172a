#include "engine/storage/settings_database.h"

#include <cstdio>
#include <ctime>
#include <limits>
#include <sqlite3.h>

#include "platform/files.h"
#include "platform/log.h"

namespace {
constexpr int kBusyTimeoutMs = 5000;

bool IsCorruption(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string Describe(sqlite3* db, int rc) {
    const char* message = db ? sqlite3_errmsg(db) : nullptr;
    if (message && *message && std::string(message) != "not an error") return message;
    return sqlite3_errstr(rc);
}

// A suffix that sorts by time and tells a person when the file was put aside.
std::string TimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// Bound text is not copied: it outlives the statement's one step, and every step rebinds.
bool BindValue(sqlite3_stmt* s, int index, const StoredValue& value) {
    if (auto* i = std::get_if<int32_t>(&value)) return sqlite3_bind_int(s, index, *i) == SQLITE_OK;
    if (auto* f = std::get_if<float>(&value)) return sqlite3_bind_double(s, index, *f) == SQLITE_OK;
    const auto& text = std::get<std::string>(value);
    return sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC) == SQLITE_OK;
}
}  // namespace

SettingsDatabase::SettingsDatabase(std::string path) : path_(std::move(path)) { OpenOrRecover(); }

SettingsDatabase::~SettingsDatabase() { Close(); }

void SettingsDatabase::Close() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(erase_);
    sqlite3_finalize(clear_);
    upsert_ = erase_ = clear_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

SettingsDatabase::OpenResult SettingsDatabase::TryOpen(std::string& reason) {
    Close();
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](int code) {
        reason = Describe(db_, code);
        Close();
        return IsCorruption(code) ? OpenResult::Corrupt : OpenResult::Failed;
    };
    if (rc != SQLITE_OK) return fail(rc);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db_, 1);

    // The header is only read by the first statement, so a file that is no database shows here.
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    rc = sqlite3_step(check);
    std::string verdict = rc == SQLITE_ROW && sqlite3_column_text(check, 0)
                              ? reinterpret_cast<const char*>(sqlite3_column_text(check, 0))
                              : "";
    sqlite3_finalize(check);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(rc);
    if (verdict != "ok") {
        // The verdict spans lines; the error is one line.
        for (char& c : verdict) {
            if (c == '\n' || c == '\r') c = ' ';
        }
        if (verdict.size() > 160) verdict = verdict.substr(0, 160) + "...";
        reason = "the integrity check failed: " + verdict;
        Close();
        return OpenResult::Corrupt;
    }

    // A settings table of some other shape is not ours to change: it goes aside like a broken file,
    // before anything below rewrites the header.
    sqlite3_stmt* shape = nullptr;
    rc = sqlite3_prepare_v2(db_, "SELECT count(*) FROM sqlite_schema WHERE name = 'settings'", -1, &shape, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    bool hasTable = sqlite3_step(shape) == SQLITE_ROW && sqlite3_column_int(shape, 0) > 0;
    sqlite3_finalize(shape);
    if (hasTable) {
        rc = sqlite3_prepare_v2(db_, "SELECT key, value FROM settings LIMIT 0", -1, &shape, nullptr);
        sqlite3_finalize(shape);
        if (rc != SQLITE_OK) {
            reason = "it has no usable settings table (" + Describe(db_, rc) + ")";
            Close();
            return OpenResult::Corrupt;
        }
    }

    const char* setup =
        "PRAGMA journal_mode=WAL;"
        "PRAGMA synchronous=FULL;"
        "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value);";
    rc = sqlite3_exec(db_, setup, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);

    rc = sqlite3_prepare_v2(db_,
                            "INSERT INTO settings (key, value) VALUES (?1, ?2) "
                            "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                            -1, &upsert_, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db_, "DELETE FROM settings WHERE key = ?1", -1, &erase_, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db_, "DELETE FROM settings", -1, &clear_, nullptr);
    if (rc != SQLITE_OK && !IsCorruption(rc)) {
        reason = "its settings table has no unique key (" + Describe(db_, rc) + ")";
        Close();
        return OpenResult::Corrupt;
    }
    if (rc != SQLITE_OK) return fail(rc);

    std::map<std::string, StoredValue> loaded;
    rc = LoadAll(db_, loaded);
    if (rc != SQLITE_DONE) return fail(rc);
    values_ = std::move(loaded);
    return OpenResult::Ok;
}

int SettingsDatabase::LoadAll(sqlite3* db, std::map<std::string, StoredValue>& loaded) const {
    sqlite3_stmt* all = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, value FROM settings", -1, &all, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
        const unsigned char* key = sqlite3_column_text(all, 0);
        if (!key) continue;
        std::string name(reinterpret_cast<const char*>(key), static_cast<size_t>(sqlite3_column_bytes(all, 0)));
        switch (sqlite3_column_type(all, 1)) {
            case SQLITE_INTEGER: {
                sqlite3_int64 v = sqlite3_column_int64(all, 1);
                if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
                    loaded[name] = static_cast<int32_t>(v);
                } else {
                    Log::Warning("Stored settings: '" + name + "' in '" + path_ + "' holds " + std::to_string(v) +
                                 ", beyond a 32-bit integer; it reads as missing");
                }
                break;
            }
            case SQLITE_FLOAT: loaded[name] = static_cast<float>(sqlite3_column_double(all, 1)); break;
            case SQLITE_TEXT:
                loaded[name] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(all, 1)),
                                           static_cast<size_t>(sqlite3_column_bytes(all, 1)));
                break;
            default: break;   // blobs and nulls are no setting of ours; left in the file untouched
        }
    }
    sqlite3_finalize(all);
    return rc;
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

bool SettingsDatabase::OpenOrRecover(const std::string& damage) {
    std::string reason;
    OpenResult result = TryOpen(reason);
    if (result == OpenResult::Ok) return false;
    if (result == OpenResult::Corrupt) {
        std::string aside, moveReason;
        openFailure_ = "the file is damaged";
        if (!MoveAside(aside, moveReason)) {
            Log::Error("Stored settings: '" + path_ + "' " + damage + " (" + reason + ") and " + moveReason +
                       "; settings are kept in memory for this run only");
            return true;
        }
        std::string freshReason;
        if (TryOpen(freshReason) == OpenResult::Ok) {
            openFailure_.clear();
            Log::Error("Stored settings: '" + path_ + "' " + damage + " (" + reason + "); moved it to '" + aside +
                       "' and started a fresh one");
            return true;
        }
        Log::Error("Stored settings: '" + path_ + "' " + damage + " (" + reason + "); moved it to '" + aside +
                   "', but a fresh one cannot be made (" + freshReason + "); settings are kept in memory for this run only");
        return true;
    }
    openFailure_ = reason;
    if (LoadReadOnly()) {
        Log::Error("Stored settings: cannot open '" + path_ + "' for writing (" + reason +
                   "); its values are read, changes are kept in memory for this run only");
        return true;
    }
    openFailure_ = reason;
    Log::Error("Stored settings: cannot open '" + path_ + "' (" + reason + "); settings are kept in memory for this run only");
    return true;
}

bool SettingsDatabase::LoadReadOnly() {
    if (!Files::Exists(path_)) return false;
    // A read-only folder cannot take the journal files, so the file is read as it lies, unshared.
    std::string uri = "file:";
    for (char c : path_) {
        if (c == '?' || c == '#' || c == '%') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    uri += "?immutable=1";
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK;
    std::map<std::string, StoredValue> loaded;
    if (ok) ok = LoadAll(db, loaded) == SQLITE_DONE;
    sqlite3_close_v2(db);
    if (ok) values_ = std::move(loaded);
    return ok;
}

bool SettingsDatabase::RunWrite(sqlite3_stmt* statement, std::string& reason, bool& corrupt) {
    int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (rc == SQLITE_DONE) return true;
    reason = Describe(db_, rc);
    corrupt = IsCorruption(rc);
    return false;
}

bool SettingsDatabase::SyncEverything(std::string& reason, bool* corruptOut) {
    bool corrupt = false;
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        reason = sqlite3_errmsg(db_);
        return false;
    }
    // Only what this run changed is replayed: rows it could not read (other kinds of value) stay.
    bool ok = !clearedWhileBehind_ || RunWrite(clear_, reason, corrupt);
    for (auto it = erasedWhileBehind_.begin(); ok && it != erasedWhileBehind_.end(); ++it) {
        ok = sqlite3_bind_text(erase_, 1, it->data(), static_cast<int>(it->size()), SQLITE_STATIC) == SQLITE_OK &&
             RunWrite(erase_, reason, corrupt);
    }
    for (auto it = values_.begin(); ok && it != values_.end(); ++it) {
        ok = sqlite3_bind_text(upsert_, 1, it->first.data(), static_cast<int>(it->first.size()), SQLITE_STATIC) ==
                 SQLITE_OK &&
             BindValue(upsert_, 2, it->second) && RunWrite(upsert_, reason, corrupt);
    }
    if (ok && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) {
        erasedWhileBehind_.clear();
        clearedWhileBehind_ = false;
        return true;
    }
    if (ok) reason = sqlite3_errmsg(db_);
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    if (corruptOut) *corruptOut = corrupt;
    return false;
}

void SettingsDatabase::WriteFailed(const std::string& what, const std::string& reason, bool corrupt) {
    behind_ = true;
    std::string line = "Stored settings: cannot save " + what + " to '" + path_ + "' (" + reason +
                       "); the value is kept in memory for this run";
    if (!corrupt) {
        Log::Error(line);
        return;
    }
    // The file broke under us: put it aside and carry on in a fresh one with what memory holds.
    auto kept = values_;
    bool told = OpenOrRecover("broke while saving " + what);
    values_ = std::move(kept);
    std::string syncReason;
    if (db_ && SyncEverything(syncReason)) {
        behind_ = false;
        return;
    }
    if (!told) Log::Error(line);
}

const StoredValue* SettingsDatabase::Find(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

void SettingsDatabase::Set(const std::string& key, StoredValue value) {
    values_[key] = std::move(value);
    std::string what = "'" + key + "'";
    if (!db_) {
        WriteFailed(what, openFailure_, false);
        return;
    }
    std::string reason;
    bool corrupt = false;
    if (behind_) {
        if (SyncEverything(reason)) {
            behind_ = false;
            return;
        }
        WriteFailed(what, reason, false);
        return;
    }
    const StoredValue& stored = values_[key];
    bool ok = sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC) == SQLITE_OK &&
              BindValue(upsert_, 2, stored);
    if (ok) ok = RunWrite(upsert_, reason, corrupt);
    else reason = sqlite3_errmsg(db_);
    if (!ok) WriteFailed(what, reason, corrupt);
}

void SettingsDatabase::Erase(const std::string& key) {
    values_.erase(key);
    erasedWhileBehind_.insert(key);   // until the file knows
    std::string what = "the removal of '" + key + "'";
    if (!db_) {
        WriteFailed(what, openFailure_, false);
        return;
    }
    std::string reason;
    bool corrupt = false;
    if (behind_) {
        if (SyncEverything(reason)) behind_ = false;
        else WriteFailed(what, reason, false);
        return;
    }
    sqlite3_bind_text(erase_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (RunWrite(erase_, reason, corrupt)) erasedWhileBehind_.erase(key);
    else WriteFailed(what, reason, corrupt);
}

void SettingsDatabase::Clear() {
    values_.clear();
    erasedWhileBehind_.clear();
    clearedWhileBehind_ = true;
    std::string what = "the removal of every key";
    if (!db_) {
        WriteFailed(what, openFailure_, false);
        return;
    }
    std::string reason;
    bool corrupt = false;
    if (SyncEverything(reason, &corrupt)) behind_ = false;
    else WriteFailed(what, reason, corrupt);
}

void SettingsDatabase::LimitPages(int pages) {
    if (!db_) return;
    std::string pragma = "PRAGMA max_page_count=" + std::to_string(pages);
    sqlite3_exec(db_, pragma.c_str(), nullptr, nullptr, nullptr);
}
