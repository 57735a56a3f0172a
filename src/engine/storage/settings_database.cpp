#include "engine/storage/settings_database.h"

#include <cstdio>
#include <limits>
#include <sqlite3.h>
#include <unistd.h>

#include "engine/storage/lasting_storage.h"
#include "engine/storage/settings_file_checks.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/text.h"

using settings_file_checks::Describe;
using settings_file_checks::ForeignObject;
using settings_file_checks::Guard;
using settings_file_checks::HeaderProblem;
using settings_file_checks::IsCorruption;
using settings_file_checks::Refill;

namespace {
constexpr int kBusyTimeoutMs = 5000;

// A file name as an SQLite URI, for opening with query parameters.
std::string FileUri(const std::string& path, const char* query) {
    std::string uri = "file:";
    for (char c : path) {
        if (c == '?' || c == '#' || c == '%') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    return uri + "?" + query;
}

// SQLite quietly reads a file it may not write. Whether the system refused the write is what
// tells a read-only folder or disk from a file that SQLite itself will not write.
bool SystemLetsUsWrite(const std::string& path) {
    return ::access(path.c_str(), W_OK) == 0 && ::access(Files::FolderOf(path).c_str(), W_OK) == 0;
}

// 'a', 'b' and 'c'
std::string JoinNames(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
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

SettingsDatabase::SettingsDatabase(std::string path, Access access) : path_(std::move(path)), access_(access) {
    if (access_ == Access::ReadOnly) OpenToRead();
    else Open();
}

SettingsDatabase::~SettingsDatabase() {
    // A batch still open when the database goes (a new data folder, the end of the run) is
    // written rather than lost.
    if (!pending_.empty() || pendingClear_) Commit();
    Close();
}

void SettingsDatabase::Close() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(erase_);
    sqlite3_finalize(clear_);
    upsert_ = erase_ = clear_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

SettingsDatabase::OpenResult SettingsDatabase::TryOpen(std::map<std::string, StoredValue>& loaded, std::string& reason) {
    Close();
    // What SQLite would trust unchecked is checked first; such a file is damaged, and what still
    // reads in it is carried over.
    std::string header = HeaderProblem(path_);
    if (!header.empty()) {
        reason = header;
        LoadDespiteHeader(loaded);
        return OpenResult::Corrupt;
    }
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](int code) {
        reason = code == SQLITE_INTERRUPT || (code & 0xff) == SQLITE_INTERRUPT
                     ? "a statement on it ran past any a settings file needs"
                     : Describe(db_, code);
        Close();
        return IsCorruption(code) ? OpenResult::Corrupt : OpenResult::Failed;
    };
    // A file that opens but is not ours to write as it is: it goes aside, `why` said in the line.
    auto damaged = [&](std::string why) {
        reason = std::move(why);
        Close();
        return OpenResult::Corrupt;
    };
    if (rc != SQLITE_OK) return fail(rc);
    Guard(db_);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db_, 1);
    Refill(db_);

    // The header is only read by the first statement, so a file that is no database shows here.
    // The full check, not the quick one: only it sees a key index that disagrees with the table,
    // and there every save of that key would rewrite some other row and be lost.
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA integrity_check", -1, &check, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    rc = sqlite3_step(check);
    std::string verdict = rc == SQLITE_ROW && sqlite3_column_text(check, 0)
                              ? reinterpret_cast<const char*>(sqlite3_column_text(check, 0))
                              : "";
    sqlite3_finalize(check);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(rc);
    if (verdict != "ok") {
        // The verdict spans lines and may name what the file holds; the error is one line.
        for (char& c : verdict) {
            if (c == '\n' || c == '\r') c = ' ';
        }
        return damaged("the integrity check failed: " + EscapeForLine(verdict, 160));
    }

    // Only our own table and its key's index: anything else in the schema goes aside with the
    // file, the values of our table carried over.
    std::string foreign = ForeignObject(db_, rc);
    if (rc != SQLITE_DONE) return fail(rc);
    if (!foreign.empty()) {
        LoadAll(db_, loaded);
        return damaged(foreign);
    }

    // A settings table of some other shape is not ours to change: it goes aside like a broken file,
    // before anything below rewrites the header.
    Refill(db_);
    sqlite3_stmt* shape = nullptr;
    rc = sqlite3_prepare_v2(db_, "SELECT count(*) FROM sqlite_schema WHERE name = 'settings'", -1, &shape, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    bool hasTable = sqlite3_step(shape) == SQLITE_ROW && sqlite3_column_int(shape, 0) > 0;
    sqlite3_finalize(shape);
    if (hasTable) {
        rc = sqlite3_prepare_v2(db_, "SELECT key, value FROM settings LIMIT 0", -1, &shape, nullptr);
        sqlite3_finalize(shape);
        if (rc != SQLITE_OK) {
            return damaged("it has no usable settings table (" + Describe(db_, rc) + ")");
        }
    }

    // A header asking for a newer SQLite to write it opens for reading only, and every save would
    // fail for good. Where the system would let us write, such a file is as good as damaged; its
    // values are still read, so that the fresh file can start with them.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        if (!SystemLetsUsWrite(path_)) {
            reason = "the file or its folder is read-only";
            Close();
            return OpenResult::Failed;
        }
        if (hasTable) LoadAll(db_, loaded);
        return damaged("SQLite will only read it: its header asks for a newer SQLite to write it");
    }

