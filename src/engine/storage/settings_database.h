// The stored settings' database: one SQLite file in the data folder, mirrored in memory so reads
// never touch the disk and a value that could not be written stays readable for the run.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

using StoredValue = std::variant<int32_t, float, std::string>;

class SettingsDatabase {
public:
    static constexpr const char* kFileName = "settings.db";

    enum class Access { ReadWrite, ReadOnly };

    // Opens (or creates) the file; a corrupt file, or one SQLite would only read although the
    // system lets us write it, is moved aside and a fresh one made. When no database can be had
    // the settings live in memory only. ReadOnly creates and changes nothing on disk: an absent
    // file reads as empty and every change stays in memory.
    explicit SettingsDatabase(std::string path, Access access = Access::ReadWrite);
    ~SettingsDatabase();
    SettingsDatabase(const SettingsDatabase&) = delete;
    SettingsDatabase& operator=(const SettingsDatabase&) = delete;

    const StoredValue* Find(const std::string& key) const;
    void Set(const std::string& key, StoredValue value);
    void Erase(const std::string& key);
    void Clear();

    // Changes made between the outermost BeginBatch and its EndBatch reach the file together, in
    // one transaction; reads see them at once. Outside a batch every change is its own one.
    void BeginBatch();
    void EndBatch();

    // Brings every commit so far to the disk, so that it also survives a power cut; a commit
    // alone is safe from a crash of the program only. Cheap when nothing changed since the last.
    bool Sync();

    const std::map<std::string, StoredValue>& Values() const { return values_; }
    const std::string& Path() const { return path_; }
    bool OnDisk() const { return db_ != nullptr; }
    // On disk, with every change outside an open batch written: false while changes live in
    // memory only (no file could be had, or writes fail, as on a full disk).
    bool Keeps() const { return db_ && (batchDepth_ > 0 || (pending_.empty() && !pendingClear_)); }
    // True once after the file was found damaged and put aside (or could not be): the player hears
    // of it once.
    bool TakeDamage() { return std::exchange(damageUntold_, false); }
    // Caps the file at this many pages, which makes writes beyond it fail as on a full disk.
    void LimitPages(int pages);

private:
    enum class OpenResult { Ok, Corrupt, Failed };
    // `loaded` gets what the file holds, also from a file that is then refused as ours to write.
    OpenResult TryOpen(std::map<std::string, StoredValue>& loaded, std::string& reason);
    void Close();
    void Open();
    void OpenToRead();
    bool MoveAside(std::string& aside, std::string& reason);
    // Puts the file aside and starts a fresh one holding what memory holds, in one error line.
    void Recover(const std::string& damage, const std::string& reason);
    bool LoadReadOnly();
    // What a file with a header SQLite cannot take still holds, read from a mended copy.
    void LoadDespiteHeader(std::map<std::string, StoredValue>& loaded) const;
    int LoadAll(sqlite3* db, std::map<std::string, StoredValue>& loaded) const;

    // What a commit was asked to save, named in its error line only if it fails.
    struct Attempt {
        enum class Kind { Set, Removal, RemovalOfEvery } kind;
        std::string key;
    };
    static std::string AttemptText(const std::vector<Attempt>& attempts);
    // A change waits here until it is committed; one that failed waits for the next commit.
    void Changed(const std::string& key, std::optional<StoredValue> value, Attempt::Kind kind);
    // Writes everything pending and says so when it fails; what every change goes through.
    bool Commit();
    // Everything pending in one transaction. This and WriteOne are the only writes the file
    // sees: where either returns true, a durable write is complete.
    bool WritePending(std::string& reason, bool& corrupt);
    // One change with nothing pending before it, as a statement of its own.
    bool WriteOne(const std::string& key, const std::optional<StoredValue>& value, std::string& reason, bool& corrupt);
    bool RunWrite(sqlite3_stmt* statement, std::string& reason, bool& corrupt);
    void WriteFailed(const std::string& what, const std::string& reason, bool corrupt);
    // Logs the line unless this cause has been told already in this run.
    bool TellOnce(const std::string& cause, const std::string& line);

    std::string path_;
    Access access_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    sqlite3_stmt* clear_ = nullptr;
    std::map<std::string, StoredValue> values_;
    std::map<std::string, std::optional<StoredValue>> pending_;   // none: removed
    bool pendingClear_ = false;
    std::vector<Attempt> attempt_;   // what the next commit saves, for its error line
    int batchDepth_ = 0;
    std::string openFailure_;   // why there is no database, while there is none
    std::set<std::string> toldCauses_;
    bool damageUntold_ = false;
    bool logged_ = false;     // commits go to a write-ahead log, synced by Sync
    bool unsynced_ = false;   // a commit since the last Sync
};