    // A write-ahead log makes a commit one append. Where the folder reaches lasting storage only as
    // whole-file copies (a browser's IndexedDB), the log would hold the newest writes in a second
    // file that grows to megabytes before a checkpoint and is copied whole after every write; a
    // rollback journal is gone again when the commit returns, so each copy finds the whole database
    // in this one small file.
    //
    // With the log, a commit is on the log when it returns: another process sees it, and a killed
    // program loses nothing. It reaches the disk itself (survives a power cut) at the next Sync,
    // which the game asks for where losing a change would matter, not at every diamond.
    const bool wholeFiles = lasting_storage::SavedAsWholeFiles();
    std::string setup = std::string(wholeFiles ? "PRAGMA journal_mode=DELETE;PRAGMA synchronous=FULL;"
                                               : "PRAGMA journal_mode=WAL;PRAGMA synchronous=NORMAL;") +
                        "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value);";
    Refill(db_);
    rc = sqlite3_exec(db_, setup.c_str(), nullptr, nullptr, nullptr);
    logged_ = !wholeFiles;
    if (rc != SQLITE_OK) return fail(rc);
    // Every commit, one statement's or a whole transaction's, asks for the folder to be saved. The
    // hook runs just before the commit lands; the save it asks for starts after the frame.
    sqlite3_commit_hook(
        db_,
        [](void* self) {
            // Only the log's commits wait for a sync; without one, each commit is synced itself.
            auto* database = static_cast<SettingsDatabase*>(self);
            database->unsynced_ = database->logged_;
            lasting_storage::Written();
            return 0;
        },
        this);

    rc = sqlite3_prepare_v2(db_,
                            "INSERT INTO settings (key, value) VALUES (?1, ?2) "
                            "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                            -1, &upsert_, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db_, "DELETE FROM settings WHERE key = ?1", -1, &erase_, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db_, "DELETE FROM settings", -1, &clear_, nullptr);
    if (rc != SQLITE_OK && !IsCorruption(rc)) {
        return damaged("its settings table has no unique key (" + Describe(db_, rc) + ")");
    }
    if (rc != SQLITE_OK) return fail(rc);

    rc = LoadAll(db_, loaded);
    if (rc != SQLITE_DONE) return fail(rc);
    return OpenResult::Ok;
}

int SettingsDatabase::LoadAll(sqlite3* db, std::map<std::string, StoredValue>& loaded) const {
    sqlite3_stmt* all = nullptr;
    Refill(db);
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
                    Log::Warning("Stored settings: " + QuoteForLine(name) + " in '" + path_ + "' holds " + std::to_string(v) +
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

void SettingsDatabase::Open() {
    std::string reason;
    std::map<std::string, StoredValue> loaded;
    OpenResult result = TryOpen(loaded, reason);
    values_ = std::move(loaded);
    if (result == OpenResult::Ok) return;
    if (result == OpenResult::Corrupt) {
        Recover("is damaged", reason);
        return;
    }
    openFailure_ = reason;
    toldCauses_.insert(reason);   // the line below says it for every later save too
    if (LoadReadOnly()) {
        Log::Error("Stored settings: cannot open '" + path_ + "' for writing (" + reason +
                   "); its values are read, changes are kept in memory for this run only");
        return;
    }
    Log::Error("Stored settings: cannot open '" + path_ + "' (" + reason + "); settings are kept in memory for this run only");
}

bool SettingsDatabase::LoadReadOnly() {
    if (!Files::Exists(path_)) return false;
    // A read-only folder cannot take the journal files, so the file is read as it lies, unshared.
    sqlite3* db = nullptr;
    bool ok = HeaderProblem(path_).empty() &&
              sqlite3_open_v2(FileUri(path_, "immutable=1").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                              nullptr) == SQLITE_OK;
    Guard(db);
    std::map<std::string, StoredValue> loaded;
    if (ok) ok = LoadAll(db, loaded) == SQLITE_DONE;
    sqlite3_close_v2(db);
    if (ok) values_ = std::move(loaded);
    return ok;
}

void SettingsDatabase::OpenToRead() {
    openFailure_ = "it is opened for reading only";
    toldCauses_.insert(openFailure_);
    if (!Files::Exists(path_)) return;
    std::string header = HeaderProblem(path_);
    if (!header.empty()) {
        // Read as the game would carry it over; the file itself stays as it lies.
        Log::Error("Stored settings: '" + path_ + "' is damaged (" + header + ")");
        LoadDespiteHeader(values_);
        return;
    }
    // Without a write-ahead log beside it the file is whole and is read as it lies. With one, the
    // newest values may be in the log, and a reader of it marks its place in the shared-memory
    // file beside it: a private copy of the two is read instead, so the folder stays as it was.
    std::string source = path_;
    std::string copyFolder;
    const char* query = "immutable=1";
    if (Files::Exists(path_ + "-wal")) {
        copyFolder = Files::MakeScratchFolder("convoy-settings");
        if (!copyFolder.empty()) {
            std::string copy = Files::Join(copyFolder, kFileName);
            std::string bytes;
            bool copied = true;
            for (const char* suffix : {"", "-wal"}) {
                copied = copied && Files::ReadAll(path_ + suffix, bytes, nullptr, {DataFolder::MaxBytes(kFileName + std::string(suffix))}) &&
                         Files::WriteAtomic(copy + suffix, bytes);
            }
            if (copied) {
                source = copy;
                query = "mode=ro";
            }
        }
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(FileUri(source, query).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    Guard(db);
    std::map<std::string, StoredValue> loaded;
    if (rc == SQLITE_OK) rc = LoadAll(db, loaded);
    if (rc == SQLITE_DONE || rc == SQLITE_OK) {
        values_ = std::move(loaded);
    } else {
        Log::Error("Stored settings: cannot read '" + path_ + "' (" + Describe(db, rc) + ")");
    }
    sqlite3_close_v2(db);
    Files::RemoveScratchFolder(copyFolder);
}

bool SettingsDatabase::TellOnce(const std::string& cause, const std::string& line) {
    if (!toldCauses_.insert(cause).second) return false;
    Log::Error(line);
    return true;
}

bool SettingsDatabase::RunWrite(sqlite3_stmt* statement, std::string& reason, bool& corrupt) {
    Refill(db_);
    int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (rc == SQLITE_DONE) return true;
    reason = Describe(db_, rc);
    corrupt = IsCorruption(rc);
    return false;
}

bool SettingsDatabase::WritePending(std::string& reason, bool& corrupt) {
    // One change is one statement, a transaction of its own, as durable as any; several go
    // into one transaction together.
    const bool single = !pendingClear_ && pending_.size() == 1;
    Refill(db_);
    int rc = single ? SQLITE_OK : sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        reason = Describe(db_, rc);
        corrupt = IsCorruption(rc);
        return false;
    }
    // Only what this run changed is written: rows it could not read (other kinds of value) stay.
    bool ok = !pendingClear_ || RunWrite(clear_, reason, corrupt);
    for (auto it = pending_.begin(); ok && it != pending_.end(); ++it) {
        const std::string& key = it->first;
        sqlite3_stmt* statement = it->second ? upsert_ : erase_;
        ok = sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC) == SQLITE_OK &&
             (!it->second || BindValue(statement, 2, *it->second)) && RunWrite(statement, reason, corrupt);
    }
    if (ok) {
        Refill(db_);
        rc = single ? SQLITE_OK : sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            pending_.clear();
            pendingClear_ = false;
            return true;
        }
        reason = Describe(db_, rc);
        corrupt = IsCorruption(rc);
    }
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

std::string SettingsDatabase::AttemptText(const std::vector<Attempt>& attempts) {
    std::vector<std::string> names;
    for (const Attempt& a : attempts) {
        switch (a.kind) {
            case Attempt::Kind::Set: names.push_back("'" + a.key + "'"); break;
            case Attempt::Kind::Removal: names.push_back("the removal of '" + a.key + "'"); break;
            case Attempt::Kind::RemovalOfEvery: names.push_back("the removal of every key"); break;
        }
    }
    return JoinNames(names);
}

bool SettingsDatabase::Commit() {
    std::vector<Attempt> attempts;
    attempts.swap(attempt_);
    if (!db_) {
        WriteFailed(AttemptText(attempts), openFailure_, false);
        return false;
    }
    std::string reason;
    bool corrupt = false;
    if (WritePending(reason, corrupt)) {
        attempts.clear();
        attempt_.swap(attempts);  // the list's room is kept for the next commit
        return true;
    }
    WriteFailed(AttemptText(attempts), reason, corrupt);
    return false;
}

void SettingsDatabase::WriteFailed(const std::string& what, const std::string& reason, bool corrupt) {
    std::string line = "Stored settings: cannot save " + what + " to '" + path_ + "' (" + reason +
                       "); kept in memory for this run, as is every later change that fails the same way";
    if (!corrupt || !db_) {
        TellOnce(reason, line);
        return;
    }
    // The file broke under us: put it aside and carry on in a fresh one with what memory holds.
    Recover("broke while saving " + what, reason);
}

bool SettingsDatabase::WriteOne(const std::string& key, const std::optional<StoredValue>& value, std::string& reason,
                                bool& corrupt) {
    sqlite3_stmt* statement = value ? upsert_ : erase_;
    if (sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC) != SQLITE_OK ||
        (value && !BindValue(statement, 2, *value))) {
        reason = Describe(db_, sqlite3_errcode(db_));
        sqlite3_clear_bindings(statement);
        return false;
    }
    return RunWrite(statement, reason, corrupt);
}

void SettingsDatabase::Changed(const std::string& key, std::optional<StoredValue> value, Attempt::Kind kind) {
    if (batchDepth_ == 0 && pending_.empty() && !pendingClear_ && db_) {
        // The usual change, with nothing waiting before it: one statement, durable on its own.
        std::string reason;
        bool corrupt = false;
        if (WriteOne(key, value, reason, corrupt)) return;
        pending_[key] = std::move(value);
        WriteFailed(AttemptText({{kind, key}}), reason, corrupt);
        return;
    }
    pending_[key] = std::move(value);
    attempt_.push_back({kind, key});
    if (batchDepth_ == 0) Commit();
}

const StoredValue* SettingsDatabase::Find(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

void SettingsDatabase::Set(const std::string& key, StoredValue value) {
    values_[key] = value;
    Changed(key, std::move(value), Attempt::Kind::Set);
}

void SettingsDatabase::Erase(const std::string& key) {
    values_.erase(key);
    Changed(key, std::nullopt, Attempt::Kind::Removal);
}

void SettingsDatabase::Clear() {
    values_.clear();
    pending_.clear();
    pendingClear_ = true;
    attempt_.push_back({Attempt::Kind::RemovalOfEvery, {}});
    if (batchDepth_ == 0) Commit();
}

void SettingsDatabase::BeginBatch() { ++batchDepth_; }

void SettingsDatabase::EndBatch() {
    if (batchDepth_ == 0) return;
    if (--batchDepth_ == 0 && (!pending_.empty() || pendingClear_)) Commit();
}

bool SettingsDatabase::Sync() {
    if (!db_) return false;
    if (!unsynced_) return true;
    // Every commit since the last sync is in the log; one sync of the log makes them all last, as
    // a commit with synchronous=FULL would have. (A checkpoint would sync the log and then the
    // database file as well: twice the wait for nothing more.)
    sqlite3_file* log = nullptr;
    int rc = sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log);
    if (rc == SQLITE_OK && log && log->pMethods) rc = log->pMethods->xSync(log, SQLITE_SYNC_NORMAL);
    if (rc != SQLITE_OK) {
        TellOnce("sync: " + Describe(db_, rc), "Stored settings: cannot bring '" + path_ + "' to the disk (" +
                                                    Describe(db_, rc) + "); what is saved survives the program, not a power cut");
        return false;
    }
    unsynced_ = false;
    return true;
}

void SettingsDatabase::LimitPages(int pages) {
    if (!db_) return;
    std::string pragma = "PRAGMA max_page_count=" + std::to_string(pages);
    sqlite3_exec(db_, pragma.c_str(), nullptr, nullptr, nullptr);
}
